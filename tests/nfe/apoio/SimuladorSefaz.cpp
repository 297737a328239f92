/*
 * Runs the kardo-sefaz-sim executable as a child process for one test and reports where it
 * listens. The constructor builds the command line from the test certificates and the schema
 * folder, and can write the scenario text to cenario.ini in a private temporary folder. It sends
 * the process's stdout and stderr to files in that folder, then polls saida.txt until the
 * listening line appears. Last, it runs the tool's `servicos` command to write an address table.
 * Any failure ends the constructor early with Erro set and UrlBase empty, so Iniciado() is false.
 * QuantidadePedidos rereads the same output file, so its counts reflect only what the process has
 * written so far.
 */
#include "nfe/apoio/SimuladorSefaz.h"

#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

// The path comes from the KARDO_SEFAZ_SIM_TOOL macro, which is fixed when the code is compiled,
// not looked up at run time.
QString doCaminhoKardoSefazSim() {
    return QStringLiteral(KARDO_SEFAZ_SIM_TOOL);
}

// Pasta holds cenario.ini, saida.txt, erros.txt and the services table for the life of the object.
// Processo is declared after Pasta, so it is destroyed before the folder.
struct TSimuladorSefaz::TImpl {
    QTemporaryDir Pasta;
    QProcess Processo;
    QString Erro;
    QString UrlBase;
    QString ArquivoServicos;

    QString Saida() const { return Ler(QStringLiteral("saida.txt")); }
    // Gives an empty string when the file cannot be opened, for example before the process has
    // written anything, so callers need no separate check.
    QString Ler(const QString& aNome) const {
        QFile f(Pasta.filePath(aNome));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Adds both output files to the reason, so a failed test shows what the tool printed before it
    // stopped.
    void Falhar(const QString& aMotivo) {
        Erro = aMotivo + QStringLiteral("\nsaída: ") + Saida() + QStringLiteral("\nerros: ") +
               Ler(QStringLiteral("erros.txt"));
    }
};

TSimuladorSefaz::TSimuladorSefaz(const QString& aCenario) : TSimuladorSefaz(aCenario, QString()) {}

TSimuladorSefaz::TSimuladorSefaz(const QString& aCenario, const QString& aPastaDados)
    : fImpl(std::make_unique<TImpl>()) {
    TImpl& f = *fImpl;
    // Nothing is started without the folder; UrlBase stays empty, so Iniciado() reports false.
    if (!f.Pasta.isValid()) {
        f.Erro = QStringLiteral("pasta temporária não criada");
        return;
    }
    const TCertificadosTeste* certificados = nullptr;
    // Instancia() can throw; catching it here reports the problem through Erro instead of letting
    // it leave the constructor.
    try {
        certificados = &TCertificadosTeste::Instancia();
    } catch (const std::exception& e) {
        f.Erro = QStringLiteral("certificados de teste: ") + QString::fromUtf8(e.what());
        return;
    }
    const TCertificadosTeste& certs = *certificados;
    // Port 0 lets the tool pick a free port; the real port is learned later from its output line.
    QStringList args{QStringLiteral("--porta"),       QStringLiteral("0"),
                     QStringLiteral("--cert"),        certs.ServidorPem,
                     QStringLiteral("--chave"),       certs.ServidorChavePem,
                     QStringLiteral("--ca-clientes"), certs.CaPem,
                     QStringLiteral("--schemas"),     doPastaSchemasNFe()};
    if (!aPastaDados.isEmpty()) {
        args << QStringLiteral("--dados") << aPastaDados;
    }
    if (!aCenario.isEmpty()) {
        const QString cenario = f.Pasta.filePath(QStringLiteral("cenario.ini"));
        if (!doGravarArquivo(cenario, aCenario.toUtf8())) {
            f.Erro = QStringLiteral("cenário não gravado em ") + cenario;
            return;
        }
        args << QStringLiteral("--cenario") << cenario;
    }
    // Output goes to files: nobody has to drain a pipe while the test blocks on a request.
    f.Processo.setStandardOutputFile(f.Pasta.filePath(QStringLiteral("saida.txt")));
    f.Processo.setStandardErrorFile(f.Pasta.filePath(QStringLiteral("erros.txt")));
    f.Processo.start(doCaminhoKardoSefazSim(), args);
    // Waits up to 10 s for the executable to launch; this does not wait for it to listen.
    if (!f.Processo.waitForStarted(10000)) {
        f.Erro = QStringLiteral("kardo-sefaz-sim não iniciou: ") + f.Processo.errorString();
        return;
    }
    static const QRegularExpression ouvindo(QStringLiteral("ouvindo em (https://127\\.0\\.0\\.1:[0-9]+)"));
    const QDeadlineTimer prazo(30000);
    // Each pass rereads the whole saida.txt. waitForFinished(50) is the 50 ms pause between reads
    // and also catches an early exit; the 30 s deadline bounds the loop.
    while (f.UrlBase.isEmpty()) {
        const QRegularExpressionMatch m = ouvindo.match(f.Saida());
        if (m.hasMatch()) {
            f.UrlBase = m.captured(1);
        } else if (f.Processo.waitForFinished(50) || f.Processo.state() == QProcess::NotRunning) {
            f.Falhar(
                QStringLiteral("kardo-sefaz-sim terminou ao iniciar (status %1)").arg(f.Processo.exitCode()));
            return;
        } else if (prazo.hasExpired()) {
            f.Falhar(QStringLiteral("kardo-sefaz-sim não começou a ouvir em 30 s"));
            return;
        }
    }
    QString tabela;
    if (doExecutar(doCaminhoKardoSefazSim(),
                   {QStringLiteral("servicos"), QStringLiteral("--url-base"), f.UrlBase}, &tabela) != 0) {
        f.Falhar(QStringLiteral("kardo-sefaz-sim servicos falhou: ") + tabela);
        // Clearing UrlBase makes Iniciado() false even though the server is still running; the
        // destructor still stops it.
        f.UrlBase.clear();
        return;
    }
    f.ArquivoServicos = f.Pasta.filePath(QStringLiteral("MotorNFeServicos.ini"));
    if (!doGravarArquivo(f.ArquivoServicos, tabela.toUtf8())) {
        f.Erro = QStringLiteral("tabela de serviços não gravada em ") + f.ArquivoServicos;
        f.UrlBase.clear();
    }
}

// First asks the process to end, giving it 3 s, then kills it and waits up to 3 s more.
TSimuladorSefaz::~TSimuladorSefaz() {
    QProcess& p = fImpl->Processo;
    if (p.state() != QProcess::NotRunning) {
        p.terminate();
        if (!p.waitForFinished(3000)) {
            p.kill();
            p.waitForFinished(3000);
        }
    }
}

bool TSimuladorSefaz::Iniciado() const {
    return !fImpl->UrlBase.isEmpty();
}

QString TSimuladorSefaz::Erro() const {
    return fImpl->Erro;
}

QString TSimuladorSefaz::UrlBase() const {
    return fImpl->UrlBase;
}

QString TSimuladorSefaz::ArquivoServicos() const {
    return fImpl->ArquivoServicos;
}

QString TSimuladorSefaz::CaPem() const {
    return TCertificadosTeste::Instancia().CaPem;
}

int TSimuladorSefaz::QuantidadePedidos(const QString& aServico) const {
    // For "status" the mark is "] pedido status ". The leading "] pedido " keeps "autorizacao"
    // from matching inside "retautorizacao", and the trailing space stops a name from matching as
    // the prefix of a longer one.
    const QString marca = QStringLiteral("] pedido %1 ").arg(aServico);
    int n = 0;
    for (const QString& linha : fImpl->Saida().split(QLatin1Char('\n'))) {
        if (linha.contains(marca)) {
            ++n;
        }
    }
    return n;
}
