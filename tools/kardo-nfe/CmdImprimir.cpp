// kardo-nfe danfe, imprimir-evento and imprimir-inutilizacao: the printed
// documents as PDF, from the templates in the program's report folder.

#include "Comandos.h"
#include "core/Erro.h"
#include "nfe/MotorNFe.h"
#include "nfe/NotasFiscais.h"
#include "reports/MotorNFeDANFEFR.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kardonfe {
namespace {

QString valorOpcao(const TArgumentos& aArgs, const char* aNome) {
    const auto it = aArgs.opcoes.find(QString::fromLatin1(aNome));
    return it == aArgs.opcoes.end() ? QString() : it->second;
}

bool temOpcao(const TArgumentos& aArgs, const char* aNome) {
    return aArgs.opcoes.count(QString::fromLatin1(aNome)) > 0;
}

QString pastaModelos() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/DOCUMENTOS/REPORT/");
}

QString lerTexto(const QString& aArquivo) {
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EKardoException(
            QStringLiteral("Não foi possível ler %1: %2").arg(aArquivo, arquivo.errorString()));
    }
    return doTextoDoArquivoXml(arquivo.readAll());
}

// The settings the program gives the component, templates from the report folder
// (or the one named), the PDF beside the input or at -o.
void configurar(TMotorNFeDANFEFR& aDANFE, const TArgumentos& aArgs, const QString& aEntrada) {
    aDANFE.MargemSuperior = aDANFE.MargemInferior = aDANFE.MargemEsquerda = aDANFE.MargemDireita = 0;
    aDANFE.Sistema = QStringLiteral("Kardo");
    aDANFE.MostraPreview = false;
    aDANFE.CasasDecimais.Formato = TDetFormato::tdetInteger;
    aDANFE.CasasDecimais.qCom = 3;
    aDANFE.CasasDecimais.vUnCom = 4;
    aDANFE.CasasDecimais.Aliquota = 2;
    aDANFE.CasasDecimais.MaskqCom = QStringLiteral(",0.000");
    aDANFE.CasasDecimais.MaskvUnCom = QStringLiteral(",0.0000");
    aDANFE.FastFile = pastaModelos() + (temOpcao(aArgs, "--paisagem") ? QStringLiteral("DANFePaisagem.krt")
                                                                      : QStringLiteral("DANFeRetrato.krt"));
    if (temOpcao(aArgs, "--paisagem")) {
        aDANFE.TipoDANFE = TTipoDANFE::tiPaisagem;
    }
    aDANFE.FastFileEvento = pastaModelos() + QStringLiteral("EVENTOS.krt");
    aDANFE.FastFileInutilizacao = pastaModelos() + QStringLiteral("INUTILIZACAO.krt");
    if (temOpcao(aArgs, "--modelo")) {
        aDANFE.FastFile = aDANFE.FastFileEvento = aDANFE.FastFileInutilizacao = valorOpcao(aArgs, "--modelo");
    }
    aDANFE.PathPDF = QFileInfo(aEntrada).absolutePath();
    if (temOpcao(aArgs, "-o")) {
        aDANFE.NomeDocumento = QFileInfo(valorOpcao(aArgs, "-o")).absoluteFilePath();
    }
}

bool lerArgumentosImpressao(const QStringList& aArgs, const QStringList& aAceitas, const QStringList& aFlags,
                            TArgumentos& aSaida, int& aStatus) {
    QString motivo;
    if (!lerArgumentos(aArgs, aAceitas, aFlags, aSaida, motivo)) {
        aStatus = argumentosInvalidos(motivo);
        return false;
    }
    if (aSaida.posicionais.size() != 1) {
        aStatus = argumentosInvalidos(QStringLiteral("informe um arquivo XML"));
        return false;
    }
    return true;
}

int danfe(const QStringList& aArgs) {
    TArgumentos args;
    int status = kSucesso;
    if (!lerArgumentosImpressao(
            aArgs, {QStringLiteral("-o"), QStringLiteral("--logo"), QStringLiteral("--modelo")},
            {QStringLiteral("--paisagem"), QStringLiteral("--cancelada")}, args, status)) {
        return status;
    }
    const QString entrada = args.posicionais.first();
    TMotorNFe motor;
    TMotorNFeDANFEFR componente;
    configurar(componente, args, entrada);
    componente.Logo = valorOpcao(args, "--logo");
    componente.NFeCancelada = temOpcao(args, "--cancelada");
    motor.setDANFE(&componente);
    QString falha;
    if (!motor.NotasFiscais().TentarLoadFromString(lerTexto(entrada), falha)) {
        erro() << "Não é uma NF-e legível (" << entrada << "): " << falha << "\n";
        return kRecusa;
    }
    saida() << motor.NotasFiscais().GetItem(0).ImprimirPDF() << "\n";
    return kSucesso;
}

int imprimirEvento(const QStringList& aArgs) {
    TArgumentos args;
    int status = kSucesso;
    if (!lerArgumentosImpressao(aArgs,
                                {QStringLiteral("-o"), QStringLiteral("--nfe"), QStringLiteral("--modelo")},
                                {}, args, status)) {
        return status;
    }
    const QString entrada = args.posicionais.first();
    TMotorNFe motor;
    TMotorNFeDANFEFR componente;
    configurar(componente, args, entrada);
    motor.setDANFE(&componente);
    motor.EventoNFe().LerXMLFromString(lerTexto(entrada));
    if (temOpcao(args, "--nfe")) {
        QString falha;
        if (!motor.NotasFiscais().TentarLoadFromString(lerTexto(valorOpcao(args, "--nfe")), falha)) {
            erro() << "Não é uma NF-e legível (" << valorOpcao(args, "--nfe") << "): " << falha << "\n";
            return kRecusa;
        }
    }
    saida() << motor.ImprimirEventoPDF() << "\n";
    return kSucesso;
}

int imprimirInutilizacao(const QStringList& aArgs) {
    TArgumentos args;
    int status = kSucesso;
    if (!lerArgumentosImpressao(aArgs, {QStringLiteral("-o"), QStringLiteral("--modelo")}, {}, args,
                                status)) {
        return status;
    }
    const QString entrada = args.posicionais.first();
    TMotorNFe motor;
    TMotorNFeDANFEFR componente;
    configurar(componente, args, entrada);
    motor.setDANFE(&componente);
    motor.InutNFe().LerXMLFromString(lerTexto(entrada));
    saida() << motor.ImprimirInutilizacaoPDF() << "\n";
    return kSucesso;
}

TRegistroComando registroDanfe{
    "danfe", "NOTA.xml [-o SAIDA.pdf] [--paisagem] [--logo IMAGEM] [--cancelada] [--modelo MODELO.krt]",
    "gera o PDF do DANFE de uma NF-e ou nfeProc", &danfe};
TRegistroComando registroEvento{"imprimir-evento",
                                "EVENTO.xml [--nfe NOTA.xml] [-o SAIDA.pdf] [--modelo MODELO.krt]",
                                "gera o PDF de um evento (cancelamento, CC-e)", &imprimirEvento};
TRegistroComando registroInutilizacao{"imprimir-inutilizacao",
                                      "INUT.xml [-o SAIDA.pdf] [--modelo MODELO.krt]",
                                      "gera o PDF de uma inutilização de numeração", &imprimirInutilizacao};

} // namespace

bool precisaPintar(const QString& aComando) {
    return aComando == QStringLiteral("danfe") || aComando.startsWith(QStringLiteral("imprimir-"));
}

} // namespace kardonfe
