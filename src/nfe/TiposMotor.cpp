#include "nfe/TiposMotor.h"

int doTpEmisParaCodigo(TMotorTipoEmissao aValor) {
    return static_cast<int>(aValor) + 1;
}

std::optional<TMotorTipoEmissao> doTpEmisDeCodigo(int aCodigo) {
    if (aCodigo < 1 || aCodigo > 9) {
        return std::nullopt;
    }
    return static_cast<TMotorTipoEmissao>(aCodigo - 1);
}

int doTpAmbParaCodigo(TMotorTipoAmbiente aValor) {
    return aValor == TMotorTipoAmbiente::taProducao ? 1 : 2;
}

std::optional<TMotorTipoAmbiente> doTpAmbDeCodigo(int aCodigo) {
    switch (aCodigo) {
    case 1:
        return TMotorTipoAmbiente::taProducao;
    case 2:
        return TMotorTipoAmbiente::taHomologacao;
    default:
        return std::nullopt;
    }
}

int doModeloParaCodigo(TpcnModeloDF aValor) {
    return aValor == TpcnModeloDF::moNFe ? 55 : 65;
}

std::optional<TpcnModeloDF> doModeloDeCodigo(int aCodigo) {
    switch (aCodigo) {
    case 55:
        return TpcnModeloDF::moNFe;
    case 65:
        return TpcnModeloDF::moNFCe;
    default:
        return std::nullopt;
    }
}

QString doVersaoDFParaTexto(TpcnVersaoDF aValor) {
    switch (aValor) {
    case TpcnVersaoDF::ve200:
        return QStringLiteral("2.00");
    case TpcnVersaoDF::ve300:
        return QStringLiteral("3.00");
    case TpcnVersaoDF::ve310:
        return QStringLiteral("3.10");
    case TpcnVersaoDF::ve400:
        break;
    }
    return QStringLiteral("4.00");
}

double doVersaoDFParaNumero(TpcnVersaoDF aValor) {
    return doVersaoDFParaTexto(aValor).toDouble();
}

std::optional<TpcnVersaoDF> doVersaoDFDeTexto(const QString& aTexto) {
    for (const TpcnVersaoDF v :
         {TpcnVersaoDF::ve200, TpcnVersaoDF::ve300, TpcnVersaoDF::ve310, TpcnVersaoDF::ve400}) {
        if (doVersaoDFParaTexto(v) == aTexto.trimmed()) {
            return v;
        }
    }
    return std::nullopt;
}
