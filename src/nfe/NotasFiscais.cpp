/*
 * Keeps each NF-e as a document tree plus the texts produced from it, and runs the collection over
 * those items. GerarXML turns the tree into XMLOriginal through the writer. Assinar regenerates,
 * signs through the hook or the security layer, stores the result as both XMLAssinado and
 * XMLOriginal, and copies the signature fields back into the tree. Validar and VerificarAssinatura
 * work on the signed text when there is one, so signing normally comes first. Every item holds
 * references to the collection's settings, security layer, hook and report component, so the
 * collection must outlive its items.
 */
#include "nfe/NotasFiscais.h"

#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "nfe/Arquivos/ArquivosNFe.h"
#include "nfe/Certificado/DFeSSL.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/Danfe/MotorNFeDANFEClass.h"
#include "nfe/Regras/ValidarRegras.h"
#include "nfe/Schema/SchemaNFe.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringConverter>

namespace {

// Drops a leading "<?xml ... ?>" (and the blanks around it).
QString doSemDeclaracaoXml(const QString& aXml) {
    // Trimming only decides whether a declaration is present; without one the input comes back
    // untrimmed. For example, "  <?xml version=\"1.0\"?>\n<NFe/>" becomes "<NFe/>".
    const QString texto = aXml.trimmed();
    if (!texto.startsWith(QLatin1String("<?xml"))) {
        return aXml;
    }
    // A declaration that never closes with "?>" leaves the text unchanged.
    const qsizetype fim = texto.indexOf(QLatin1String("?>"));
    if (fim < 0) {
        return aXml;
    }
    return texto.mid(fim + 2).trimmed();
}

// A key is required; "123" gives "123-nfe.xml". An empty key throws, so a default name cannot be
// built before the key exists.
QString doNomePadrao(const QString& aNumID) {
    if (aNumID.isEmpty()) {
        throw EKardoException(QStringLiteral("ID Inválido. Impossível Salvar XML"));
    }
    return aNumID + QStringLiteral("-nfe.xml");
}

const QString kNamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Text of the first element <aTag>…</aTag> (no attributes expected); empty when absent.
QString doTextoElemento(const QString& aXml, QLatin1StringView aTag) {
    // Only a bare "<tag>" matches, so an element that carries attributes is reported as absent.
    // The closing tag is searched from the opening one onward.
    const QString abre = QLatin1Char('<') + aTag + QLatin1Char('>');
    const qsizetype inicio = aXml.indexOf(abre);
    if (inicio < 0) {
        return {};
    }
    const qsizetype fim = aXml.indexOf(QStringLiteral("</") + aTag + QLatin1Char('>'), inicio);
    if (fim < 0) {
        return {};
    }
    return aXml.mid(inicio + abre.size(), fim - inicio - abre.size());
}

// The Algorithm attribute of the first element opened by aInicio ("<SignatureMethod").
QString doAlgoritmo(const QString& aXml, QLatin1StringView aInicio) {
    const qsizetype elemento = aXml.indexOf(aInicio);
    if (elemento < 0) {
        return {};
    }
    const QLatin1StringView atributo("Algorithm=\"");
    // The attribute counts only when it starts before the element's first '>'; this keeps an
    // Algorithm attribute of a later element from being taken.
    const qsizetype fimElemento = aXml.indexOf(QLatin1Char('>'), elemento);
    const qsizetype inicio = aXml.indexOf(atributo, elemento);
    if (inicio < 0 || inicio > fimElemento) {
        return {};
    }
    const qsizetype valor = inicio + atributo.size();
    return aXml.mid(valor, aXml.indexOf(QLatin1Char('"'), valor) - valor);
}

// The NFe element of a document (also inside nfeProc), carrying the NF-e
// namespace declaration; empty when there is none.
QString doExtrairNFe(const QString& aXml) {
    qsizetype inicio = -1;
    // A match needs '>' or a blank right after "<NFe", so longer tag names that begin with "NFe"
    // are skipped. The search then moves past the four matched characters.
    for (qsizetype de = 0; (de = aXml.indexOf(QLatin1String("<NFe"), de)) >= 0; de += 4) {
        const QChar seguinte = de + 4 < aXml.size() ? aXml.at(de + 4) : QChar();
        if (seguinte == QLatin1Char('>') || seguinte.isSpace()) {
            inicio = de;
            break;
        }
    }
    if (inicio < 0) {
        return {};
    }
    const QLatin1StringView fecha("</NFe>");
    const qsizetype fim = aXml.indexOf(fecha, inicio);
    if (fim < 0) {
        return {};
    }
    QString nfe = aXml.mid(inicio, fim + fecha.size() - inicio);
    const qsizetype fimAbertura = nfe.indexOf(QLatin1Char('>'));
    // Only the opening tag is checked for xmlns. When the NFe sits inside nfeProc, its namespace
    // comes from the outer element, so the cut-out fragment would lack it without this. The
    // declaration is inserted at position 4, right after "<NFe".
    if (!nfe.left(fimAbertura).contains(QLatin1String("xmlns="))) {
        nfe.insert(4, QStringLiteral(" xmlns=\"%1\"").arg(kNamespaceNFe));
    }
    return nfe;
}

} // namespace

QString doTextoDoArquivoXml(const QByteArray& aBytes) {
    if (const auto codificacao = QStringConverter::encodingForData(aBytes)) {
        QStringDecoder decodificador(*codificacao, QStringConverter::Flag::Default);
        return decodificador.decode(aBytes);
    }
    return QString::fromUtf8(aBytes);
}

// ---------------------------------------------------------------- NotaFiscal
NotaFiscal::NotaFiscal(const TConfiguracoesNFe& aConf, TSorteioCodigo aSorteio, TDFeSSL* aSSL,
                       const TAntesDeAssinar* aAntesDeAssinar, const TNotasFiscais* aColecao)
    : fConf(aConf), fSSL(aSSL), fAntesDeAssinar(aAntesDeAssinar), fColecao(aColecao), fWriter(NFe),
      fReader(NFe) {
    // The writer and reader were bound to NFe in the initializer list; this works because NFe is
    // declared before them.
    fWriter.SorteioCodigo = std::move(aSorteio);
}

void NotaFiscal::setXMLOriginal(const QString& aXml) {
    fXMLOriginal = doSemDeclaracaoXml(aXml);
}

QString NotaFiscal::NumID() const {
    return doCaracteresChave(NFe.infNFe.ID);
}

bool NotaFiscal::Confirmada() const {
    return cStat() == 100 || cStat() == 150;
}

bool NotaFiscal::Denegada() const {
    const int c = cStat();
    return c == 110 || c == 301 || c == 302 || c == 303;
}

bool NotaFiscal::Processada() const {
    return Confirmada() || Denegada();
}

bool NotaFiscal::Cancelada() const {
    const int c = cStat();
    return c == 101 || c == 135 || c == 151 || c == 155;
}

QString NotaFiscal::GerarXML() {
    // The writer may rewrite infNFe.ID, so the old key is captured first to detect a change.
    const QString idAnterior = NFe.infNFe.ID;
    doCopiarConfiguracoes(fConf, fWriter.Opcoes);
    if (fSSL) {
        // The digest set here overrides the one just copied from the settings, so the order of
        // these steps matters.
        fWriter.Opcoes.DigestAssinatura = fSSL->SSLDgst();
    }
    setXMLOriginal(fWriter.GerarXml());
    // The alerts are kept because Validar appends them to its error text.
    fAlertas = fWriter.ListaDeAlertas().join(QLatin1Char('\n'));
    // A file already named after the old key follows the new one, in the same folder.
    if (!fNomeArq.isEmpty() && NFe.infNFe.ID != idAnterior && !NumID().isEmpty()) {
        fNomeArq = QFileInfo(fNomeArq).path() + QLatin1Char('/') + doNomePadrao(NumID());
    }
    return fXMLOriginal;
}

QString NotaFiscal::CalcularNomeArquivoCompleto(const QString& aNomeArquivo, const QString& aPasta) const {
    const QString nome = aNomeArquivo.trimmed();
    // The default name is built only when no name is given. Its key check therefore throws only in
    // that case.
    const QString nomePadrao = nome.isEmpty() ? doNomePadrao(NumID()) : QString();
    const bool nomeComPasta = nome.contains(QLatin1Char('/')) || nome.contains(QDir::separator());
    QString pastaPadrao;
    // The default folder is used only when neither a folder nor a path inside the name is given.
    // It is derived from the settings, the issuer's CNPJ/CPF and IE, the model, the emission date
    // and today's date.
    if (aPasta.trimmed().isEmpty() && !nomeComPasta) {
        pastaPadrao = doPastaArquivosNFe(fConf, NFe.Emit.CNPJCPF, NFe.Emit.IE, NFe.Ide.modelo, NFe.Ide.dEmi,
                                         TContextoAplicacao::Agora().date());
    }
    return doCalcularNomeArquivoCompleto(nome, aPasta.trimmed(), nomePadrao, pastaPadrao);
}

bool NotaFiscal::GravarXML(const QString& aNomeArquivo, const QString& aPasta) {
    if (fXMLOriginal.isEmpty()) {
        GerarXML();
    }
    fNomeArq = CalcularNomeArquivoCompleto(aNomeArquivo, aPasta);
    // Failure can only show up as a throw; otherwise the result is always true.
    doGravarArquivoXml(fNomeArq, fXMLOriginal);
    return true;
}

void NotaFiscal::GravarStream(QIODevice& aStream) {
    if (fXMLOriginal.isEmpty()) {
        GerarXML();
    }
    // Files and buffers are emptied first, so a shorter text leaves none of the old content
    // behind. Any other device is only rewound.
    if (auto* arquivo = qobject_cast<QFileDevice*>(&aStream)) {
        arquivo->resize(0);
    } else if (auto* buffer = qobject_cast<QBuffer*>(&aStream)) {
        buffer->buffer().clear();
    }
    aStream.seek(0);
    const QByteArray conteudo = fXMLOriginal.toUtf8();
    // A short write raises an error with the device's own error text.
    if (aStream.write(conteudo) != conteudo.size()) {
        throw EKardoException(QStringLiteral("Erro ao salvar.") + QLatin1Char('\n') + aStream.errorString());
    }
}

void NotaFiscal::LerXML(const QString& aXml) {
    // The reader runs first, so a read that throws leaves XMLOriginal untouched.
    fReader.LerXml(aXml);
    setXMLOriginal(aXml);
}

// ---------------------------------------------------------------- TNotasFiscais
TNotasFiscais::TNotasFiscais(const TConfiguracoesNFe& aConf, TDFeSSL* aSSL) : fConf(aConf), fSSL(aSSL) {}

// The loop stops at the first item that throws; items before it stay signed.
void TNotasFiscais::Assinar() {
    for (auto& item : fItens) {
        item->Assinar();
    }
}

void TNotasFiscais::Validar() {
    for (auto& item : fItens) {
        item->Validar();
    }
}

// Duplicates are found by substring search. Two items failing with the same text "X" give "X\r\n"
// only once.
bool TNotasFiscais::ValidarRegrasdeNegocios(QString& aErros, const QDateTime& aAgoraSistema) {
    bool ok = true;
    aErros.clear();
    for (auto& item : fItens) {
        if (!item->ValidarRegrasdeNegocios(aAgoraSistema)) {
            ok = false;
            const QString erro = item->ErroRegrasdeNegocios();
            if (!aErros.contains(erro)) {
                aErros += erro + QStringLiteral("\r\n");
            }
        }
    }
    return ok;
}

NotaFiscal& TNotasFiscais::Add() {
    // Each item gets the address of the collection's hook member, so a hook set later is seen by
    // every existing item. The unique_ptr keeps the returned reference valid as the vector grows.
    fItens.push_back(std::make_unique<NotaFiscal>(fConf, fSorteio, fSSL, &fAntesDeAssinar, this));
    return *fItens.back();
}

namespace {

TMotorNFeDANFEClass& doComponenteDANFE(TMotorNFeDANFEClass* aDANFE) {
    if (aDANFE == nullptr) {
        throw EKardoException(QStringLiteral("Componente DANFE não associado."));
    }
    return *aDANFE;
}

} // namespace

void NotaFiscal::Imprimir() const {
    // The report component comes from the owning collection; an item created without a collection
    // always throws here.
    doComponenteDANFE(fColecao != nullptr ? fColecao->DANFE() : nullptr).ImprimirDANFE(this, nullptr);
}

QString NotaFiscal::ImprimirPDF() const {
    return doComponenteDANFE(fColecao != nullptr ? fColecao->DANFE() : nullptr)
        .ImprimirDANFEPDF(this, nullptr);
}

void NotaFiscal::ImprimirPDF(QIODevice& aStream) const {
    doComponenteDANFE(fColecao != nullptr ? fColecao->DANFE() : nullptr)
        .ImprimirDANFEPDF(this, nullptr, &aStream);
}

void TNotasFiscais::Imprimir() const {
    doComponenteDANFE(fDANFE).ImprimirDANFE(nullptr, this);
}

QStringList TNotasFiscais::ImprimirPDF() const {
    TMotorNFeDANFEClass& danfe = doComponenteDANFE(fDANFE);
    QStringList arquivos;
    for (const auto& item : fItens) {
        // One PDF is made per item, in order, and the first error stops the loop.
        arquivos << danfe.ImprimirDANFEPDF(item.get(), nullptr);
    }
    return arquivos;
}

NotaFiscal& TNotasFiscais::GetItem(int aIndice) {
    if (aIndice < 0 || aIndice >= Count()) {
        throw EKardoException(QStringLiteral("Índice de nota fiscal fora dos limites: %1").arg(aIndice));
    }
    return *fItens[static_cast<std::size_t>(aIndice)];
}

const NotaFiscal& TNotasFiscais::GetItem(int aIndice) const {
    if (aIndice < 0 || aIndice >= Count()) {
        throw EKardoException(QStringLiteral("Índice de nota fiscal fora dos limites: %1").arg(aIndice));
    }
    return *fItens[static_cast<std::size_t>(aIndice)];
}

void TNotasFiscais::Clear() {
    fItens.clear();
}

void TNotasFiscais::GerarNFe() {
    for (auto& item : fItens) {
        item->GerarXML();
    }
}

// "/tmp/a.xml" gives the name "a.xml" and the folder "/tmp". A bare "a.xml" gives the name only,
// so each item falls back to its default folder.
bool TNotasFiscais::GravarXML(const QString& aPathNomeArquivo) {
    QString pasta;
    QString nome;
    if (!aPathNomeArquivo.trimmed().isEmpty()) {
        const QFileInfo info(aPathNomeArquivo.trimmed());
        nome = info.fileName();
        if (aPathNomeArquivo.contains(QLatin1Char('/')) || aPathNomeArquivo.contains(QDir::separator())) {
            pasta = info.path();
        }
    }
    for (auto& item : fItens) {
        if (!item->GravarXML(nome, pasta)) {
            return false;
        }
    }
    return true;
}

bool TNotasFiscais::LoadFromString(const QString& aXml, bool aGerarNFe) {
    // Documents are read into a separate list first, so a throw from any read adds none of them.
    // The result is true whenever the collection holds items, including ones loaded earlier.
    std::vector<std::unique_ptr<NotaFiscal>> lidas;
    for (const QString& documento : doSepararDocumentosNFe(aXml)) {
        auto item = std::make_unique<NotaFiscal>(fConf, fSorteio, fSSL, &fAntesDeAssinar, this);
        item->LerXML(documento);
        if (aGerarNFe) {
            item->GerarXML();
        }
        lidas.push_back(std::move(item));
    }
    for (auto& item : lidas) {
        fItens.push_back(std::move(item));
    }
    return !fItens.empty();
}

bool TNotasFiscais::TentarLoadFromString(const QString& aXml, QString& aErro, bool aGerarNFe) {
    aErro.clear();
    // Only EKardoException is turned into aErro; any other exception still propagates.
    try {
        if (LoadFromString(aXml, aGerarNFe)) {
            return true;
        }
        aErro = QStringLiteral("Nenhuma NF-e encontrada no XML.");
    } catch (const EKardoException& e) {
        aErro = e.Mensagem();
    }
    return false;
}

bool TNotasFiscais::LoadFromFile(const QString& aArquivo, bool aGerarNFe) {
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EKardoException(QStringLiteral("Arquivo não encontrado ou sem permissão de leitura: %1\n%2")
                                  .arg(aArquivo, arquivo.errorString()));
    }
    // The old count marks where the new items start, so only those get this file's name.
    const std::size_t antes = fItens.size();
    const bool resultado = LoadFromString(doTextoDoArquivoXml(arquivo.readAll()), aGerarNFe);
    for (std::size_t i = antes; i < fItens.size(); ++i) {
        fItens[i]->setNomeArq(aArquivo);
    }
    return resultado;
}

bool TNotasFiscais::LoadFromStream(QIODevice& aStream, bool aGerarNFe) {
    // Reading always starts from the beginning, whatever the stream's current position.
    aStream.seek(0);
    return LoadFromString(doTextoDoArquivoXml(aStream.readAll()), aGerarNFe);
}

// ---------------------------------------------------------------- signature, schema, rules

void NotaFiscal::Assinar() {
    // The hook counts only when the pointer is set and the function is non-empty.
    const bool comGancho = fAntesDeAssinar && *fAntesDeAssinar;
    if (!comGancho && !fSSL) {
        throw EKardoException(QStringLiteral("Componente de segurança (certificado) não configurado para "
                                             "assinar a NF-e."));
    }
    if (!comGancho) {
        fSSL->ValidarCNPJCertificado(NFe.Emit.CNPJCPF);
    }
    // Generation comes first, so the signature always covers the tree as it is now.
    GerarXML();
    const QString assinado =
        comGancho ? (*fAntesDeAssinar)(fXMLOriginal)
                  : fSSL->Assinar(fXMLOriginal, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    fXMLAssinado = assinado;
    setXMLOriginal(assinado);

    // The signature as written, kept in the tree so a later generation carries it.
    const qsizetype referencia = assinado.indexOf(QLatin1String("<Reference URI=\""));
    if (referencia >= 0) {
        // 16 is the length of `<Reference URI="`; the URI runs from there to the next quote.
        const qsizetype inicio = referencia + 16;
        NFe.signature.URI = assinado.mid(inicio, assinado.indexOf(QLatin1Char('"'), inicio) - inicio);
    }
    NFe.signature.SignatureMethod = doAlgoritmo(assinado, QLatin1StringView("<SignatureMethod"));
    NFe.signature.DigestMethod = doAlgoritmo(assinado, QLatin1StringView("<DigestMethod"));
    NFe.signature.DigestValue = doTextoElemento(assinado, QLatin1StringView("DigestValue"));
    NFe.signature.SignatureValue = doTextoElemento(assinado, QLatin1StringView("SignatureValue"));
    NFe.signature.X509Certificate = doTextoElemento(assinado, QLatin1StringView("X509Certificate"));

    // The signed file is saved only when saving is on and not restricted to processed documents. A
    // computed name is then kept in NomeArq.
    if (fConf.Arquivos().Salvar() && !fConf.Arquivos().SalvarApenasNFeProcessadas()) {
        const QString caminho = fNomeArq.isEmpty() ? CalcularNomeArquivoCompleto() : fNomeArq;
        doGravarArquivoXml(caminho, fXMLAssinado);
        fNomeArq = caminho;
    }
}

const QString& NotaFiscal::doXmlParaValidar() {
    // Generation happens only when there is neither a signed nor an original text.
    if (fXMLAssinado.isEmpty() && fXMLOriginal.isEmpty()) {
        GerarXML();
    }
    return fXMLAssinado.isEmpty() ? fXMLOriginal : fXMLAssinado;
}

void NotaFiscal::Validar() {
    if (!fSSL) {
        throw EKardoException(QStringLiteral("Componente de segurança não configurado para validar a NF-e."));
    }
    // Only the NFe element is validated, so text wrapped in nfeProc still matches the NF-e schema.
    const QString nfe = doExtrairNFe(doXmlParaValidar());
    if (nfe.isEmpty()) {
        throw EKardoException(QStringLiteral("NFe não encontrada no XML"));
    }
    // The schema file is chosen by the document's infNFe version.
    const QString arquivo =
        TPastaSchemasNFe(fConf.Arquivos().PathSchemas()).doArquivo(TSchemaNFe::schNfe, NFe.infNFe.Versao);
    QString erro;
    if (fSSL->Validar(nfe, arquivo, erro)) {
        return;
    }
    fErroValidacao = QStringLiteral("Falha na validação dos dados da nota: ") + QString::number(NFe.Ide.nNF) +
                     QStringLiteral("\r\n") + fAlertas;
    fErroValidacaoCompleto = fErroValidacao + QStringLiteral("\r\n") + erro;
    // The schema validator's own message is shown only when ExibirErroSchema is set; the complete
    // text is kept either way.
    throw EKardoException(fConf.Geral().ExibirErroSchema() ? fErroValidacaoCompleto : fErroValidacao);
}

bool NotaFiscal::VerificarAssinatura() {
    if (!fSSL) {
        throw EKardoException(QStringLiteral("Componente de segurança não configurado para verificar a "
                                             "assinatura da NF-e."));
    }
    QString erro;
    if (fSSL->VerificarAssinatura(doXmlParaValidar(), QStringLiteral("infNFe"), erro)) {
        return true;
    }
    fErroValidacao = QStringLiteral("Falha na validação da assinatura da nota: ") +
                     QString::number(NFe.Ide.nNF) + QStringLiteral("\r\n") + erro;
    return false;
}

bool NotaFiscal::ValidarRegrasdeNegocios(const QDateTime& aAgoraSistema) {
    QString erros;
    // A default-constructed (invalid) QDateTime falls back to the application's current time.
    const bool ok = doValidarRegrasNFe(
        NFe, fConf, aAgoraSistema.isValid() ? aAgoraSistema : TContextoAplicacao::Agora(), erros);
    fErroRegrasdeNegocios = erros;
    return ok;
}
