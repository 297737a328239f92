/*
 * Finds the lookup server from three environment variables, builds an installation file whose
 * lookup addresses all point at it, and reads its request log. When any variable is missing,
 * doObter skips the test, or fails it when servers are mandatory, and returns false so the caller
 * stops.
 */
#include "registers/apoio/ApoioConsultas.h"

#include "support/Apoio.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Fails when servers are mandatory and otherwise skips. Either macro returns from this function
// only, so doObter still returns false afterwards.
void doAusente() {
    if (IsServidoresObrigatorios()) {
        FAIL() << "servidor de consultas não iniciado pelo ./test (KARDO_TESTE_CONSULTAS_*)";
    }
    GTEST_SKIP() << "servidor de consultas não disponível (KARDO_TESTE_CONSULTAS_*)";
}

} // namespace

bool TServidorConsultasTeste::doObter(TServidorConsultasTeste& aServidor) {
    aServidor.Url = doVariavelAmbiente("KARDO_TESTE_CONSULTAS_URL");
    aServidor.Ca = doVariavelAmbiente("KARDO_TESTE_CONSULTAS_CA");
    aServidor.Log = doVariavelAmbiente("KARDO_TESTE_CONSULTAS_LOG");
    // All three are required; one missing makes the server count as absent.
    if (!aServidor.Url.isEmpty() && !aServidor.Ca.isEmpty() && !aServidor.Log.isEmpty()) {
        return true;
    }
    doAusente();
    return false;
}

QByteArray TServidorConsultasTeste::Implantacao(const QString& aProvedor, bool aComCa) const {
    // %3 is the base address in all three lookup lines, e.g. with Url "U" URL_VIACEP becomes
    // U/viacep. An empty aProvedor leaves URL_BASE empty, and aComCa false leaves CA_ARQUIVO
    // empty.
    QString ini =
        QStringLiteral("[WEBSERVICE]\nURL_BASE=%1\nCA_ARQUIVO=%2\n"
                       "[CONSULTAS]\nURL_VIACEP=%3/viacep\nURL_OPENCEP=%3/opencep/\nURL_CNPJ=%3/cnpj\n")
            .arg(aProvedor.isEmpty() ? QString() : Url + aProvedor, aComCa ? Ca : QString(), Url);
    return ini.toUtf8();
}

QStringList TServidorConsultasTeste::Pedidos() const {
    QFile arquivo(Log);
    // An unreadable log records a failure but lets the test go on with an empty list.
    if (!arquivo.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "não leu " << Log.toStdString();
        return {};
    }
    // One request per non-empty line of the log.
    return QString::fromUtf8(arquivo.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
