#include "registers/AtualizacaoIbpt.h"

#include "core/ClienteCurl.h"
#include "core/Erro.h"
#include "core/HelperSystem.h"
#include "core/Implantacao.h"
#include "data/RecordSet.h"
#include "registers/ServiceIbpt.h"

#include <QDir>
#include <QFile>

namespace {

// A line of the log for every this many rows read, and the last.
constexpr int kLinhasPorLog = 1000;
// The progress bar moves every this many rows.
constexpr int kLinhasPorPasso = 100;

QString doBaseServidor(QString aUrl) {
    aUrl = aUrl.trimmed();
    while (aUrl.endsWith(QLatin1Char('/'))) {
        aUrl.chop(1);
    }
    if (!aUrl.isEmpty() && !aUrl.contains(QLatin1String("://"))) {
        aUrl.prepend(QStringLiteral("https://"));
    }
    return aUrl;
}

} // namespace

TAtualizacaoIbpt::TAtualizacaoIbpt(TSessaoBancoPtr aSessao, TConfiguracao aConfiguracao, TEventos aEventos)
    : fSessao(std::move(aSessao)), fConfiguracao(std::move(aConfiguracao)), fEventos(std::move(aEventos)) {}

QString TAtualizacaoIbpt::doNomeArquivo(const QString& aUf) {
    const QString uf = aUf.trimmed().toUpper();
    return uf.isEmpty() ? QStringLiteral("TabelaIBPT.csv") : QStringLiteral("TabelaIBPTax%1.csv").arg(uf);
}

QString TAtualizacaoIbpt::CaminhoArquivo() const {
    return QDir(fConfiguracao.Pasta).filePath(NomeArquivo());
}

QString TAtualizacaoIbpt::UrlArquivo() const {
    const QString base = doBaseServidor(fConfiguracao.UrlServidor);
    if (base.isEmpty()) {
        throw EKardoException(QStringLiteral("Endereço do servidor de atualização não configurado "
                                             "([ATUALIZACAO] URL_BASE em %1).")
                                  .arg(TImplantacao::NomeArquivo()));
    }
    return base + QStringLiteral("/atualizacao/ibpt/") + NomeArquivo();
}

TAtualizacaoIbpt::TResultado TAtualizacaoIbpt::doExecutar() {
    try {
        doProgresso(0, 1);
        doBaixarTabela();
        const TTabelaIbpt tabela = doLerTabela();
        return doGravarTabela(tabela);
    } catch (const std::exception& e) {
        doLog(doMensagemDe(e));
        throw;
    }
}

void TAtualizacaoIbpt::doBaixarTabela() {
    // The address first: a missing setting is told before any probe.
    const QString url = UrlArquivo();
    doLog(QStringLiteral("Verificando internet ..."));
    const bool internet = fConfiguracao.internet
                              ? fConfiguracao.internet()
                              : THelperSystem::IsPossuiInternet(TImplantacao::EnderecoTesteInternet());
    if (!internet) {
        throw EKardoException(QStringLiteral("Não existe Conexão com a Internet !"));
    }
    doLog(QStringLiteral("Iniciando Download ..."));
    TClienteCurl::TConfiguracao configuracao;
    configuracao.ArquivoCa = fConfiguracao.ArquivoCa;
    configuracao.VersaoMinima = TClienteCurl::TVersaoTls::Tls1_2;
    configuracao.TempoConexaoMs = fConfiguracao.TempoConexaoMs;
    configuracao.TempoTotalMs = fConfiguracao.TempoTotalMs;
    TClienteCurl cliente(std::move(configuracao));
    TClienteCurl::TPedido pedido;
    pedido.Url = url;
    pedido.Cabecalhos = {QByteArrayLiteral("Accept: text/html, */*"),
                         QByteArrayLiteral("User-Agent: Mozilla/5.0 (X11; Linux x86_64) Kardo"),
                         QByteArrayLiteral("Content-Type: application/x-www-form-urlencoded")};
    pedido.Progresso = [this](qint64 aRecebidos, qint64 aEsperados) {
        if (aEsperados > 0) {
            doProgresso(static_cast<int>(aRecebidos / 1024), static_cast<int>(aEsperados / 1024));
        }
        return true;
    };
    // Written beside the file and put in its place only when whole: a failed
    // download leaves an older file as it was.
    cliente.Baixar(pedido, CaminhoArquivo()).Exigir();
}

TTabelaIbpt TAtualizacaoIbpt::doLerTabela() const {
    const QString arquivo = CaminhoArquivo();
    if (!QFile::exists(arquivo)) {
        throw EKardoException(QStringLiteral("Arquivo não encontrado: ") + NomeArquivo());
    }
    TTabelaIbpt tabela;
    try {
        tabela = TTabelaIbpt::doLerArquivo(arquivo);
    } catch (const std::exception& e) {
        throw EKardoException(QStringLiteral("Arquivo de tabela IBPT não pode ser aberto!\n") +
                              doMensagemDe(e));
    }
    const int total = static_cast<int>(tabela.Itens.size());
    // Fewer rows than any published table has: a download that went wrong.
    if (total < TServiceIbpt::kMinimoLinhas) {
        throw EKardoException(QStringLiteral("Não existem registros de baixados !"));
    }
    for (int n = 1; n <= total; ++n) {
        if (n % kLinhasPorPasso == 0 || n == total) {
            doProgresso(n, total);
        }
        if (n % kLinhasPorLog == 0 || n == total) {
            doLog(QStringLiteral("Lendo %1 de %2 registros ...").arg(n).arg(total));
        }
    }
    return tabela;
}

TAtualizacaoIbpt::TResultado TAtualizacaoIbpt::doGravarTabela(const TTabelaIbpt& aTabela) const {
    const int total = static_cast<int>(aTabela.Itens.size());
    if (total == 0) {
        throw EKardoException(QStringLiteral("Não existem itens para inserção !"));
    }
    // The old rows go in the same transaction as the new ones come in.
    doLog(QStringLiteral("Limpando dados da tabela atual ..."));
    doLog(QStringLiteral("Executando %1 Inserções, aguarde ...").arg(total));
    doProgresso(0, total);
    const TServiceIbpt servico(fSessao);
    servico.doCarregar(aTabela, [this, total](int aGravadas) { doProgresso(aGravadas, total); });

    TRecordSet linhas;
    servico.doConsultar({}, linhas);
    TResultado resultado;
    resultado.Copia.doCarregar(linhas);
    resultado.Quantidade = linhas.RecordCount();
    doLog(QStringLiteral("Download e Atualização finalizados com sucesso ..."));
    return resultado;
}

void TAtualizacaoIbpt::doLog(const QString& aMensagem) const {
    if (fEventos.log) {
        fEventos.log(aMensagem);
    }
}

void TAtualizacaoIbpt::doProgresso(int aPosicao, int aMaximo) const {
    if (fEventos.progresso) {
        fEventos.progresso(aPosicao, aMaximo);
    }
}
