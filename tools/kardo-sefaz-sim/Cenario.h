#pragma once

// The scenario file: environment, default number of "still processing"
// answers, and rules that pick answers and transport faults by the fields of
// the request's documents. The first rule whose conditions all hold decides.

#include <QList>
#include <QString>

#include <optional>

namespace kardosim {

// What a rule can look at in one document of a request (empty = unknown).
struct TDocumentoContexto {
    QString Uf;
    int Serie = -1;
    qint64 NumeroInicial = -1; // a voiding request covers a range
    qint64 NumeroFinal = -1;
    QString Dest;
    QString Emit;
    QString Chave;
    QString TpEvento; // events only: "110111", ...

    // uf, série, número and issuer taken from a 44-digit key.
    static TDocumentoContexto doDaChave(const QString& aChave);
};

inline constexpr int kConsultas105Sempre = -1;

struct TRegraCenario {
    QString Nome;
    int Linha = 0;
    QString Servico;
    QString Uf;
    std::optional<int> Serie;
    std::optional<qint64> Numero;
    QString Dest;
    QString Emit;
    QString Chave;
    QString TpEvento;

    std::optional<int> CStat;
    std::optional<int> Consultas105; // kConsultas105Sempre: never 104
    bool DigValErrado = false;
    int AtrasoMs = 0;
    int Http = 0;
    bool Derrubar = false;

    bool TemCondicaoDocumento() const;
    bool AtendeDocumento(const TDocumentoContexto& aDoc) const;
};

class TCenario {
public:
    int Ambiente = 2;
    int Consultas105 = 0;
    int TempoMedio = 1;
    QList<TRegraCenario> Regras;

    // Raises EKardoException naming the file and line of the fault.
    static TCenario doLerArquivo(const QString& aArquivo);
    static TCenario doLerTexto(const QString& aTexto, const QString& aOrigem);

    // First rule of aServico that holds for the request: its document
    // conditions, when it has any, hold for at least one of aDocs.
    const TRegraCenario* Decidir(const QString& aServico, const QList<TDocumentoContexto>& aDocs) const;
    // First rule of aServico whose conditions hold for this one document.
    const TRegraCenario* DecidirDocumento(const QString& aServico, const TDocumentoContexto& aDoc) const;
};

} // namespace kardosim
