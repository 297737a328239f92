#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lookup services' stand-in started by scripts/servidores.sh
// (KARDO_TESTE_CONSULTAS_URL, _CA, _LOG): ViaCEP under "/viacep", OpenCEP
// under "/opencep", the provider web service under "/provedor" (and
// "/provedor-500", "-lento", "-invalido", "-vazio" for its failures), the
// public CNPJ service under "/cnpj"; answers from tests/registers/dados/consultas.
struct TServidorConsultasTeste {
    QString Url;
    QString Ca;
    QString Log;

    // The stand-in from the environment; when it is not running the test is
    // skipped (failed under ./test) and false comes back: the caller returns.
    static bool doObter(TServidorConsultasTeste& aServidor);

    // An Implantacao.ini with every lookup address on the stand-in and its CA
    // trusted. aProvedor: the provider's path on it, empty for an installation
    // without the provider web service; aComCa false leaves the CA out.
    QByteArray Implantacao(const QString& aProvedor = QStringLiteral("/provedor"), bool aComCa = true) const;

    // The requests received so far ("GET <path>"), by every test of the run.
    QStringList Pedidos() const;
};
