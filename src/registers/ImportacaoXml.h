#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct TNFe;

// Counters of one import of customers or products from NF-e XML files.
struct TResumoImportacao {
    struct TFalha {
        QString Arquivo;
        QString Mensagem;
    };

    int Arquivos = 0;            // files chosen
    int Lidos = 0;               // files read as an NF-e
    int Inseridos = 0;           // rows inserted
    int Duplicados = 0;          // rows already registered, left as they were
    QList<TFalha> NaoLidos;      // files that could not be read as an NF-e
    QList<TFalha> ErrosGravacao; // files whose rows could not all be recorded

    // "XML(s) Lido(s): N\r\nRegistro(s) inserido(s): N\r\nRegistro(s)
    // duplicado(s): N", then, when some file could not be read, a line with
    // their number and one line per file with its reason.
    QString Texto() const;
};

// Reads NF-e XML files one by one and hands the first document of each to a
// recorder (customers: the recipient; products: the items). A file that
// cannot be read as an NF-e is counted and named, and the import goes on
// with the next one; an error of the recorder is reported for that file and
// the import goes on as well.
class TImportacaoXml {
public:
    // Records what it takes from the document, adding to aResumo.Inseridos and
    // aResumo.Duplicados. May raise: the rest of that file is skipped.
    using TGravar = std::function<void(const TNFe& aNFe, TResumoImportacao& aResumo)>;
    // Before each file: its position (from 1) and the number of files.
    using TProgresso = std::function<void(int aPosicao, int aTotal)>;
    // A recorder's error, as it happens (the screens show it in "ERRO").
    using TAoErro = std::function<void(const QString& aArquivo, const QString& aMensagem)>;

    static TResumoImportacao doImportar(const QStringList& aArquivos, const TGravar& aGravar,
                                        const TProgresso& aProgresso = {}, const TAoErro& aAoErro = {});

    // The XML files named: a folder gives its *.xml files (not its
    // subfolders), in name order; a file is taken as it is.
    static QStringList doListarArquivos(const QStringList& aCaminhos);
};
