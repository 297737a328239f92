#pragma once

// The NF-e engine component: its settings, its security layer (which the
// settings feed), its NF-e collection and its SEFAZ web services.

#include "nfe/Certificado/DFeSSL.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/Danfe/MotorNFeDANFEClass.h"
#include "nfe/Eventos/InutilizacaoNFe.h"
#include "nfe/NotasFiscais.h"
#include "nfe/WebServices/WebServicesNFe.h"

#include <functional>
#include <memory>

// Told every time the component's status changes (the progress window follows it).
using TAoMudarStatus = std::function<void(TStatusMotorNFe aStatus)>;
// A line of the component's log; setting aTratado keeps a service error from being raised.
using TAoGravarLog = std::function<void(const QString& aLinha, bool& aTratado)>;

class TMotorNFe {
public:
    // Created with the program's stored setting values.
    TMotorNFe();
    ~TMotorNFe();
    TMotorNFe(const TMotorNFe&) = delete;
    TMotorNFe& operator=(const TMotorNFe&) = delete;

    TConfiguracoesNFe& Configuracoes() { return fConfiguracoes; }
    const TConfiguracoesNFe& Configuracoes() const { return fConfiguracoes; }
    TDFeSSL& SSL() { return fSSL; }
    TNotasFiscais& NotasFiscais() { return fNotasFiscais; }
    const TNotasFiscais& NotasFiscais() const { return fNotasFiscais; }
    TWebServices& WebServices() { return *fWebServices; }
    TEventoNFe& EventoNFe() { return fEventoNFe; }
    const TEventoNFe& EventoNFe() const { return fEventoNFe; }
    // The voiding to print: read from a stored ProcInutNFe, or the last one
    // answered by the service (102 or 563).
    TinutNFe& InutNFe() { return fInutNFe; }
    const TinutNFe& InutNFe() const { return fInutNFe; }

    // The report component that prints the DANFE, events and voidings (not owned).
    TMotorNFeDANFEClass* DANFE() const { return fNotasFiscais.DANFE(); }
    void setDANFE(TMotorNFeDANFEClass* aDANFE) { fNotasFiscais.setDANFE(aDANFE); }
    // The loaded event (the report setting's index) with the first loaded NF-e's
    // data when there is one: preview or print, or its PDF (path returned).
    void ImprimirEvento() const;
    QString ImprimirEventoPDF() const;
    // The loaded voiding.
    void ImprimirInutilizacao() const;
    QString ImprimirInutilizacaoPDF() const;

    // Source of the random numeric code of the keys of items added from now on.
    void setSorteioCodigo(TSorteioCodigo aSorteio) { fNotasFiscais.setSorteioCodigo(std::move(aSorteio)); }

    // Signs in place of the security layer (the certificate's CNPJ is then not checked).
    void setAntesDeAssinar(TAntesDeAssinar aAntesDeAssinar) {
        fNotasFiscais.setAntesDeAssinar(std::move(aAntesDeAssinar));
    }

    // Sends the collection for authorization as lot aLote: refuses an empty collection
    // and more than 50 documents, signs, validates, then sends. Printing needs a DANFE
    // component, which this one does not link. Raises the service message on failure.
    bool Enviar(const QString& aLote, bool aImprimir = false, bool aSincrono = false, bool aZipado = false);
    // With a key: clears the collection and consults that key. Without: consults the
    // key of each document. True when every consultation succeeded.
    bool Consultar(const QString& aChave = {}, bool aExtrairEventos = false);
    // Sends the events of EventoNFe as lot aLote: refuses an empty lot and more than
    // 20 events; completes each event from the loaded NF-e (issuer, key, protocol of
    // a cancellation, consulting the key when the document has none). True when the
    // lot was processed (128): each event's codes are then in its RetInfEvento.
    // Raises the service message otherwise.
    bool EnviarEvento(qint64 aLote);

    TStatusMotorNFe Status() const { return fStatus; }
    void setStatus(TStatusMotorNFe aStatus);
    void setAoMudarStatus(TAoMudarStatus aAoMudarStatus) { fAoMudarStatus = std::move(aAoMudarStatus); }
    void setAoGravarLog(TAoGravarLog aAoGravarLog) { fAoGravarLog = std::move(aAoGravarLog); }
    void doGravarLog(const QString& aLinha, bool& aTratado) const;

    static bool CstatConfirmada(int acStat) { return IsCStatProcessado(acStat); }
    static bool CstatProcessado(int acStat) { return IsCStatProcessado(acStat); }
    static bool CstatCancelada(int acStat) { return IsCStatCancelado(acStat); }

private:
    TDFeSSL fSSL;
    TConfiguracoesNFe fConfiguracoes;
    TNotasFiscais fNotasFiscais;
    TEventoNFe fEventoNFe;
    TinutNFe fInutNFe;
    std::unique_ptr<TWebServices> fWebServices;
    TStatusMotorNFe fStatus = TStatusMotorNFe::stIdle;
    TAoMudarStatus fAoMudarStatus;
    TAoGravarLog fAoGravarLog;
};
