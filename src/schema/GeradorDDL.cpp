/*
 * Builds DDL text from the schema for one database type, with type names and the current-time
 * expression taken from TDialeto. doCriarEsquema walks TEsquema::Tabelas() in order, and
 * doCriarTabela emits each CREATE TABLE followed by its indexes. TOpcoesDDL drops the columns and
 * foreign keys added by later built-in changes and restores former text widths, so the same code
 * can also produce an older shape of database. The other public methods give single ALTER
 * statements, a check query, or SQLite's table rebuild.
 */
#include "schema/GeradorDDL.h"

#include "core/Erro.h"
#include "data/ConexaoInterfaces.h"
#include "data/Dialeto.h"

namespace {

int tamanhoTexto(const TColunaEsquema& aColuna, const TOpcoesDDL& aOpcoes) {
    // Only the old layout uses a recorded former width: with TamanhoAntes3000 = 40 and Tamanho =
    // 100, AntesDaVersao3000 gives TipoTexto(40) and the current layout gives TipoTexto(100).
    if (aOpcoes.AntesDaVersao3000 && aColuna.TamanhoAntes3000 > 0) {
        return aColuna.TamanhoAntes3000;
    }
    return aColuna.Tamanho;
}

// Maps each TTipoColuna to the dialect's type; Numerico passes Tamanho and Decimais straight
// through, e.g. 15 and 2 for fifteen digits with two decimals.
QString tipoBase(std::uint8_t aTipoBanco, const TColunaEsquema& aColuna, const TOpcoesDDL& aOpcoes) {
    const TDialeto& d = TDialeto::Para(aTipoBanco);
    switch (aColuna.Tipo) {
    case TTipoColuna::Inteiro:
        return d.TipoInteiro();
    case TTipoColuna::Texto:
        return d.TipoTexto(tamanhoTexto(aColuna, aOpcoes));
    case TTipoColuna::Letra:
        // VARCHAR rather than CHAR: no blank padding to trim when read back.
        return d.TipoTexto(1);
    case TTipoColuna::Numerico:
        return d.TipoNumerico(aColuna.Tamanho, aColuna.Decimais);
    case TTipoColuna::Data:
        return d.TipoData();
    case TTipoColuna::DataHora:
        return d.TipoDataHora();
    case TTipoColuna::TextoLongo:
        return d.TipoTextoLongo();
    case TTipoColuna::Binario:
        return d.TipoBinario();
    }
    return {};
}

// Writes text as an SQL string literal, doubling any embedded quote: d'água becomes 'd''água'.
QString literal(QLatin1StringView aTexto) {
    return QLatin1Char('\'') + QString(aTexto).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

// The clause starts with a space so it can follow the type directly; it is empty when the column
// has no default.
QString padrao(std::uint8_t aTipoBanco, const TColunaEsquema& aColuna) {
    switch (aColuna.Padrao) {
    case TPadraoColuna::Nenhum:
        return {};
    case TPadraoColuna::Texto:
        return QStringLiteral(" DEFAULT ") + literal(aColuna.PadraoTexto);
    case TPadraoColuna::Inteiro:
        // An integer default is written bare, e.g. 0 gives " DEFAULT 0".
        return QStringLiteral(" DEFAULT %1").arg(aColuna.PadraoInteiro);
    case TPadraoColuna::DataHoraAtual:
        // SQLite wants a parenthesised expression as a default.
        if (aTipoBanco == TipoBanco::SQLite) {
            return QStringLiteral(" DEFAULT (%1)").arg(TDialeto::Para(aTipoBanco).AgoraSql());
        }
        return QStringLiteral(" DEFAULT ") + TDialeto::Para(aTipoBanco).AgoraSql();
    }
    return {};
}

QString listaNomes(const QList<QLatin1StringView>& aNomes) {
    QStringList nomes;
    for (const auto& n : aNomes) {
        nomes << QString(n);
    }
    return nomes.join(QLatin1String(", "));
}

bool incluida(const TColunaEsquema& aColuna, const TOpcoesDDL& aOpcoes) {
    // An FCP item column is missing from both old layouts, because an old database lacks it as
    // well.
    if (aColuna.DaAlteracaoFcpItem && (aOpcoes.AntesDaVersao3000 || aOpcoes.AntesDoFcpItem)) {
        return false;
    }
    // A version 3000 column is left out only under AntesDaVersao3000. With only AntesDoFcpItem
    // set, it stays in.
    return !(aOpcoes.AntesDaVersao3000 && aColuna.DaVersao3000);
}

bool incluida(const TChaveEstrangeiraEsquema& aChave, const TOpcoesDDL& aOpcoes) {
    // The old layout has no foreign keys at all. Otherwise a key is left out when its upper-cased
    // name is in ChavesOmitidas, so fk_x is dropped by "FK_X".
    return !aOpcoes.AntesDaVersao3000 && !aOpcoes.ChavesOmitidas.contains(QString(aChave.Nome).toUpper());
}

// CREATE TABLE of the schema's table under aNome.
QString criarTabela(std::uint8_t aTipoBanco, const TTabelaEsquema& aTabela, const QString& aNome,
                    const TOpcoesDDL& aOpcoes) {
    QStringList linhas;
    // An included identity column already declares the primary key through the dialect, so a
    // separate PRIMARY KEY constraint would repeat it.
    bool chaveNaColuna = false;
    for (const auto& c : aTabela.Colunas) {
        if (incluida(c, aOpcoes)) {
            linhas << QStringLiteral("    ") +
                          TGeradorDDL::doDefinicaoColuna(aTipoBanco, aTabela, c, aOpcoes);
            chaveNaColuna = chaveNaColuna || c.Identidade;
        }
    }
    if (!aTabela.ChavePrimaria.isEmpty() && !chaveNaColuna) {
        // The constraint name drops the first three characters of the table name: a table named
        // TB_NOTA gets PK_NOTA.
        linhas << QStringLiteral("    CONSTRAINT PK_%1 PRIMARY KEY (%2)")
                      .arg(QString(aTabela.Nome).mid(3), listaNomes(aTabela.ChavePrimaria));
    }
    for (const auto& k : aTabela.ChavesEstrangeiras) {
        if (incluida(k, aOpcoes)) {
            linhas << QStringLiteral("    ") + TGeradorDDL::doDefinicaoChaveEstrangeira(k);
        }
    }
    // Columns, primary key and foreign keys form one statement, joined by ",\n"; the indexes are
    // separate statements.
    QString criar = QStringLiteral("CREATE TABLE %1 (\n%2\n)").arg(aNome, linhas.join(QLatin1String(",\n")));
    // InnoDB is the MySQL engine that enforces foreign keys; utf8mb4 stores any Unicode text.
    if (aTipoBanco == TipoBanco::MySQL) {
        criar += QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci");
    }
    return criar;
}

const TColunaEsquema& colunaDoEsquema(const QString& aTabela, const QString& aColuna) {
    // TEsquema::Tabela raises for an unknown table and this raises for an unknown column, so
    // callers never get a null reference.
    const TColunaEsquema* c = TEsquema::Tabela(aTabela).Coluna(aColuna);
    if (c == nullptr) {
        throw EKardoException(
            QStringLiteral("Coluna %1 não faz parte da tabela %2 do esquema.").arg(aColuna, aTabela));
    }
    return *c;
}

} // namespace

QString TGeradorDDL::doTipoColuna(std::uint8_t aTipoBanco, const TColunaEsquema& aColuna,
                                  const TOpcoesDDL& aOpcoes) {
    if (aColuna.Identidade) {
        // The dialect writes the whole definition, primary key included.
        const QString nome = aColuna.Nome;
        // ColunaIdentidade returns "NOME definition"; skipping the name and one space leaves only
        // the definition that follows the name in the line.
        return TDialeto::Para(aTipoBanco).ColunaIdentidade(nome).mid(nome.size() + 1);
    }
    // Only non-identity columns get a DEFAULT clause.
    return tipoBase(aTipoBanco, aColuna, aOpcoes) + padrao(aTipoBanco, aColuna);
}

QString TGeradorDDL::doDefinicaoColuna(std::uint8_t aTipoBanco, const TTabelaEsquema& aTabela,
                                       const TColunaEsquema& aColuna, const TOpcoesDDL& aOpcoes) {
    QString linha = QString(aColuna.Nome) + QLatin1Char(' ') + doTipoColuna(aTipoBanco, aColuna, aOpcoes);
    // Firebird accepts a primary key only over columns declared NOT NULL.
    if (!aColuna.Identidade && aTabela.IsChavePrimaria(aColuna.Nome)) {
        linha += QStringLiteral(" NOT NULL");
    }
    return linha;
}

QStringList TGeradorDDL::doCriarTabela(std::uint8_t aTipoBanco, const TTabelaEsquema& aTabela,
                                       const TOpcoesDDL& aOpcoes) {
    // The table statement comes first because its indexes need the table to exist.
    QStringList instrucoes{criarTabela(aTipoBanco, aTabela, aTabela.Nome, aOpcoes)};
    for (const auto& i : aTabela.Indices) {
        const QString indice = doCriarIndice(aTipoBanco, aTabela, i);
        // An index left out for this database type comes back empty and is not added.
        if (!indice.isEmpty()) {
            instrucoes << indice;
        }
    }
    return instrucoes;
}

bool TGeradorDDL::IsIndiceNoBanco(std::uint8_t aTipoBanco, const TIndiceEsquema& aIndice) {
    // Ascending indexes go to every type; descending ones only to Firebird.
    return !aIndice.Descendente || aTipoBanco == TipoBanco::Firebird;
}

QString TGeradorDDL::doCriarIndice(std::uint8_t aTipoBanco, const TTabelaEsquema& aTabela,
                                   const TIndiceEsquema& aIndice) {
    if (!IsIndiceNoBanco(aTipoBanco, aIndice)) {
        return {};
    }
    // On Firebird, a descending index IX_A over column C of table T gives "CREATE DESCENDING INDEX
    // IX_A ON T (C)".
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(aIndice.Descendente ? QStringLiteral("DESCENDING ") : QString(), aIndice.Nome, aTabela.Nome,
             listaNomes(aIndice.Colunas));
}

QStringList TGeradorDDL::doCriarEsquema(std::uint8_t aTipoBanco, const TOpcoesDDL& aOpcoes) {
    QStringList instrucoes;
    // Schema order puts each referenced table before the tables that reference it, so the foreign
    // keys inside each CREATE TABLE find their target already created.
    for (const auto& t : TEsquema::Tabelas()) {
        instrucoes << doCriarTabela(aTipoBanco, t, aOpcoes);
    }
    return instrucoes;
}

QString TGeradorDDL::doDefinicaoChaveEstrangeira(const TChaveEstrangeiraEsquema& aChave) {
    // The key's columns pair by position with the referenced table's primary key; Tabela raises
    // when that table is not in the schema.
    const TTabelaEsquema& referenciada = TEsquema::Tabela(aChave.TabelaReferenciada);
    QString definicao = QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)")
                            .arg(aChave.Nome, listaNomes(aChave.Colunas), referenciada.Nome,
                                 listaNomes(referenciada.ChavePrimaria));
    // Recusar adds no action clause, so the database keeps its standard behaviour of refusing the
    // delete or the key change.
    if (aChave.AoExcluir == TAoExcluirReferenciada::Cascata) {
        definicao += QStringLiteral(" ON DELETE CASCADE ON UPDATE CASCADE");
    }
    return definicao;
}

QString TGeradorDDL::doAdicionarChaveEstrangeira(std::uint8_t aTipoBanco, const TTabelaEsquema& aTabela,
                                                 const TChaveEstrangeiraEsquema& aChave) {
    // SQLite gets an empty string here; such a key reaches SQLite only through
    // doRecriarTabelaSQLite.
    if (TDialeto::Para(aTipoBanco).TipoBanco() == TipoBanco::SQLite) {
        return {};
    }
    return QStringLiteral("ALTER TABLE %1 ADD %2").arg(aTabela.Nome, doDefinicaoChaveEstrangeira(aChave));
}

QString TGeradorDDL::doContarSemReferencia(const TTabelaEsquema& aTabela,
                                           const TChaveEstrangeiraEsquema& aChave) {
    const TTabelaEsquema& referenciada = TEsquema::Tabela(aChave.TabelaReferenciada);
    QStringList preenchidas;
    QStringList iguais;
    // Column i of the key is compared with column i of the referenced primary key. For a key (A,
    // B) against (K1, K2), the filter is "F.A IS NOT NULL AND F.B IS NOT NULL", and the lookup is
    // "R.K1 = F.A AND R.K2 = F.B".
    for (qsizetype i = 0; i < aChave.Colunas.size(); ++i) {
        preenchidas << QStringLiteral("F.%1 IS NOT NULL").arg(aChave.Colunas.at(i));
        iguais << QStringLiteral("R.%1 = F.%2").arg(referenciada.ChavePrimaria.at(i), aChave.Colunas.at(i));
    }
    // Rows with a null in any key column are not counted, matching the rule that a null references
    // nothing.
    return QStringLiteral("SELECT COUNT(*) FROM %1 F WHERE %2 AND NOT EXISTS (SELECT 1 FROM %3 R WHERE %4)")
        .arg(aTabela.Nome, preenchidas.join(QLatin1String(" AND ")), referenciada.Nome,
             iguais.join(QLatin1String(" AND ")));
}

QStringList TGeradorDDL::doRecriarTabelaSQLite(const TTabelaEsquema& aTabela, const QStringList& aColunas,
                                               const TOpcoesDDL& aOpcoes) {
    // NOTA is rebuilt as NOTA_NOVA through the same criarTabela, so the new table carries the
    // schema's constraints. Its PK constraint is still named after NOTA.
    const QString nova = QString(aTabela.Nome) + QStringLiteral("_NOVA");
    const QString colunas = aColunas.join(QLatin1String(", "));
    // The order matters. The copy must run before the drop, and the rename must finish before the
    // indexes are made again, because in SQLite DROP TABLE also removes the old table's indexes.
    QStringList instrucoes{
        criarTabela(TipoBanco::SQLite, aTabela, nova, aOpcoes),
        QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(nova, colunas, aTabela.Nome),
        QStringLiteral("DROP TABLE %1").arg(aTabela.Nome),
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(nova, aTabela.Nome),
    };
    for (const auto& i : aTabela.Indices) {
        const QString indice = doCriarIndice(TipoBanco::SQLite, aTabela, i);
        if (!indice.isEmpty()) {
            instrucoes << indice;
        }
    }
    return instrucoes;
}

QString TGeradorDDL::doAdicionarColuna(std::uint8_t aTipoBanco, const QString& aTabela,
                                       const QString& aColuna) {
    // The type comes from the schema with default options, so the current width and default are
    // used; an unknown table or column raises.
    const TColunaEsquema& c = colunaDoEsquema(aTabela, aColuna);
    return TDialeto::Para(aTipoBanco).SqlAdicionarColuna(aTabela, c.Nome, doTipoColuna(aTipoBanco, c));
}

QString TGeradorDDL::doAlargarTexto(std::uint8_t aTipoBanco, const QString& aTabela, const QString& aColuna,
                                    int aTamanho) {
    const TDialeto& d = TDialeto::Para(aTipoBanco);
    // The type is computed once for every branch; only the ALTER syntax differs between database
    // types.
    const QString tipo = d.TipoTexto(aTamanho);
    switch (d.TipoBanco()) {
    case TipoBanco::Firebird:
        return QStringLiteral("ALTER TABLE %1 ALTER %2 TYPE %3").arg(aTabela, aColuna, tipo);
    case TipoBanco::PostgreSQL:
        return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(aTabela, aColuna, tipo);
    case TipoBanco::SQLServer:
        return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3").arg(aTabela, aColuna, tipo);
    case TipoBanco::MySQL:
        return QStringLiteral("ALTER TABLE %1 MODIFY %2 %3").arg(aTabela, aColuna, tipo);
    // SQLite, and any other type, gets an empty string.
    default:
        return {};
    }
}
