#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

// Kinds of column as the program uses them; each database type turns them
// into its own DDL types (TGeradorDDL).
enum class TTipoColuna {
    Inteiro,
    Texto,      // VARCHAR of Tamanho characters
    Letra,      // one-character code
    Numerico,   // Tamanho digits, Decimais after the point
    Data,       // date only
    DataHora,   // date and time
    TextoLongo, // text blob
    Binario,    // byte blob
};

enum class TPadraoColuna { Nenhum, Texto, Inteiro, DataHoraAtual };

// One column of the schema. The Com... operations return a changed copy, so a
// column reads as one expression in the schema table.
struct TColunaEsquema {
    QLatin1StringView Nome;
    TTipoColuna Tipo = TTipoColuna::Inteiro;
    int Tamanho = 0;
    int Decimais = 0;
    // Assigned by the database on insert (identity / auto-increment).
    bool Identidade = false;
    TPadraoColuna Padrao = TPadraoColuna::Nenhum;
    QLatin1StringView PadraoTexto;
    int PadraoInteiro = 0;
    // Added to older databases by the built-in changes of version 3.0.0.0;
    // a database created "as delivered before them" lacks it.
    bool DaVersao3000 = false;
    // Added to older databases by the built-in change that brought the FCP on
    // the ST base and the destination state's FCP to the invoice items; a
    // database created before it lacks it.
    bool DaAlteracaoFcpItem = false;
    // Text length before the built-in changes widened the column (0: unchanged).
    int TamanhoAntes3000 = 0;

    constexpr TColunaEsquema ComPadrao(QLatin1StringView aTexto) const {
        TColunaEsquema c = *this;
        c.Padrao = TPadraoColuna::Texto;
        c.PadraoTexto = aTexto;
        return c;
    }
    constexpr TColunaEsquema ComPadrao(int aValor) const {
        TColunaEsquema c = *this;
        c.Padrao = TPadraoColuna::Inteiro;
        c.PadraoInteiro = aValor;
        return c;
    }
    constexpr TColunaEsquema ComPadraoAgora() const {
        TColunaEsquema c = *this;
        c.Padrao = TPadraoColuna::DataHoraAtual;
        return c;
    }
    constexpr TColunaEsquema Desde3000() const {
        TColunaEsquema c = *this;
        c.DaVersao3000 = true;
        return c;
    }
    constexpr TColunaEsquema DesdeFcpItem() const {
        TColunaEsquema c = *this;
        c.DaAlteracaoFcpItem = true;
        return c;
    }
    constexpr TColunaEsquema AlargadaNaVersao3000(int aTamanhoAntes) const {
        TColunaEsquema c = *this;
        c.TamanhoAntes3000 = aTamanhoAntes;
        return c;
    }
};

struct TIndiceEsquema {
    QLatin1StringView Nome;
    QList<QLatin1StringView> Colunas;
    // Keys stored in descending order. Only Firebird needs such an index to
    // read a column from the highest value down (it cannot walk an ascending
    // index backwards); the other databases do not get it (TGeradorDDL).
    bool Descendente = false;
};

// What deleting (or re-keying) a referenced row does to the rows that reference it.
enum class TAoExcluirReferenciada {
    Recusar, // the database refuses while any row references it
    Cascata, // the referencing rows go (and follow a changed key) with it
};

// A foreign key of the table that holds it: its columns reference the primary
// key of TabelaReferenciada, in the same order. A null in any of the columns
// references nothing (the row is not checked).
struct TChaveEstrangeiraEsquema {
    QLatin1StringView Nome;
    QList<QLatin1StringView> Colunas;
    QLatin1StringView TabelaReferenciada;
    TAoExcluirReferenciada AoExcluir = TAoExcluirReferenciada::Recusar;
    // Told to the operator when the database refuses to delete a referenced
    // row because of this key ("Este cliente possui NF-e e não pode ser
    // excluído."); empty for a key that never refuses (Cascata).
    QString MensagemEmUso;
};

struct TTabelaEsquema {
    QLatin1StringView Nome;
    QList<TColunaEsquema> Colunas;
    QList<QLatin1StringView> ChavePrimaria;
    QList<TIndiceEsquema> Indices;
    // Each referenced table comes earlier in TEsquema::Tabelas().
    QList<TChaveEstrangeiraEsquema> ChavesEstrangeiras = {};

    // nullptr when the table has no such column (names compared ignoring case).
    const TColunaEsquema* Coluna(const QString& aNome) const;
    bool IsChavePrimaria(const QString& aColuna) const;
};

// A foreign key with the table that holds it.
struct TReferenciaEsquema {
    const TTabelaEsquema* Tabela = nullptr;
    const TChaveEstrangeiraEsquema* Chave = nullptr;
};

// The data definition of every table of the program, in creation order.
class TEsquema {
public:
    static const QList<TTabelaEsquema>& Tabelas();
    // Raises when the table is not part of the schema.
    static const TTabelaEsquema& Tabela(const QString& aNome);
    static const TTabelaEsquema* ProcurarTabela(const QString& aNome);
    // The foreign keys that reference aTabela, in schema order (names compared ignoring case).
    static QList<TReferenciaEsquema> ReferenciasA(const QString& aTabela);
    // The foreign key of that name, in any table; Chave is nullptr when none has it.
    static TReferenciaEsquema ChaveEstrangeira(const QString& aNome);
};
