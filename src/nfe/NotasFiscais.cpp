#include "NotasFiscais.h"

#include "Arquivos/ArquivosNFe.h"
#include "Configuracao/ConfiguracoesNFe.h"
#include "ContextoAplicacao.h"
#include "Erro.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringConverter>

namespace {

// Drops a leading "<?xml ... ?>" (and the blanks around it).
QString doSemDeclaracaoXml(const QString& aXml) {
    const QString texto = aXml.trimmed();
    if (!texto.startsWith(QLatin1String("<?xml"))) {
        return aXml;
    }
    const qsizetype fim = texto.indexOf(QLatin1String("?>"));
    if (fim < 0) {
        return aXml;
    }
    return texto.mid(fim + 2).trimmed();
}

QString doNomePadrao(const QString& aNumID) {
    if (aNumID.isEmpty()) {
        throw EKardoException(QStringLiteral("ID Inválido. Impossível Salvar XML"));
    }
    return aNumID + QStringLiteral("-nfe.xml");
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
NotaFiscal::NotaFiscal(const TConfiguracoesNFe& aConf, TSorteioCodigo aSorteio)
    : fConf(aConf), fWriter(NFe), fReader(NFe) {
    fWriter.SorteioCodigo = std::move(aSorteio);
}

void NotaFiscal::setXMLOriginal(const QString& aXml) {
    fXMLOriginal = doSemDeclaracaoXml(aXml);
}

QString NotaFiscal::NumID() const {
    QString digitos;
    for (const QChar c : NFe.infNFe.ID) {
        if (c.isDigit()) {
            digitos.append(c);
        }
    }
    return digitos;
}

bool NotaFiscal::Confirmada() const {
    return cStat() == 100 || cStat() == 150;
}

bool NotaFiscal::Processada() const {
    return Confirmada();
}

bool NotaFiscal::Cancelada() const {
    const int c = cStat();
    return c == 101 || c == 135 || c == 151 || c == 155;
}

QString NotaFiscal::GerarXML() {
    const QString idAnterior = NFe.infNFe.ID;
    doCopiarConfiguracoes(fConf, fWriter.Opcoes);
    setXMLOriginal(fWriter.GerarXml());
    fAlertas = fWriter.ListaDeAlertas().join(QLatin1Char('\n'));
    // A file already named after the old key follows the new one, in the same folder.
    if (!fNomeArq.isEmpty() && NFe.infNFe.ID != idAnterior && !NumID().isEmpty()) {
        fNomeArq = QFileInfo(fNomeArq).path() + QLatin1Char('/') + doNomePadrao(NumID());
    }
    return fXMLOriginal;
}

QString NotaFiscal::CalcularNomeArquivoCompleto(const QString& aNomeArquivo, const QString& aPasta) const {
    const QString nome = aNomeArquivo.trimmed();
    const QString nomePadrao = nome.isEmpty() ? doNomePadrao(NumID()) : QString();
    const bool nomeComPasta = nome.contains(QLatin1Char('/')) || nome.contains(QDir::separator());
    QString pastaPadrao;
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
    doGravarArquivoXml(fNomeArq, fXMLOriginal);
    return true;
}

void NotaFiscal::GravarStream(QIODevice& aStream) {
    if (fXMLOriginal.isEmpty()) {
        GerarXML();
    }
    if (auto* arquivo = qobject_cast<QFileDevice*>(&aStream)) {
        arquivo->resize(0);
    } else if (auto* buffer = qobject_cast<QBuffer*>(&aStream)) {
        buffer->buffer().clear();
    }
    aStream.seek(0);
    const QByteArray conteudo = fXMLOriginal.toUtf8();
    if (aStream.write(conteudo) != conteudo.size()) {
        throw EKardoException(QStringLiteral("Erro ao salvar.") + QLatin1Char('\n') + aStream.errorString());
    }
}

void NotaFiscal::LerXML(const QString& aXml) {
    fReader.LerXml(aXml);
    setXMLOriginal(aXml);
}

// ---------------------------------------------------------------- TNotasFiscais
TNotasFiscais::TNotasFiscais(const TConfiguracoesNFe& aConf) : fConf(aConf) {}

NotaFiscal& TNotasFiscais::Add() {
    fItens.push_back(std::make_unique<NotaFiscal>(fConf, fSorteio));
    return *fItens.back();
}

NotaFiscal& TNotasFiscais::GetItem(int aIndice) {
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
    std::vector<std::unique_ptr<NotaFiscal>> lidas;
    for (const QString& documento : doSepararDocumentosNFe(aXml)) {
        auto item = std::make_unique<NotaFiscal>(fConf, fSorteio);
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

bool TNotasFiscais::LoadFromFile(const QString& aArquivo, bool aGerarNFe) {
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EKardoException(QStringLiteral("Arquivo não encontrado ou sem permissão de leitura: %1\n%2")
                                  .arg(aArquivo, arquivo.errorString()));
    }
    const std::size_t antes = fItens.size();
    const bool resultado = LoadFromString(doTextoDoArquivoXml(arquivo.readAll()), aGerarNFe);
    for (std::size_t i = antes; i < fItens.size(); ++i) {
        fItens[i]->setNomeArq(aArquivo);
    }
    return resultado;
}

bool TNotasFiscais::LoadFromStream(QIODevice& aStream, bool aGerarNFe) {
    aStream.seek(0);
    return LoadFromString(doTextoDoArquivoXml(aStream.readAll()), aGerarNFe);
}
