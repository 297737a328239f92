#pragma once

// The six NF-e 4.00 services as the simulator answers them: each request is
// checked against its official schema and its signatures, the scenario picks
// special answers and transport faults, and the state lives in the base.

#include "AssinadorServidor.h"
#include "BaseSimulador.h"
#include "Cenario.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace kardosim {

struct TServicoSefaz {
    QString Nome;    // as the scenario names it: "autorizacao", ...
    QString Caminho; // "/ws/NFeAutorizacao4"
    QString Soap;    // "NFeAutorizacao4"
    QString SchemaPedido;
    QString Chave; // key of the address table
};

const QList<TServicoSefaz>& doServicosSefaz();
const TServicoSefaz* doServicoDoCaminho(const QString& aCaminho);

struct TRespostaSefaz {
    int Http = 200;
    QByteArray Corpo;
    int AtrasoMs = 0;
    bool Derrubar = false;
    QString Resumo; // for the log: "cStat 103", "HTTP 500 simulado", ...
};

class TServicosSefaz {
public:
    using TRelogio = std::function<QDateTime()>;

    // Compiles the request schemas of aPastaSchemas up front (raises
    // EKardoException naming a missing or broken one).
    TServicosSefaz(TCenario aCenario, const QString& aPastaSchemas, TBaseSimulador& aBase,
                   const TAssinadorServidor& aAssinador, TRelogio aRelogio = {});

    TRespostaSefaz Atender(const TServicoSefaz& aServico, const QByteArray& aCorpo);

private:
    struct TPedido;
    QString Autorizacao(TPedido& aPedido);
    QString RetAutorizacao(TPedido& aPedido);
    QString Consulta(TPedido& aPedido);
    QString Status(TPedido& aPedido);
    QString Inutilizacao(TPedido& aPedido);
    QString Evento(TPedido& aPedido);

    QString ProtocoloNFe(const QString& aMensagemNFe, const QString& aDhRecbto, QString& aCStat,
                         TDocumentoContexto& aContexto, bool aDigValErradoLote);
    QString NovoProtocolo(const QString& aCUf);
    QString EventoCancelamentoSimulado(const QString& aChave, const QString& aNProtNFe);
    QString Schema(const QString& aArquivo) const;
    // aCStat: the code of the failure (225 for a lot of NF-e, 215 for the other messages).
    bool ValidarSchema(const QString& aXml, const QString& aArquivo, QString& aMotivo,
                       int aCStat = 225) const;

    TCenario fCenario;
    QString fPastaSchemas;
    TBaseSimulador& fBase;
    const TAssinadorServidor& fAssinador;
    TRelogio fRelogio;
};

} // namespace kardosim
