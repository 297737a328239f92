#pragma once

// kardo-sefaz-sim started for one test: a free loopback port, the test CA's
// server certificate, client certificates accepted when the test CA issued
// them, and the state in memory (or in a folder the test keeps).

#include <QString>

#include <memory>

class TSimuladorSefaz {
public:
    // Starts kardo-sefaz-sim on a free loopback port with TCertificadosTeste's server certificate,
    // accepting client certificates issued by TCertificadosTeste's CA; aCenario is the scenario text.
    explicit TSimuladorSefaz(const QString& aCenario = {});
    // The same with the state kept in aPastaDados (sefaz-sim.sqlite), to restart over it.
    TSimuladorSefaz(const QString& aCenario, const QString& aPastaDados);
    ~TSimuladorSefaz(); // stops it (SIGKILL after a short grace)
    TSimuladorSefaz(const TSimuladorSefaz&) = delete;
    TSimuladorSefaz& operator=(const TSimuladorSefaz&) = delete;

    bool Iniciado() const; // false: Erro() says why (test fails)
    QString Erro() const;
    QString UrlBase() const;         // "https://127.0.0.1:<porta>"
    QString ArquivoServicos() const; // an address table written by `servicos --url-base`
    QString CaPem() const;           // CA that issued the server certificate (client trusts it)
    // Requests received so far ("autorizacao", "retautorizacao", "consulta", "status",
    // "inutilizacao", "evento").
    int QuantidadePedidos(const QString& aServico) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> fImpl;
};

// Full path of the kardo-sefaz-sim executable.
QString doCaminhoKardoSefazSim();
