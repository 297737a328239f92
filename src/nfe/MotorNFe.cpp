/*
 * Ties together the configuration, the security layer, the loaded note collection and the web
 * services, and exposes the send, query, event and print actions on them. The constructor hands
 * the same security layer to both the collection and the configuration, then applies the program
 * defaults. Print actions pass to the associated DANFE component and throw when none is set.
 * Enviar checks the batch size, then signs, validates and sends the loaded notes. EnviarEvento
 * completes each queued event from the matching loaded note before sending the whole batch.
 */
#include "nfe/MotorNFe.h"

#include "nfe/Eventos/TextoEventos.h"
#include "nfe/WebServices/TransporteHttp.h"

TMotorNFe::TMotorNFe()
    : fNotasFiscais(fConfiguracoes, &fSSL), fWebServices(std::make_unique<TWebServices>(*this)) {
    fConfiguracoes.setCamadaSeguranca(&fSSL);
    fConfiguracoes.doAplicarPadroesPrograma();
}

TMotorNFe::~TMotorNFe() = default;

void TMotorNFe::setStatus(TStatusMotorNFe aStatus) {
    // The callback fires only on a real change, so setting the same status twice notifies once.
    if (aStatus == fStatus) {
        return;
    }
    fStatus = aStatus;
    if (fAoMudarStatus) {
        fAoMudarStatus(aStatus);
    }
}

// With no callback set, aTratado keeps whatever value the caller passed in.
void TMotorNFe::doGravarLog(const QString& aLinha, bool& aTratado) const {
    if (fAoGravarLog) {
        fAoGravarLog(aLinha, aTratado);
    }
}

namespace {

// Throwing here gives every print action the same error when no DANFE component is associated.
TMotorNFeDANFEClass& doComponenteDANFE(TMotorNFeDANFEClass* aDANFE) {
    if (aDANFE == nullptr) {
        throw EMotorNFeException(QStringLiteral("Componente DANFE não associado."));
    }
    return *aDANFE;
}

} // namespace

void TMotorNFe::ImprimirEvento() const {
    // The first loaded note, if any, is passed along with the events; otherwise null is passed.
    const NotaFiscal* nota = fNotasFiscais.Count() > 0 ? &fNotasFiscais.GetItem(0) : nullptr;
    doComponenteDANFE(DANFE()).ImprimirEVENTO(fEventoNFe, nota);
}

QString TMotorNFe::ImprimirEventoPDF() const {
    const NotaFiscal* nota = fNotasFiscais.Count() > 0 ? &fNotasFiscais.GetItem(0) : nullptr;
    return doComponenteDANFE(DANFE()).ImprimirEVENTOPDF(fEventoNFe, nota);
}

void TMotorNFe::ImprimirInutilizacao() const {
    doComponenteDANFE(DANFE()).ImprimirINUTILIZACAO(&fInutNFe);
}

QString TMotorNFe::ImprimirInutilizacaoPDF() const {
    return doComponenteDANFE(DANFE()).ImprimirINUTILIZACAOPDF(&fInutNFe);
}

bool TMotorNFe::Enviar(const QString& aLote, bool aImprimir, bool aSincrono, bool aZipado) {
    // Printing is not done here; the flag is ignored.
    Q_UNUSED(aImprimir);
    if (fNotasFiscais.Count() <= 0) {
        throw EMotorNFeException(QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
    }
    // A batch holds at most 50 notes; with 51 loaded this throws, reporting 51, before anything is
    // signed.
    if (fNotasFiscais.Count() > 50) {
        throw EMotorNFeException(
            QStringLiteral(
                "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: %1")
                .arg(fNotasFiscais.Count()));
    }
    // Signing and validation run over the whole collection before anything is transmitted.
    fNotasFiscais.Assinar();
    fNotasFiscais.Validar();
    return fWebServices->Envia(aLote, aSincrono, aZipado);
}

bool TMotorNFe::Consultar(const QString& aChave, bool aExtrairEventos) {
    TNFeConsulta& consulta = fWebServices->Consulta();
    // A key made only of spaces counts as empty and falls through to querying each loaded note.
    if (!aChave.trimmed().isEmpty()) {
        // The key is checked before the collection is given up.
        consulta.Clear();
        consulta.setNFeChave(aChave);
        // Loaded notes are dropped when an explicit key is queried.
        fNotasFiscais.Clear();
        consulta.setExtrairEventos(aExtrairEventos);
        return consulta.Executar();
    }
    if (fNotasFiscais.Count() == 0) {
        throw EMotorNFeException(QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
    }
    bool ok = true;
    for (int i = 0; i < fNotasFiscais.Count(); ++i) {
        consulta.Clear();
        consulta.setNFeChave(fNotasFiscais[i].NumID());
        consulta.setExtrairEventos(aExtrairEventos);
        // Executar is called first, so a failed query does not skip later notes; the result is
        // true only if every query succeeds.
        ok = consulta.Executar() && ok;
    }
    return ok;
}

bool TMotorNFe::EnviarEvento(qint64 aLote) {
    QList<TInfEventoCollectionItem>& eventos = fEventoNFe.Evento;
    if (eventos.isEmpty()) {
        throw EMotorNFeException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    }
    if (eventos.size() > kMaximoEventosLote) {
        throw EMotorNFeException(
            QStringLiteral(
                "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: ") +
            QString::number(eventos.size()));
    }
    fEventoNFe.idLote = aLote;
    for (int i = 0; i < eventos.size(); ++i) {
        TInfEvento& e = eventos[i].InfEvento;
        // An earlier response is cleared so a resend does not report stale results.
        eventos[i].RetInfEvento = {};
        if (e.nSeqEvento == 0) {
            e.nSeqEvento = 1;
        }
        e.tpAmbiente = fConfiguracoes.WebServices().Ambiente();
        // Without loaded notes, each event keeps its own key, CNPJ and protocol as given.
        if (fNotasFiscais.Count() == 0) {
            continue;
        }
        int indice = -1;
        const QString chave = doSomenteAlfanumericos(e.Chave);
        if (chave.isEmpty()) {
            // An event without a key pairs with the note at the same position, or note 0 past the
            // end; with two notes, the third event uses note 0.
            indice = i < fNotasFiscais.Count() ? i : 0;
        } else {
            for (int n = 0; n < fNotasFiscais.Count() && indice < 0; ++n) {
                if (fNotasFiscais[n].NumID() == chave) {
                    indice = n;
                }
            }
            if (indice < 0) {
                throw EMotorNFeException(QStringLiteral("Não existe NFe com a chave [") + e.Chave +
                                         QStringLiteral("] carregada"));
            }
        }
        NotaFiscal& nota = fNotasFiscais[indice];
        if (e.CNPJ.trimmed().isEmpty()) {
            e.CNPJ = nota.NFe.Emit.CNPJCPF;
        }
        if (chave.isEmpty()) {
            e.Chave = nota.NumID();
        }
        // Only cancellations that lack a protocol go on to look one up.
        if (e.TpEvento != TMotorTipoEvento::teCancelamento || !e.DetEvento.nProt.trimmed().isEmpty()) {
            continue;
        }
        e.DetEvento.nProt = nota.NFe.procNFe.nProt;
        if (e.DetEvento.nProt.trimmed().isEmpty()) {
            TNFeConsulta& consulta = fWebServices->Consulta();
            consulta.Clear();
            consulta.setNFeChave(e.Chave);
            if (!consulta.Executar()) {
                throw EMotorNFeException(consulta.Msg());
            }
            e.DetEvento.nProt =
                consulta.protNFe().nProt.isEmpty() ? consulta.Protocolo() : consulta.protNFe().nProt;
        }
    }
    TNFeEnvEvento& envio = fWebServices->EnvEvento();
    envio.Clear();
    if (!envio.Executar()) {
        throw EMotorNFeException(envio.Msg());
    }
    return true;
}
