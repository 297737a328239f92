/*
 * Loads initial rows into the database from CSV files built into the program as Qt resources, one
 * file per table, named after the table. doTabelas picks the tables that have a file, in schema
 * order. doLer parses a file with doLerCsv, takes the first row as the column header and checks it
 * against the schema. doCarregar turns each row into a parameterised INSERT inside one
 * transaction.
 */
#include "schema/Sementes.h"

#include "core/Erro.h"
#include "data/DatasetFactory.h"
#include "schema/Esquema.h"

#include <QDir>
#include <QFile>

namespace {

// The ":/" prefix is Qt's resource path, so the files are read from the program itself rather than
// from disk.
const QString kPasta = QStringLiteral(":/kardo/sementes");

QString arquivoDe(const QString& aTabela) {
    // A table named CLIENTE reads ":/kardo/sementes/CLIENTE.csv".
    return kPasta + QLatin1Char('/') + aTabela + QStringLiteral(".csv");
}

// Each parameter is named after its column, so doCarregar binds by column name: columns A and B
// give "INSERT INTO T (A, B) VALUES (:A, :B)".
QString textoInsert(const TArquivoSemente& aSemente) {
    QStringList marcadores;
    for (const auto& c : aSemente.Colunas) {
        marcadores << QLatin1Char(':') + c;
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(aSemente.Tabela, aSemente.Colunas.join(QLatin1String(", ")),
             marcadores.join(QLatin1String(", ")));
}

} // namespace

QStringList TSementes::doTabelas() {
    QStringList tabelas;
    // File names are compared exactly, so a file name must match the schema table name in case as
    // well.
    const QStringList arquivos = QDir(kPasta).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    // Schema order, so the load order does not depend on file names.
    for (const auto& t : TEsquema::Tabelas()) {
        if (arquivos.contains(QString(t.Nome) + QStringLiteral(".csv"))) {
            tabelas << QString(t.Nome);
        }
    }
    return tabelas;
}

QList<QStringList> TSementes::doLerCsv(const QByteArray& aConteudo) {
    const QString texto = QString::fromUtf8(aConteudo);
    QList<QStringList> linhas;
    QStringList campos;
    QString campo;
    bool entreAspas = false;
    bool linhaComConteudo = false;
    // A line is kept only when it had some content. An empty line is dropped, "," gives two empty
    // fields, and "\"\"" gives one empty field.
    const auto fecharLinha = [&] {
        if (linhaComConteudo || !campo.isEmpty() || !campos.isEmpty()) {
            campos << campo;
            linhas << campos;
        }
        campos.clear();
        campo.clear();
        linhaComConteudo = false;
    };
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (entreAspas) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote stands for one quote, so "a""b" reads a"b. Commas
                // and newlines inside quotes belong to the field.
                if (i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('"')) {
                    campo += c;
                    ++i;
                } else {
                    entreAspas = false;
                }
            } else {
                campo += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote can open quoting anywhere in a field, and the text around it joins the same
            // field: x"y"z reads xyz.
            entreAspas = true;
            linhaComConteudo = true;
        } else if (c == QLatin1Char(',')) {
            campos << campo;
            campo.clear();
            linhaComConteudo = true;
        } else if (c == QLatin1Char('\n')) {
            fecharLinha();
        } else if (c != QLatin1Char('\r')) {
            campo += c;
        }
    }
    if (entreAspas) {
        throw EKardoException(QStringLiteral("Arquivo CSV inválido: aspas não fechadas."));
    }
    // This closes a last line that has no final newline. After a final newline it finds nothing
    // and adds no row.
    fecharLinha();
    return linhas;
}

TArquivoSemente TSementes::doLer(const QString& aTabela) {
    QFile arquivo(arquivoDe(aTabela));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EKardoException(QStringLiteral("Não há dados iniciais para a tabela %1.").arg(aTabela));
    }
    QList<QStringList> linhas = doLerCsv(arquivo.readAll());
    // An empty file, or one with only blank lines, has no header row.
    if (linhas.isEmpty()) {
        throw EKardoException(QStringLiteral("Dados iniciais da tabela %1 sem cabeçalho.").arg(aTabela));
    }
    TArquivoSemente semente;
    semente.Tabela = aTabela;
    semente.Colunas = linhas.takeFirst();
    // Tabela raises for a table that is not in the schema.
    const TTabelaEsquema& tabela = TEsquema::Tabela(aTabela);
    for (const auto& c : semente.Colunas) {
        if (tabela.Coluna(c) == nullptr) {
            throw EKardoException(
                QStringLiteral("Dados iniciais da tabela %1: coluna %2 desconhecida.").arg(aTabela, c));
        }
    }
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        if (linhas.at(i).size() != semente.Colunas.size()) {
            // i + 2 counts the header as row 1, so the first data row is reported as 2. These are
            // CSV rows, not physical lines.
            throw EKardoException(QStringLiteral("Dados iniciais da tabela %1: a linha %2 tem %3 campos, "
                                                 "esperados %4.")
                                      .arg(aTabela)
                                      .arg(i + 2)
                                      .arg(linhas.at(i).size())
                                      .arg(semente.Colunas.size()));
        }
    }
    semente.Linhas = std::move(linhas);
    return semente;
}

int TSementes::doCarregar(const iConexaoPtr& aConexao) {
    int total = 0;
    // Inside the caller's transaction when there is one; otherwise in our own.
    const bool transacaoPropria = !aConexao->isTransacaoAberta();
    if (transacaoPropria) {
        aConexao->AbrirTransacao();
    }
    try {
        // One dataset serves every statement; Sql is set again before each row's parameters are
        // bound.
        const iDatasetPtr ds = TFactoryDataset::New();
        ds->Connection(aConexao);
        for (const auto& nomeTabela : doTabelas()) {
            const TArquivoSemente semente = doLer(nomeTabela);
            const TTabelaEsquema& tabela = TEsquema::Tabela(nomeTabela);
            QList<bool> inteiro;
            for (const auto& c : semente.Colunas) {
                // Coluna cannot be null here, because doLer already rejected unknown columns; the
                // flags follow the order of semente.Colunas.
                inteiro << (tabela.Coluna(c)->Tipo == TTipoColuna::Inteiro);
            }
            const QString sql = textoInsert(semente);
            for (const auto& linha : semente.Linhas) {
                ds->Sql(sql);
                for (qsizetype i = 0; i < linha.size(); ++i) {
                    if (inteiro.at(i)) {
                        bool ok = false;
                        // The whole field must parse: "12" binds 12, while "", "1.5" or "abc"
                        // raise.
                        const qlonglong v = linha.at(i).toLongLong(&ok);
                        if (!ok) {
                            throw EKardoException(
                                QStringLiteral("Dados iniciais da tabela %1: \"%2\" não é um número inteiro.")
                                    .arg(nomeTabela, linha.at(i)));
                        }
                        ds->ParamInteger(semente.Colunas.at(i), v);
                    } else {
                        // Every non-integer column, Numerico and dates included, is bound as the
                        // file's text unchanged.
                        ds->ParamString(semente.Colunas.at(i), linha.at(i));
                    }
                }
                ds->ExecSQL();
                ++total;
            }
        }
        // Only a transaction opened here is committed; a caller's transaction is left for the
        // caller to end.
        if (transacaoPropria) {
            aConexao->FecharTransacao();
        }
    } catch (const std::exception& e) {
        // Only a transaction opened by this call, and still open, is cancelled.
        if (transacaoPropria && aConexao->isTransacaoAberta()) {
            aConexao->CancelarTransacao();
        }
        doRelancarComPrefixo(QStringLiteral("Erro [DADOS INICIAIS]: "), e);
    }
    // The count covers the rows inserted across all tables.
    return total;
}
