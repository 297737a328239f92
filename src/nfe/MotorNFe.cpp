#include "nfe/MotorNFe.h"

#include "nfe/WebServices/TransporteHttp.h"

TMotorNFe::TMotorNFe()
    : fNotasFiscais(fConfiguracoes, &fSSL), fWebServices(std::make_unique<TWebServices>(*this)) {
    fConfiguracoes.setCamadaSeguranca(&fSSL);
    fConfiguracoes.doAplicarPadroesPrograma();
}

TMotorNFe::~TMotorNFe() = default;

void TMotorNFe::setStatus(TStatusMotorNFe aStatus) {
    if (aStatus == fStatus) {
        return;
    }
    fStatus = aStatus;
    if (fAoMudarStatus) {
        fAoMudarStatus(aStatus);
    }
}

void TMotorNFe::doGravarLog(const QString& aLinha, bool& aTratado) const {
    if (fAoGravarLog) {
        fAoGravarLog(aLinha, aTratado);
    }
}

bool TMotorNFe::Enviar(const QString& aLote, bool aImprimir, bool aSincrono, bool aZipado) {
    Q_UNUSED(aImprimir);
    if (fNotasFiscais.Count() <= 0) {
        throw EMotorNFeException(QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
    }
    if (fNotasFiscais.Count() > 50) {
        throw EMotorNFeException(
            QStringLiteral(
                "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: %1")
                .arg(fNotasFiscais.Count()));
    }
    fNotasFiscais.Assinar();
    fNotasFiscais.Validar();
    return fWebServices->Envia(aLote, aSincrono, aZipado);
}

bool TMotorNFe::Consultar(const QString& aChave, bool aExtrairEventos) {
    TNFeConsulta& consulta = fWebServices->Consulta();
    if (!aChave.trimmed().isEmpty()) {
        // The key is checked before the collection is given up.
        consulta.Clear();
        consulta.setNFeChave(aChave);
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
        ok = consulta.Executar() && ok;
    }
    return ok;
}
