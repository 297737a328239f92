#pragma once

// The engine's NF-e collection: each NotaFiscal owns its document tree, the
// writer and reader bound to it, and the texts of its last generation, signature
// and validation.

#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/Modelo/NFe.h"
#include "nfe/Xml/NFeXmlReader.h"
#include "nfe/Xml/NFeXmlWriter.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TConfiguracoesNFe;
class TDFeSSL;
class TMotorNFeDANFEClass;
class TNotasFiscais;

// Signs the text itself in place of the security layer (returns the signed
// text); when set, the certificate's CNPJ is not compared with the issuer's.
using TAntesDeAssinar = std::function<QString(const QString& aXml)>;

class NotaFiscal {
public:
    // aConf and aSSL (not owned) must outlive the item; aSorteio may be empty;
    // without aSSL the item cannot be signed or validated.
    NotaFiscal(const TConfiguracoesNFe& aConf, TSorteioCodigo aSorteio = {}, TDFeSSL* aSSL = nullptr,
               const TAntesDeAssinar* aAntesDeAssinar = nullptr, const TNotasFiscais* aColecao = nullptr);
    NotaFiscal(const NotaFiscal&) = delete;
    NotaFiscal& operator=(const NotaFiscal&) = delete;

    TNFe NFe;

    TNFeXmlWriter& Writer() { return fWriter; }
    TNFeXmlReader& Reader() { return fReader; }

    // Builds the XML from the tree (options copied from the settings first),
    // keeps it as XMLOriginal and returns it.
    QString GerarXML();
    // Generates first when there is no XML yet; writes XMLOriginal to the
    // computed file name (kept in NomeArq). Throws EKardoException on failure.
    bool GravarXML(const QString& aNomeArquivo = {}, const QString& aPasta = {});
    // Replaces the stream's content with XMLOriginal (generated first when empty).
    void GravarStream(QIODevice& aStream);
    // Reads the text into the tree and keeps it as XMLOriginal; on failure
    // (EKardoException) both stay as they were.
    void LerXML(const QString& aXml);
    QString CalcularNomeArquivoCompleto(const QString& aNomeArquivo = {}, const QString& aPasta = {}) const;

    // Checks the certificate's CNPJ root against the issuer's, generates, signs
    // (document "NFe", element "infNFe"), keeps the result in XMLAssinado and
    // XMLOriginal and reads the signature back into NFe.signature; saves the
    // signed file when the settings ask for it. Throws EKardoException.
    void Assinar();
    // Validates XMLAssinado (else XMLOriginal) against the NF-e schema of the
    // settings' schema folder; fills ErroValidacao/ErroValidacaoCompleto and
    // throws on failure.
    void Validar();
    // Checks the digest and signature of XMLAssinado (else XMLOriginal);
    // false with ErroValidacao filled on failure.
    bool VerificarAssinatura();
    // Runs the business rules with "now" taken from aAgoraSistema (the
    // computer's clock when null); keeps the text in ErroRegrasdeNegocios.
    bool ValidarRegrasdeNegocios(const QDateTime& aAgoraSistema = {});

    // The DANFE of this document through the collection's report component:
    // preview (or print, by its settings), or a PDF whose path is returned.
    // Throws EKardoException when no component is linked.
    void Imprimir() const;
    QString ImprimirPDF() const;
    // The PDF into the stream.
    void ImprimirPDF(QIODevice& aStream) const;

    QString XMLOriginal() const { return fXMLOriginal; }
    // Kept without its XML declaration.
    void setXMLOriginal(const QString& aXml);
    QString XMLAssinado() const { return fXMLAssinado; }
    void setXMLAssinado(const QString& aXml) { fXMLAssinado = aXml; }
    // The protocol (protNFe) received for the document, as received.
    QString XMLprotNFe() const { return fXMLprotNFe; }
    void setXMLprotNFe(const QString& aXml) { fXMLprotNFe = aXml; }
    QString NomeArq() const { return fNomeArq; }
    void setNomeArq(const QString& aNome) { fNomeArq = aNome; }
    QString Alertas() const { return fAlertas; }
    QString ErroValidacao() const { return fErroValidacao; }
    void setErroValidacao(const QString& aErro) { fErroValidacao = aErro; }
    QString ErroValidacaoCompleto() const { return fErroValidacaoCompleto; }
    void setErroValidacaoCompleto(const QString& aErro) { fErroValidacaoCompleto = aErro; }
    QString ErroRegrasdeNegocios() const { return fErroRegrasdeNegocios; }
    void setErroRegrasdeNegocios(const QString& aErro) { fErroRegrasdeNegocios = aErro; }

    // The key digits of infNFe.Id.
    QString NumID() const;
    int cStat() const { return NFe.procNFe.cStat; }
    bool Confirmada() const; // authorized: 100, 150
    bool Denegada() const;   // use denied: 110, 301, 302, 303
    bool Processada() const; // authorized or denied: final, its nfeProc kept
    bool Cancelada() const;
    QString Msg() const { return NFe.procNFe.xMotivo; }

private:
    const QString& doXmlParaValidar();

    const TConfiguracoesNFe& fConf;
    TDFeSSL* fSSL = nullptr;
    const TAntesDeAssinar* fAntesDeAssinar = nullptr;
    const TNotasFiscais* fColecao = nullptr;
    TNFeXmlWriter fWriter;
    TNFeXmlReader fReader;
    QString fXMLOriginal;
    QString fXMLAssinado;
    QString fXMLprotNFe;
    QString fNomeArq;
    QString fAlertas;
    QString fErroValidacao;
    QString fErroValidacaoCompleto;
    QString fErroRegrasdeNegocios;
};

class TNotasFiscais {
public:
    explicit TNotasFiscais(const TConfiguracoesNFe& aConf, TDFeSSL* aSSL = nullptr);

    NotaFiscal& Add();
    NotaFiscal& GetItem(int aIndice);
    const NotaFiscal& GetItem(int aIndice) const;
    NotaFiscal& Items(int aIndice) { return GetItem(aIndice); }
    NotaFiscal& operator[](int aIndice) { return GetItem(aIndice); }
    void Clear();
    int Count() const { return static_cast<int>(fItens.size()); }

    void GerarNFe();
    // Each item in order; the first failure stops (EKardoException).
    void Assinar();
    void Validar();
    // False when any item fails; aErros collects each failing item's text
    // followed by a line break, a text already present not repeated.
    bool ValidarRegrasdeNegocios(QString& aErros, const QDateTime& aAgoraSistema = {});
    // Each item written with the name and folder of the argument (each item's own
    // default where a part is missing); stops at the first failure (EKardoException).
    bool GravarXML(const QString& aPathNomeArquivo = {});
    // Cuts the text into documents and reads each into a new item (regenerated
    // when aGerarNFe). Nothing is added when any document fails to read. True
    // when the collection is not empty afterwards.
    bool LoadFromString(const QString& aXml, bool aGerarNFe = false);
    // The same without raising, for the program's loaders: false, with the reason in
    // aErro, when the text is not a readable NF-e (the collection is left as it was).
    bool TentarLoadFromString(const QString& aXml, QString& aErro, bool aGerarNFe = false);
    bool LoadFromFile(const QString& aArquivo, bool aGerarNFe = false);
    bool LoadFromStream(QIODevice& aStream, bool aGerarNFe = false);

    // The report component that prints the documents (not owned; may be null).
    TMotorNFeDANFEClass* DANFE() const { return fDANFE; }
    void setDANFE(TMotorNFeDANFEClass* aDANFE) { fDANFE = aDANFE; }
    // The DANFE of every document (preview or print), or their PDFs (paths returned).
    void Imprimir() const;
    QStringList ImprimirPDF() const;

    // Source of the random numeric code of new items' keys (tests).
    void setSorteioCodigo(TSorteioCodigo aSorteio) { fSorteio = std::move(aSorteio); }
    // Hook run in place of the signer for items added from now on.
    void setAntesDeAssinar(TAntesDeAssinar aAntesDeAssinar) { fAntesDeAssinar = std::move(aAntesDeAssinar); }

private:
    const TConfiguracoesNFe& fConf;
    TDFeSSL* fSSL = nullptr;
    TAntesDeAssinar fAntesDeAssinar;
    TSorteioCodigo fSorteio;
    TMotorNFeDANFEClass* fDANFE = nullptr;
    std::vector<std::unique_ptr<NotaFiscal>> fItens;
};

// Text of an XML file's bytes: a byte-order mark picks the encoding, otherwise UTF-8.
QString doTextoDoArquivoXml(const QByteArray& aBytes);
