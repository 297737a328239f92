#pragma once

// What the simulator remembers between requests (SQLite through Qt SQL): lots
// and their receipts, authorized and denied keys with their protocols,
// registered events and voided ranges. In memory unless a folder is given.

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kardosim {

struct TLoteSimulador {
    QString Recibo;
    QString CUf;
    QString DhRecbto;
    int Consultas = 0;
    int Limite105 = 0;
    QString Protocolos; // protNFe elements, in document order
    QString Contexto;   // one "key|recipient" line per document, for the rules
};

struct TNFeSimulador {
    QString Chave;
    QString CStat;
    QString NProt;
    QString ProtNFe; // as answered
    QString Dest;
};

class TBaseSimulador {
public:
    // aPasta empty: in memory. Raises EKardoException when the base cannot be opened.
    explicit TBaseSimulador(const QString& aPasta);
    ~TBaseSimulador();
    TBaseSimulador(const TBaseSimulador&) = delete;
    TBaseSimulador& operator=(const TBaseSimulador&) = delete;

    // Next value of a named sequence (1, 2, ...), kept across runs.
    qint64 Proximo(const QString& aSequencia);

    void GravarLote(const TLoteSimulador& aLote);
    std::optional<TLoteSimulador> Lote(const QString& aRecibo);
    void RegistrarConsultaLote(const QString& aRecibo);

    void GravarNFe(const TNFeSimulador& aNFe, const QString& aXml, const QString& aDigVal,
                   const QString& aDhRecbto);
    std::optional<TNFeSimulador> NFe(const QString& aChave);

    bool ExisteEvento(const QString& aId);
    void GravarEvento(const QString& aId, const QString& aChave, const QString& aTpEvento,
                      const QString& aNProt, const QString& aProcEvento);
    // procEventoNFe texts of a key, in the order they were registered.
    QList<QString> Eventos(const QString& aChave);
    bool Cancelada(const QString& aChave);
    // procEventoNFe of the key's registered cancellation, if any.
    std::optional<QString> Cancelamento(const QString& aChave);

    // nProt of a voided range that is exactly this one, if any.
    std::optional<QString> InutilizacaoDaFaixa(const QString& aCnpj, const QString& aModelo, int aSerie,
                                               const QString& aAno, qint64 aInicio, qint64 aFim);
    // nProt of a voided range that overlaps this one, if any.
    std::optional<QString> InutilizacaoSobreposta(const QString& aCnpj, const QString& aModelo, int aSerie,
                                                  const QString& aAno, qint64 aInicio, qint64 aFim);
    void GravarInutilizacao(const QString& aCnpj, const QString& aModelo, int aSerie, const QString& aAno,
                            qint64 aInicio, qint64 aFim, const QString& aNProt, const QString& aXml);
    // Key of an authorized or denied NF-e of that issuer, model and series whose
    // number lies in the range, if any (whatever its year).
    std::optional<QString> NFeNaFaixa(const QString& aCUf, const QString& aCnpj, const QString& aModelo,
                                      int aSerie, qint64 aInicio, qint64 aFim);

private:
    QSqlDatabase fBase;
    QString fConexao;
};

} // namespace kardosim
