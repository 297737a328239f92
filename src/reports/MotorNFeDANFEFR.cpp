/*
 * Prints and exports the NF-e printouts (DANFE, event and voiding) from report templates. Each
 * public method first loads the template through doModelo, which keeps one TRelatorio per setting
 * value and reloads a file template when its modification time changes. It then fills the shared
 * datasets fDados and lays them out into fPreparado. The prepared report goes either to the
 * installed presenter or to a PDF, written to a stream or to a file named by doNomePDF. fDados and
 * fPreparado are overwritten by every preparation, so PreparedReport and Dados only reflect the
 * last call.
 */
#include "reports/MotorNFeDANFEFR.h"

#include "core/Erro.h"
#include "nfe/Eventos/EventoNFe.h"
#include "nfe/Eventos/InutilizacaoNFe.h"
#include "nfe/NotasFiscais.h"
#include "reports/DadosDANFE.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Messages for one template kind. doMensagens indexes kMensagens by the TTipoModelo value cast to
// int (DANFE 0, Evento 1, Inutilizacao 2), so the array must keep that order.
struct TMensagensModelo {
    QString NaoAssinalado;
    QString Invalido; // %1: the path
};

const TMensagensModelo& doMensagens(int aTipo) {
    static const TMensagensModelo kMensagens[] = {
        {QStringLiteral("Caminho do arquivo de impressão do DANFE não assinalado."),
         QStringLiteral("Caminho do arquivo de impressão do DANFE \"%1\" inválido.")},
        {QStringLiteral("Caminho do arquivo de impressão do EVENTO não assinalado."),
         QStringLiteral("Caminho do arquivo de impressão do EVENTO \"%1\" inválido.")},
        {QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado."),
         QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO \"%1\" inválido.")},
    };
    return kMensagens[aTipo];
}

const QString kTituloNFe = QStringLiteral("Nota Fiscal Eletrônica");
const QString kTituloEventos = QStringLiteral("Eventos Nota Fiscal Eletrônica");
const QString kTituloInutilizacao = QStringLiteral("Inutilização de Numeração da Nota Fiscal Eletrônica");

// The Id without its letter prefix ("NFe", "ID"): the key's (or the event's) characters.
QString doCaracteresId(const QString& aId) {
    // Drops leading non-digits one at a time, so "NFe123" gives "123". An Id with no digits gives
    // an empty string, and the PDF name is then only the suffix.
    QString id = aId.trimmed();
    while (!id.isEmpty() && !id.front().isDigit()) {
        id.remove(0, 1);
    }
    return id;
}

const TInfEventoCollectionItem& doEventoEscolhido(const TEventoNFe& aEventos, int aIndice) {
    // aIndice counts from 1, so 2 returns Evento[1]. Zero, a negative index, one past the count or
    // an empty list all throw.
    if (aEventos.Evento.isEmpty() || aIndice < 1 || aIndice > aEventos.Evento.size()) {
        throw EKardoException(QStringLiteral("Evento não foi assinalado."));
    }
    return aEventos.Evento[aIndice - 1];
}

QString doIdEvento(const TInfEventoCollectionItem& aEvento) {
    // An event with no ID gets one built from "ID", the event type, the key and the sequence
    // padded to two digits, so nSeqEvento 1 adds "01".
    if (!aEvento.InfEvento.ID.isEmpty()) {
        return aEvento.InfEvento.ID;
    }
    return QStringLiteral("ID") + aEvento.InfEvento.TipoEvento() + aEvento.InfEvento.Chave +
           QStringLiteral("%1").arg(aEvento.InfEvento.nSeqEvento, 2, 10, QLatin1Char('0'));
}

void doConferirInutilizacao(const TinutNFe* aInutilizacao) {
    // Only a null pointer, or a voiding with no answer Id, no protocol number and no CNPJ, counts
    // as unassigned. Any one of the three is enough to go on.
    if (aInutilizacao == nullptr ||
        (aInutilizacao->RetInutNFe.Id.isEmpty() && aInutilizacao->RetInutNFe.nProt.isEmpty() &&
         aInutilizacao->CNPJ.isEmpty())) {
        throw EKardoException(QStringLiteral("INUTILIZAÇÃO não foi assinalada."));
    }
}

QString doIdInutilizacao(const TinutNFe& aInutilizacao) {
    // The request's Id names the range; the answer's only when the request is not known.
    return !aInutilizacao.CNPJ.isEmpty() || aInutilizacao.RetInutNFe.Id.isEmpty()
               ? aInutilizacao.IDInutilizacao()
               : aInutilizacao.RetInutNFe.Id;
}

} // namespace

TMotorNFeDANFEFR::TMotorNFeDANFEFR() {
    // The datasets are created once, here. Every later preparation refills these same datasets.
    doCriarConjuntosDANFE(fDados);
}

TMotorNFeDANFEFR::~TMotorNFeDANFEFR() = default;

const TRelatorio& TMotorNFeDANFEFR::doModelo(TTipoModelo aTipo) {
    const int tipo = static_cast<int>(aTipo);
    const QString valor = (aTipo == TTipoModelo::DANFE    ? FastFile
                           : aTipo == TTipoModelo::Evento ? FastFileEvento
                                                          : FastFileInutilizacao)
                              .trimmed();
    if (valor.isEmpty()) {
        throw EKardoException(doMensagens(tipo).NaoAssinalado);
    }
    // A value ending in the template extension is a path and must name an existing file. Any other
    // value is the template text itself and keeps a null modification time.
    const bool arquivo = valor.endsWith(kExtensaoModeloRelatorio, Qt::CaseInsensitive);
    QDateTime alteracao;
    if (arquivo) {
        const QFileInfo info(valor);
        if (!info.isFile()) {
            throw EKardoException(doMensagens(tipo).Invalido.arg(valor));
        }
        alteracao = info.lastModified();
    }
    // operator[] inserts an empty entry for a new value, so the first use always loads. A file
    // reloads whenever lastModified differs, while a text template never reloads because both
    // times stay null. If loading throws, the entry is left unchanged, so the next call tries
    // again.
    auto& cache = fModelos[valor];
    if (!cache.Relatorio || cache.Alteracao != alteracao) {
        auto relatorio = std::make_unique<TRelatorio>();
        if (arquivo) {
            relatorio->CarregarModeloArquivo(valor);
        } else {
            relatorio->CarregarModeloTexto(valor);
        }
        cache.Relatorio = std::move(relatorio);
        cache.Alteracao = alteracao;
    }
    // Margins of the settings replace the template's when above zero.
    auto margem = [](double aValor) { return aValor > 0 ? aValor : -1.0; };
    // The margins are applied on every call, cached reports included, so changed settings take
    // effect without reloading the template.
    cache.Relatorio->DefinirMargens(margem(MargemSuperior), margem(MargemInferior), margem(MargemEsquerda),
                                    margem(MargemDireita));
    return *cache.Relatorio;
}

const TRelatorioPreparado& TMotorNFeDANFEFR::doPreparar(TTipoModelo aTipo) {
    const TRelatorio& modelo = doModelo(aTipo);
    // Replaces the previous prepared report. A reference taken earlier from PreparedReport now
    // sees this one.
    fPreparado = modelo.Preparar(fDados);
    return fPreparado;
}

const TRelatorioPreparado& TMotorNFeDANFEFR::PrepararDANFE(const NotaFiscal& aNFe) {
    // The template first: its messages come before anything about the document.
    doModelo(TTipoModelo::DANFE);
    doPreencherDadosNFe(fDados, aNFe, *this);
    return doPreparar(TTipoModelo::DANFE);
}

const TRelatorioPreparado& TMotorNFeDANFEFR::PrepararEVENTO(const TEventoNFe& aEventos,
                                                            const NotaFiscal* aNFe) {
    doModelo(TTipoModelo::Evento);
    // The event is checked after the template, so a template error is reported first.
    const TInfEventoCollectionItem& evento = doEventoEscolhido(aEventos, IndexImpressaoEventosIndividual);
    doPreencherDadosEvento(fDados, evento, aNFe, *this);
    return doPreparar(TTipoModelo::Evento);
}

const TRelatorioPreparado& TMotorNFeDANFEFR::PrepararINUTILIZACAO(const TinutNFe* aInutilizacao) {
    doModelo(TTipoModelo::Inutilizacao);
    // Must come before the dereference on the next line, which relies on a non-null pointer.
    doConferirInutilizacao(aInutilizacao);
    doPreencherDadosInutilizacao(fDados, *aInutilizacao, *this);
    return doPreparar(TTipoModelo::Inutilizacao);
}

void TMotorNFeDANFEFR::doApresentar(const QString& aTitulo) const {
    // Showing needs a presenter installed through setApresentar. Without one this throws, after
    // the report has already been prepared.
    if (!fApresentar) {
        throw EKardoException(
            QStringLiteral("Não há visualização nem impressora disponível para mostrar o documento."));
    }
    TApresentacaoRelatorio apresentacao;
    apresentacao.Titulo = aTitulo;
    apresentacao.Visualizar = MostraPreview;
    apresentacao.MostraSetup = MostraSetup;
    // Zero or a negative copy count becomes 1.
    apresentacao.NumCopias = NumCopias > 0 ? NumCopias : 1;
    apresentacao.Impressora = Impressora.trimmed();
    fApresentar(fPreparado, apresentacao);
}

QString TMotorNFeDANFEFR::doNomePDF(const QString& aId, const QString& aSufixo) const {
    // An empty PathPDF falls back to the application folder. NomeDocumento wins when set and is
    // kept as is when absolute. For example, Id "NFe123" with suffix "-nfe.pdf" gives
    // "<pasta>/123-nfe.pdf".
    QString pasta = PathPDF.trimmed();
    if (pasta.isEmpty()) {
        pasta = QCoreApplication::applicationDirPath();
    }
    const QString nome = NomeDocumento.trimmed();
    if (!nome.isEmpty()) {
        return QFileInfo(nome).isAbsolute() ? nome : QDir(pasta).filePath(nome);
    }
    return QDir(pasta).filePath(doCaracteresId(aId) + aSufixo);
}

QString TMotorNFeDANFEFR::doExportar(const TMetadadosPdf& aMetadados, const QString& aArquivo,
                                     QIODevice* aStream) const {
    // With a stream, the PDF goes there and the return value is empty. Otherwise it is written to
    // aArquivo and that path is returned.
    if (aStream != nullptr) {
        fPreparado.ExportarPDF(aMetadados, *aStream);
        return {};
    }
    fPreparado.ExportarPDF(aMetadados, aArquivo);
    return aArquivo;
}

namespace {

TMetadadosPdf doMetadados(const QString& aTitulo, const QString& aSistema) {
    TMetadadosPdf metadados;
    metadados.Titulo = aTitulo;
    metadados.Assunto = aTitulo;
    metadados.PalavrasChave = aTitulo;
    metadados.Autor = aSistema;
    return metadados;
}

const NotaFiscal& doNotaUnica(const NotaFiscal* aNFe, const TNotasFiscais* aNotas) {
    // An explicit note wins over the collection. Otherwise the collection's first note is used,
    // and a null or empty collection throws.
    if (aNFe != nullptr) {
        return *aNFe;
    }
    if (aNotas == nullptr || aNotas->Count() == 0) {
        throw EKardoException(QStringLiteral("Propriedade MotorNFe não assinalada."));
    }
    return aNotas->GetItem(0);
}

} // namespace

void TMotorNFeDANFEFR::ImprimirDANFE(const NotaFiscal* aNFe, const TNotasFiscais* aNotas) {
    // A single note is prepared and shown once. Otherwise every note of the collection is prepared
    // and shown in turn, with one presenter call each.
    if (aNFe != nullptr) {
        PrepararDANFE(*aNFe);
        doApresentar(kTituloNFe);
        return;
    }
    // Called only for its check: it throws for a null or empty collection, so the loop below may
    // dereference aNotas.
    doNotaUnica(aNFe, aNotas);
    for (int i = 0; i < aNotas->Count(); ++i) {
        PrepararDANFE(aNotas->GetItem(i));
        doApresentar(kTituloNFe);
    }
}

QString TMotorNFeDANFEFR::ImprimirDANFEPDF(const NotaFiscal* aNFe, const TNotasFiscais* aNotas,
                                           QIODevice* aStream) {
    // The PDF holds a single note, the explicit one or else the collection's first.
    const NotaFiscal& nota = doNotaUnica(aNFe, aNotas);
    PrepararDANFE(nota);
    return doExportar(
        doMetadados(kTituloNFe, Sistema),
        aStream != nullptr ? QString() : doNomePDF(nota.NFe.infNFe.ID, QStringLiteral("-nfe.pdf")), aStream);
}

void TMotorNFeDANFEFR::ImprimirEVENTO(const TEventoNFe& aEventos, const NotaFiscal* aNFe) {
    PrepararEVENTO(aEventos, aNFe);
    doApresentar(kTituloEventos);
}

QString TMotorNFeDANFEFR::ImprimirEVENTOPDF(const TEventoNFe& aEventos, const NotaFiscal* aNFe,
                                            QIODevice* aStream) {
    PrepararEVENTO(aEventos, aNFe);
    // Chosen again only to name the file. PrepararEVENTO has already checked the index, so this
    // call does not throw.
    const TInfEventoCollectionItem& evento = doEventoEscolhido(aEventos, IndexImpressaoEventosIndividual);
    return doExportar(
        doMetadados(kTituloEventos, Sistema),
        aStream != nullptr ? QString() : doNomePDF(doIdEvento(evento), QStringLiteral("-procEventoNFe.pdf")),
        aStream);
}

void TMotorNFeDANFEFR::ImprimirINUTILIZACAO(const TinutNFe* aInutilizacao) {
    PrepararINUTILIZACAO(aInutilizacao);
    doApresentar(kTituloInutilizacao);
}

QString TMotorNFeDANFEFR::ImprimirINUTILIZACAOPDF(const TinutNFe* aInutilizacao, QIODevice* aStream) {
    // PrepararINUTILIZACAO has already rejected a null pointer, so doIdInutilizacao may
    // dereference it below.
    PrepararINUTILIZACAO(aInutilizacao);
    return doExportar(doMetadados(kTituloInutilizacao, Sistema),
                      aStream != nullptr
                          ? QString()
                          : doNomePDF(doIdInutilizacao(*aInutilizacao), QStringLiteral("-procInutNFe.pdf")),
                      aStream);
}
