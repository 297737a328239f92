// kardo-nfe verificar-assinatura: checks every XML signature of a file
// (digest of the signed element and signature value with its certificate).

#include "Comandos.h"
#include "nfe/Assinatura/AssinadorXml.h"

#include <QFile>

namespace kardonfe {
namespace {

int executar(const QStringList& aArgs) {
    TArgumentos args;
    QString motivo;
    if (!lerArgumentos(aArgs, {}, {}, args, motivo)) {
        return argumentosInvalidos(motivo);
    }
    if (args.posicionais.size() != 1) {
        return argumentosInvalidos(QStringLiteral("informe um arquivo XML"));
    }
    QFile arquivo(args.posicionais.first());
    if (!arquivo.open(QIODevice::ReadOnly)) {
        erro() << "Arquivo: " << arquivo.fileName() << " não encontrado\n";
        return kRecusa;
    }
    QString mensagem;
    if (!TAssinadorXml::doVerificarAssinaturaUtf8(arquivo.readAll(), {}, mensagem)) {
        saida() << mensagem << "\n";
        return kRecusa;
    }
    saida() << "OK\n";
    return kSucesso;
}

const TRegistroComando registro{"verificar-assinatura", "ARQUIVO.xml",
                                "confere as assinaturas digitais de um XML", &executar};

} // namespace
} // namespace kardonfe
