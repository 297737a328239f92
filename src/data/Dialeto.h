#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What the SQL of the program needs to say differently on each database type
// (row limit, concatenation, catalogue queries, current time, DDL types).
// One immutable object per database type, reached with Para() or from a connection.
class TDialeto {
public:
    virtual ~TDialeto() = default;
    TDialeto(const TDialeto&) = delete;
    TDialeto& operator=(const TDialeto&) = delete;

    // Raises for a type outside 0..4. A connection gives its own (iConexao::Dialeto).
    static const TDialeto& Para(std::uint8_t aTipoBanco);

    std::uint8_t TipoBanco() const { return fTipoBanco; }

    // Statement text (lines ending in CR LF) with a row limit of aLimite; a
    // limit of 0 or less leaves it unchanged. Firebird and SQL Server put the
    // limit after every "SELECT" of the text (case-sensitive, so call it after
    // Select); the others append the line " LIMIT n" (call it last).
    virtual QString doLimitar(const QString& aTexto, int aLimite) const = 0;

    // "(A||B) AS X" or "CONCAT(A,B) AS X".
    virtual QString doConcatenar(const QStringList& aValores, const QString& aApelido) const = 0;

    // The text parameter aParametro ("BUSCA0") as the pattern of a LIKE:
    // ":BUSCA0". Firebird gives such a parameter the length of the column it
    // is compared with, so a pattern longer than the column ("%" + 14
    // characters + "%" against a 14-character column) would be refused
    // there: it is cast to a long text.
    QString ParametroPadraoLike(const QString& aParametro) const;

    // aExpressao as text of up to aTamanho characters: "CAST(x AS VARCHAR(n))";
    // MySQL and MariaDB refuse VARCHAR there and cast to CHAR(n), which they
    // do not pad.
    QString doConverterParaTexto(const QString& aExpressao, int aTamanho) const;

    // A column of a statement that inserts rows: its name and its type here.
    struct TColunaInsercao {
        QString Nome;
        QString Tipo;
    };
    // One statement inserting aLinhas rows into aTabela, every value a
    // positional parameter, row after row in the order of aColunas:
    // "INSERT INTO T (A, B) VALUES (?, ?), (?, ?)". Firebird, which has no
    // VALUES of several rows, runs the inserts in an EXECUTE BLOCK whose
    // parameters have the columns' types.
    QString SqlInserirLinhas(const QString& aTabela, const QList<TColunaInsercao>& aColunas,
                             int aLinhas) const;

    // Catalogue queries. Both return rows when the object exists; the names are
    // bound by name as string parameters in upper case: TABELA (and CAMPO). A
    // table created without quotes is found whatever case the database keeps
    // its name in.
    virtual QString SqlCampoExiste() const = 0;
    virtual QString SqlTabelaExiste() const = 0;

    // Expression for the current local date and time, of the type of
    // TipoDataHora(). On SQLite it is ISO text, as Qt binds date-times there.
    virtual QString AgoraSql() const = 0;

    // Column types for DDL.
    virtual QString TipoInteiro() const = 0;
    virtual QString TipoInteiroGrande() const = 0;
    // Flags: an integer 0/1 column on every database (booleans are bound as
    // integers; see TDatasetQtSql).
    virtual QString TipoBooleano() const = 0;
    virtual QString TipoNumerico(int aPrecisao, int aEscala) const = 0;
    // Binary floating point (double).
    virtual QString TipoReal() const = 0;
    virtual QString TipoTexto(int aTamanho) const = 0;
    virtual QString TipoTextoLongo() const = 0;
    virtual QString TipoBinario() const = 0;
    virtual QString TipoData() const = 0;
    virtual QString TipoHora() const = 0;
    virtual QString TipoDataHora() const = 0;

    // Definition of an integer column whose value the database assigns on
    // insert; it is also the table's primary key (SQLite only takes it that
    // way), so the table declares no other one.
    virtual QString ColunaIdentidade(const QString& aNome) const = 0;

    // "ALTER TABLE t ADD c tipo", valid on every database.
    QString SqlAdicionarColuna(const QString& aTabela, const QString& aColuna, const QString& aTipo) const;

protected:
    explicit TDialeto(std::uint8_t aTipoBanco) : fTipoBanco(aTipoBanco) {}

    // Helpers shared by the dialects.
    static QString doLimitarNoSelect(const QString& aTexto, const QString& aPalavra, int aLimite);
    static QString doLimitarNoFim(const QString& aTexto, int aLimite);

private:
    std::uint8_t fTipoBanco;
};
