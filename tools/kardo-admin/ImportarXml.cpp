/*
 * Runs an NF-e XML import from the command line for one issuer. It expands the given paths to
 * files, then requires every path to exist and at least one file to be found. It opens a session,
 * requires the issuer's TB_EMPRESA row and sets it as the session's issuer. TImportacaoXml then
 * reads each file and passes the parsed note to the customer and product services. Each kind keeps
 * its own counters, and the read counts and the failure lists come from the reading summary. Setup
 * problems throw, while per-file problems only turn the return value into 1.
 */
#include "ImportarXml.h"

#include "core/Erro.h"
#include "data/SessaoBanco.h"
#include "registers/ImportacaoXml.h"
#include "registers/ServiceCliente.h"
#include "registers/ServiceProduto.h"

#include <QFileInfo>

#include <exception>

namespace {

void doExigirEmissor(const TSessaoBanco& aSessao, int aIdEmissor) {
    const iDatasetPtr consulta = aSessao.NovaConsulta();
    consulta->Sql(QStringLiteral("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE ID_EMPRESA = :ID"))
        .ParamInteger(QStringLiteral("ID"), aIdEmissor);
    // A count of zero means no issuer with that ID, so the import stops before any file is read.
    if (consulta->ToCount() == 0) {
        throw EKardoException(QStringLiteral("Emissor %1 não encontrado no banco de dados.").arg(aIdEmissor));
    }
}

void doImprimirContadores(const QString& aTitulo, const TResumoImportacao& aResumo, QTextStream& aSaida) {
    aSaida << aTitulo << "\n";
    aSaida << QStringLiteral(
                  "  XML(s) Lido(s): %1\n  Registro(s) inserido(s): %2\n  Registro(s) duplicado(s): %3\n")
                  .arg(aResumo.Lidos)
                  .arg(aResumo.Inseridos)
                  .arg(aResumo.Duplicados);
}

void doImprimirFalhas(const QString& aRotulo, const QList<TResumoImportacao::TFalha>& aFalhas,
                      QTextStream& aErro) {
    for (const TResumoImportacao::TFalha& f : aFalhas) {
        aErro << aRotulo << ": " << f.Arquivo << ": "
              << QString(f.Mensagem).replace(QStringLiteral("\r\n"), " ") << "\n";
    }
}

} // namespace

int doImportarXml(const TPedidoImportacaoXml& aPedido, QTextStream& aSaida, QTextStream& aErro) {
    // Files are listed before the paths are checked; a missing path still raises with its name
    // even when other paths yielded files.
    const QStringList arquivos = TImportacaoXml::doListarArquivos(aPedido.Caminhos);
    for (const QString& caminho : aPedido.Caminhos) {
        if (!QFileInfo::exists(caminho)) {
            throw EKardoException(QStringLiteral("\"%1\" não encontrado.").arg(caminho));
        }
    }
    if (arquivos.isEmpty()) {
        throw EKardoException(QStringLiteral("Nenhum arquivo XML encontrado em %1.")
                                  .arg(aPedido.Caminhos.join(QStringLiteral(", "))));
    }
    const TSessaoBancoPtr sessao = TSessaoBanco::New(aPedido.ArquivoIni);
    doExigirEmissor(*sessao, aPedido.IdEmissor);
    // The issuer is set on the session only after its row is confirmed.
    sessao->DefinirIdEmpresaEmissora(aPedido.IdEmissor);

    const TServiceCliente clientes(sessao, aPedido.IdEmissor);
    const TServiceProduto produtos(sessao, aPedido.IdEmissor);
    TResumoImportacao resumoClientes;
    TResumoImportacao resumoProdutos;
    // Each file is read once; a failure of one kind does not keep the other from its rows.
    const TResumoImportacao leitura =
        TImportacaoXml::doImportar(arquivos, [&](const TNFe& aNFe, TResumoImportacao&) {
            QStringList erros;
            if (aPedido.Clientes) {
                try {
                    clientes.doGravarClienteXml(aNFe, resumoClientes);
                } catch (const std::exception& e) {
                    erros << QStringLiteral("cliente: ") + doMensagemDe(e);
                }
            }
            if (aPedido.Produtos) {
                try {
                    produtos.doGravarProdutosXml(aNFe, resumoProdutos);
                } catch (const std::exception& e) {
                    erros << QStringLiteral("produtos: ") + doMensagemDe(e);
                }
            }
            // Both kinds have already run when this throws, so one file yields a single failure
            // with both messages joined by "; ".
            if (!erros.isEmpty()) {
                throw EKardoException(erros.join(QStringLiteral("; ")));
            }
        });
    // The callback ignores the summary it is handed, so the per-kind summaries get Arquivos and
    // Lidos copied from the reading summary.
    for (TResumoImportacao* r : {&resumoClientes, &resumoProdutos}) {
        r->Arquivos = leitura.Arquivos;
        r->Lidos = leitura.Lidos;
    }
    if (aPedido.Clientes) {
        doImprimirContadores(QStringLiteral("Clientes"), resumoClientes, aSaida);
    }
    if (aPedido.Produtos) {
        doImprimirContadores(QStringLiteral("Produtos"), resumoProdutos, aSaida);
    }
    // The counters are flushed before the failure lines go to aErro, keeping them first on a
    // shared terminal.
    aSaida.flush();
    doImprimirFalhas(QStringLiteral("XML não lido"), leitura.NaoLidos, aErro);
    doImprimirFalhas(QStringLiteral("Erro ao gravar"), leitura.ErrosGravacao, aErro);
    aErro.flush();
    return leitura.NaoLidos.isEmpty() && leitura.ErrosGravacao.isEmpty() ? 0 : 1;
}
