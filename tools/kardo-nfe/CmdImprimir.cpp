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

// An empty string stands for an absent option; temOpcao below tells an absent option from an empty
// one.
QString valorOpcao(const TArgumentos& aArgs, const char* aNome) {
    const auto it = aArgs.opcoes.find(QString::fromLatin1(aNome));
    return it == aArgs.opcoes.end() ? QString() : it->second;
}

bool temOpcao(const TArgumentos& aArgs, const char* aNome) {
    return aArgs.opcoes.count(QString::fromLatin1(aNome)) > 0;
}

QString pastaModelos() {
    // Templates are looked up beside the executable, and the trailing slash lets file names be
    // appended directly.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/DOCUMENTOS/REPORT/");
}

QString lerTexto(const QString& aArquivo) {
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened becomes an exception carrying its name and the system's
        // reason, rather than an empty text.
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
    // --paisagem chooses both the landscape template and the landscape layout. Without it, the
    // portrait template and the component's default layout apply.
    aDANFE.FastFile = pastaModelos() + (temOpcao(aArgs, "--paisagem") ? QStringLiteral("DANFePaisagem.krt")
                                                                      : QStringLiteral("DANFeRetrato.krt"));
    if (temOpcao(aArgs, "--paisagem")) {
        aDANFE.TipoDANFE = TTipoDANFE::tiPaisagem;
    }
    aDANFE.FastFileEvento = pastaModelos() + QStringLiteral("EVENTOS.krt");
    aDANFE.FastFileInutilizacao = pastaModelos() + QStringLiteral("INUTILIZACAO.krt");
    if (temOpcao(aArgs, "--modelo")) {
        // --modelo replaces all three templates with one file, so that file serves whichever
        // document is printed.
        aDANFE.FastFile = aDANFE.FastFileEvento = aDANFE.FastFileInutilizacao = valorOpcao(aArgs, "--modelo");
    }
    // The PDF folder is the input's absolute folder. -o names the document as an absolute path,
    // resolved against the working folder when it is given as relative.
    aDANFE.PathPDF = QFileInfo(aEntrada).absolutePath();
    if (temOpcao(aArgs, "-o")) {
        aDANFE.NomeDocumento = QFileInfo(valorOpcao(aArgs, "-o")).absoluteFilePath();
    }
}

// The engine with its report component, set up from a printing sub-command's
// arguments (one XML file, options of aAceitas and flags of aFlags).
struct TImpressao {
    TArgumentos Args;
    QString Entrada;
    TMotorNFe Motor;
    // Motor holds a pointer to this component once Preparar has run, so both live together in this
    // struct.
    TMotorNFeDANFEFR Componente;

    // False, with the exit status in aStatus, for wrong arguments.
    bool Preparar(const QStringList& aArgs, const QStringList& aAceitas, const QStringList& aFlags,
                  int& aStatus) {
        QString motivo;
        // Every printing command accepts -o and --modelo on top of its own options.
        if (!lerArgumentos(aArgs, aAceitas + QStringList{QStringLiteral("-o"), QStringLiteral("--modelo")},
                           aFlags, Args, motivo)) {
            aStatus = argumentosInvalidos(motivo);
            return false;
        }
        if (Args.posicionais.size() != 1) {
            aStatus = argumentosInvalidos(QStringLiteral("informe um arquivo XML"));
            return false;
        }
        Entrada = Args.posicionais.first();
        configurar(Componente, Args, Entrada);
        // configurar runs before the engine is given the component. Callers may still adjust
        // component fields afterwards, as danfe does with the logo and the cancelled mark.
        Motor.setDANFE(&Componente);
        return true;
    }

    // Reads the NF-e (or nfeProc) of aArquivo into the collection; false, said on
    // standard error, when it is not one.
    bool CarregarNFe(const QString& aArquivo) {
        QString falha;
        // Parse failures come back as text rather than as an exception; lerTexto can still throw
        // if the file cannot be read.
        if (!Motor.NotasFiscais().TentarLoadFromString(lerTexto(aArquivo), falha)) {
            erro() << "Não é uma NF-e legível (" << aArquivo << "): " << falha << "\n";
            return false;
        }
        return true;
    }
};

int danfe(const QStringList& aArgs) {
    TImpressao impressao;
    int status = kSucesso;
    if (!impressao.Preparar(aArgs, {QStringLiteral("--logo")},
                            {QStringLiteral("--paisagem"), QStringLiteral("--cancelada")}, status)) {
        return status;
    }
    impressao.Componente.Logo = valorOpcao(impressao.Args, "--logo");
    impressao.Componente.NFeCancelada = temOpcao(impressao.Args, "--cancelada");
    if (!impressao.CarregarNFe(impressao.Entrada)) {
        return kRecusa;
    }
    // Whatever ImprimirPDF returns goes to standard output on its own line. Item 0 is the note
    // just loaded.
    saida() << impressao.Motor.NotasFiscais().GetItem(0).ImprimirPDF() << "\n";
    return kSucesso;
}

int imprimirEvento(const QStringList& aArgs) {
    TImpressao impressao;
    int status = kSucesso;
    if (!impressao.Preparar(aArgs, {QStringLiteral("--nfe")}, {}, status)) {
        return status;
    }
    // The event is read first. The note from --nfe is loaded only when that option is given, and
    // an unreadable note stops the command.
    impressao.Motor.EventoNFe().LerXMLFromString(lerTexto(impressao.Entrada));
    if (temOpcao(impressao.Args, "--nfe") && !impressao.CarregarNFe(valorOpcao(impressao.Args, "--nfe"))) {
        return kRecusa;
    }
    saida() << impressao.Motor.ImprimirEventoPDF() << "\n";
    return kSucesso;
}

int imprimirInutilizacao(const QStringList& aArgs) {
    TImpressao impressao;
    int status = kSucesso;
    if (!impressao.Preparar(aArgs, {}, {}, status)) {
        return status;
    }
    impressao.Motor.InutNFe().LerXMLFromString(lerTexto(impressao.Entrada));
    saida() << impressao.Motor.ImprimirInutilizacaoPDF() << "\n";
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
    // Returns true for danfe and for every command whose name starts with "imprimir-", such as
    // imprimir-evento. It returns false for the rest, for example enviar.
    return aComando == QStringLiteral("danfe") || aComando.startsWith(QStringLiteral("imprimir-"));
}

} // namespace kardonfe
