#pragma once

// The field-emission machinery of the NF-e writer: one rule for every leaf
// (kind, layout id, tag, lengths, occurrence, value, description, clean flag)
// writing straight into a UTF-8 buffer, with the alert list. Internal to the
// writer.

#include "nfe/Modelo/DecimalNFe.h"
#include "nfe/TiposMotor.h"
#include "nfe/Xml/FormatoNFe.h"
#include "nfe/Xml/NFeXmlWriter.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <string>

namespace escritornfe {

// Occurrence of a leaf: required, optional, never written.
constexpr int kObrigatorio = 1;
constexpr int kOpcional = 0;
constexpr int kNunca = -1;

// A decimal that counts as given: above (or below) zero, or read from a document.
inline bool Tem(const TDecimalNFe& aValor) {
    return aValor.valor != 0 || aValor.casasLidas >= 0;
}

class TEscritorXml {
public:
    TEscritorXml(const TNFeXmlWriterOptions& aOpcoes, QStringList& aAlertas);

    void Reservar(std::size_t aBytes) { fBuffer.reserve(aBytes); }
    // The document so far, as UTF-8.
    std::string& Buffer() { return fBuffer; }

    // Groups. A start tag may carry attributes written with Atributo() before
    // FecharInicio(); Abrir() is the plain form.
    void Abrir(const char* aTag);
    void IniciarAbertura(const char* aTag);
    void Atributo(const char* aNome, const QString& aValor);
    void Atributo(const char* aNome, const char* aValor);
    void FecharInicio();
    void Fechar();
    // Text already in XML form (constant blocks).
    void Bruto(const char* aTexto) { fBuffer.append(aTexto); }
    void Escapado(const QString& aTexto, bool aAtributo) { doEscrever(aTexto, aAtributo); }

    // Leaves (the AddNode rule).
    void Texto(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr, const QString& aValor,
               const char* aDescricao, bool aLimpar = true);
    // tcStrOrig: the text as given, untrimmed and uncleaned.
    void TextoOriginal(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr,
                       const QString& aValor, const char* aDescricao);
    // tcNumStr: trimmed and left-padded with '0' to the minimum.
    void NumeroTexto(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr, const QString& aValor,
                     const char* aDescricao);
    // tcEsp: digits expected.
    void Especial(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr, const QString& aValor,
                  const char* aDescricao);
    void Inteiro(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr, qint64 aValor,
                 const char* aDescricao);
    // A layout code (already valid ASCII text).
    void Codigo(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr, const char* aCodigo,
                const char* aDescricao);
    void Decimal(TMotorTipoCampo aTipo, const char* aId, const char* aTag, int aMin, int aMax, int aOcorr,
                 const TDecimalNFe& aValor, const char* aDescricao);
    // tcDat (YYYY-MM-DD), tcDatCFe (YYYYMMDD), tcDatVcto (DD/MM/YYYY).
    void Data(TMotorTipoCampo aTipo, const char* aId, const char* aTag, int aOcorr, const QDate& aValor,
              const char* aDescricao);
    // tcDatHor, tcHor, tcHorCFe (no offset).
    void Hora(TMotorTipoCampo aTipo, const char* aId, const char* aTag, int aOcorr, const QDateTime& aValor,
              const char* aDescricao);
    void Booleano(const char* aId, const char* aTag, int aOcorr, bool aValor, const char* aDescricao);

    // One alert line (skipped when the message is empty).
    void Alerta(const char* aId, const char* aTag, const char* aDescricao, const QString& aMensagem,
                const QString& aValor = {});

private:
    void doQuebra();
    void doEscrever(const QString& aTexto, bool aAtributo);
    void doEscreverAscii(const char* aTexto, qsizetype aTamanho);
    // The value as given, for alert lines only (built when an alert needs it).
    struct TBruto {
        const QString* texto = nullptr;
        const char* ascii = nullptr;
        qsizetype tamanho = 0;
        QString Texto() const { return texto ? *texto : QString::fromLatin1(ascii, tamanho); }
    };
    // Lengths checked, alerts raised, element written (or not) by the occurrence rules.
    void doNo(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr, bool aVazio,
              qsizetype aTamanho, const QString* aTexto, const char* aAscii, qsizetype aTamanhoAscii,
              const TBruto& aBruto, const char* aDescricao);
    QString doLimpar(const QString& aTexto) const;
    QString doNivel() const;

    const TNFeXmlWriterOptions& fOpcoes;
    QStringList& fAlertas;
    QString fFormato;
    std::string fBuffer;
    std::array<const char*, 16> fPilha{};
    int fNivel = 0;
};

} // namespace escritornfe
