#pragma once

#include "data/DatasetInterfaces.h"
#include "data/RecordSet.h"
#include "data/SessaoBanco.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// How a new row of a register gets its key.
enum class TChaveNova {
    Banco,       // left to the database: the key column is not written
    Digitada,    // typed by the operator: written as it is
    MaiorMaisUm, // highest key of the table + 1, the next one again when another station took it
};

// How the search text is compared with one column.
enum class TComparacaoBusca {
    IgualInteiro, // column = the text read as an integer (0 when it is not one)
    Contem,       // column LIKE '%text%'
    ComecaCom,    // column LIKE 'text%'
};

// One column of a search; the columns of a register are joined with OR.
struct TCampoBusca {
    QString Coluna; // as the SELECT names it ("DESCRICAO", "T.CNPJ_CPF")
    TComparacaoBusca Comparacao = TComparacaoBusca::Contem;
    // Only the first N characters of the text are compared; 0: all of it.
    int Caracteres = 0;
    // The column is kept in lower case (e-mail addresses): the text, which
    // the search box turns to upper case, is compared in lower case.
    bool Minusculas = false;
};

// A condition every search keeps, whatever the text: Coluna = Valor, with
// the value bound (an integer when Valor holds one, otherwise text). The
// customers and products of one issuer, for instance.
struct TFiltroFixo {
    QString Coluna; // as the SELECT names it ("ID_EMPRESA", "T.ID_EMPRESA")
    QVariant Valor;
};

// A table joined (LEFT JOIN) to the register's own in its searches.
struct TJuncaoCadastro {
    QString Tabela;  // with its alias: "TB_CIDADE C"
    QString Coluna;  // of the joined table: "C.COD_IBGE"
    QString Destino; // of the register's table: "T.CIDADE"
};

// What a register is: its table, key, new-key rule, the columns every save
// writes, and its search.
struct TDescritorCadastro {
    QString Tabela;
    QString CampoChave;
    // Key values are text (bound as strings); otherwise integers.
    bool ChaveTexto = false;
    TChaveNova ChaveNova = TChaveNova::MaiorMaisUm;
    // How the key is named to the operator when a typed one already exists;
    // empty: the key column's name.
    QString RotuloChave;
    // Written by every UPDATE that writes anything (long texts, for instance).
    QStringList SempreGravar;

    // Search: no filter for an empty text, otherwise any of these columns
    // matching; ordered by Ordem (ascending), at most Limite rows (0: all).
    QList<TCampoBusca> Busca;
    // Kept by every search, the empty text included (joined with AND).
    QList<TFiltroFixo> Filtros;
    QString Ordem;
    int Limite = 0;
    // Alias of the register's table when the search joins others ("T"): the
    // search reads "T.*" plus ColunasExtras.
    QString Apelido;
    QList<TJuncaoCadastro> Juncoes;
    // Columns read from the joined tables ("C.DESCRICAO"): shown and editable
    // on the row, never written by a save.
    QStringList ColunasExtras;
};

// A register's service on the database session it is given: search, delete
// by key and the save of the current row, driven by the register's
// descriptor. Every typed value reaches the SQL as a bound parameter.
// Registers with more than that (carriers, issuers) extend it.
class TServiceCadastro {
public:
    TServiceCadastro(TSessaoBancoPtr aSessao, TDescritorCadastro aDescritor);
    virtual ~TServiceCadastro() = default;
    TServiceCadastro(const TServiceCadastro&) = delete;
    TServiceCadastro& operator=(const TServiceCadastro&) = delete;

    const TDescritorCadastro& Descritor() const { return fDescritor; }
    const TSessaoBancoPtr& Sessao() const { return fSessao; }

    // The search of the descriptor into aCDS, positioned on the first row; the
    // key field gets the key mark (it identifies the row in an UPDATE).
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) const;

    // Deletes the row with that key. One still in use is refused by the
    // database's foreign keys: nothing is deleted and the failure carries the
    // operator's message naming what uses it ("Este cliente possui NF-e e não
    // pode ser excluído.", TExclusaoRecusada), never the driver's text.
    void doExcluir(const QVariant& aChave) const;

    // Saves the current row of aRegistro: an appended row (inserting state)
    // with doInserir, any other with doAtualizar. Returns false when nothing
    // was written.
    bool doGravar(TRecordSet& aRegistro) const;
    // INSERT of the current row's values that are not null, the key as the
    // descriptor says (false, running nothing, when every value is null).
    // The row itself is left as it is (still appended, so a failed save can
    // be tried again), except a key numbered here, which is written into it.
    // A typed key that already exists fails with
    // "Já existe um registro com <rótulo> "<valor>" !". A numbered key
    // another station took meanwhile is replaced by the next one, up to
    // kTentativasChave tries; then "Não foi possível gravar: outras estações
    // ocuparam os próximos 5 códigos ao mesmo tempo. Tente novamente.".
    bool doInserir(TRecordSet& aRegistro) const;
    // UPDATE of the changed columns (and those of SempreGravar when anything
    // changed), keyed by the key column. Returns false, running nothing, when
    // nothing changed or there is no row.
    bool doAtualizar(TRecordSet& aRegistro) const;

    static constexpr int kTentativasChave = 5;

    // Runs between reading the highest key and the INSERT that uses it, with
    // the key about to be inserted (tests put another station's save there).
    void DefinirAntesDeInserir(std::function<void(qlonglong aChave)> aAcao) {
        fAntesDeInserir = std::move(aAcao);
    }

protected:
    // After the search's rows are read, before the cursor goes to the first
    // row: what a larger register adds (formats, secrets in clear, ...).
    virtual void doAposConsultar(TRecordSet& /*aCDS*/) const {}

    iDatasetPtr doNovaConsulta() const { return fSessao->NovaConsulta(); }

private:
    // False when the row has no value to write (no statement is run).
    bool doExecutarInsercao(TRecordSet& aLinha) const;
    bool IsChaveGravada(const QVariant& aChave) const;
    qlonglong doMaiorChave() const;

    TSessaoBancoPtr fSessao;
    TDescritorCadastro fDescritor;
    std::function<void(qlonglong)> fAntesDeInserir;
};

using TServiceCadastroPtr = std::shared_ptr<TServiceCadastro>;
