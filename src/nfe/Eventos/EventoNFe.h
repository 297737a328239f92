#pragma once

// The NF-e events (cancellation, correction letter and the others of the layout):
// the lot the engine sends (envEvento), the answer it reads (retEnvEvento) and the
// processed event it keeps (procEventoNFe).

#include "nfe/Modelo/NFe.h"
#include "nfe/TiposMotor.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TConfiguracoesNFe;

enum class TMotorTipoEvento {
    teCCe,                       // 110110
    teCancelamento,              // 110111
    teCancSubst,                 // 110112
    teEPECNFe,                   // 110140
    teManifDestConfirmacao,      // 210200
    teManifDestCiencia,          // 210210
    teManifDestDesconhecimento,  // 210220
    teManifDestOperNaoRealizada, // 210240
};

QString doTpEventoParaCodigo(TMotorTipoEvento aTipo); // "110111"
std::optional<TMotorTipoEvento> doTpEventoDeCodigo(const QString& aCodigo);
// The layout's descEvento of the type ("Cancelamento", "Carta de Correcao", ...).
QString doDescEvento(TMotorTipoEvento aTipo);
// Name of the sub-folder of the event files of that type ("Cancelamento", "CCe").
QString doSubpastaEvento(TMotorTipoEvento aTipo);

// The condition of use of a correction letter: always this text.
inline const QString kCondUsoCCe = QStringLiteral(
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro "
    "de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde "
    "que o erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: "
    "base de calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a "
    "correcao de dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de "
    "emissao ou de saida.");

constexpr int kMaximoEventosLote = 20;

struct TDetEvento {
    QString descEvento; // derived from the type when written
    QString xCorrecao;  // CC-e
    QString xCondUso;   // CC-e: empty is written as kCondUsoCCe
    QString nProt;      // cancellation
    QString xJust;      // cancellation, operation not performed
    // Cancellation by substitution.
    int cOrgaoAutor = 0;
    int tpAutor = 0;
    QString verAplic;
    QString chNFeRef;
};

struct TInfEvento {
    QString ID;     // computed when the lot is written
    int cOrgao = 0; // 0: the key's state
    TMotorTipoAmbiente tpAmbiente = TMotorTipoAmbiente::taHomologacao;
    QString CNPJ; // author's CNPJ or CPF; empty: the issuer's, from the key
    QString Chave;
    QDateTime DataEvento; // invalid: now
    TMotorTipoEvento TpEvento = TMotorTipoEvento::teCancelamento;
    int nSeqEvento = 1;
    QString VersaoEvento = QStringLiteral("1.00");
    TDetEvento DetEvento;

    QString TipoEvento() const { return doTpEventoParaCodigo(TpEvento); }
};

struct TRetInfEvento {
    QString Id;
    int tpAmb = 0;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chNFe;
    QString tpEvento;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString CPFDest;
    QString emailDest;
    QDateTime dhRegEvento;
    QString nProt;
    QString NomeArquivo;  // the saved procEventoNFe
    QString XML;          // the procEventoNFe text (UTF-8 declaration in front)
    QString XMLRetEvento; // the answer's retEvento element as received
};

struct TInfEventoCollectionItem {
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
};

// Events of cStat 135, 136 and 155 are registered.
bool IsCStatEventoRegistrado(int acStat);

class TEventoNFe {
public:
    qint64 idLote = 0;
    QString Versao = QStringLiteral("1.00");
    QList<TInfEventoCollectionItem> Evento;

    TInfEventoCollectionItem& Add();
    void Clear();

    // Writes the envEvento of the lot (one evento per item, unsigned) as one line,
    // computes the Ids into the items and fills the alerts. aAgora stands for an
    // event without date.
    QString GerarXML(const TConfiguracoesNFe& aConf, const QDateTime& aAgora);
    const QString& XmlEnvio() const { return fXmlEnvio; }
    const QStringList& Alertas() const { return fAlertas; }

    // Reads a stored procEventoNFe, an envEvento or a lone evento back into the
    // items (replacing them). Raises EKardoException for a text that is not one.
    void LerXMLFromString(const QString& aXml);

private:
    QString fXmlEnvio;
    QStringList fAlertas;
};

// The answer of the event service (retEnvEvento).
struct TRetEventoNFe {
    QString versao;
    QString idLote;
    int tpAmb = 0;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QList<TRetInfEvento> retEvento;
};

TRetEventoNFe doLerRetEnvEvento(const QString& aXml);
