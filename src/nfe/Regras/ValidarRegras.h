#pragma once

// The SEFAZ rejection rules checked before an NF-e is sent, so that the operator
// sees the rejection code and text without a round trip to the tax authority.
// One validator per document, run once.

#include "nfe/Modelo/NFe.h"
#include "nfe/TiposMotor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QTime>

#include <vector>

class TConfiguracoesNFe;

struct TRegraNegocio;

class TNFeValidarRegras {
public:
    // The document must outlive the validator.
    explicit TNFeValidarRegras(const TNFe& aNFe);

    // Settings the rules compare the document with.
    TpcnVersaoDF VersaoDF = TpcnVersaoDF::ve400;
    TMotorTipoAmbiente Ambiente = TMotorTipoAmbiente::taHomologacao;
    int FormaEmissaoCodigo = 1; // tpEmis of the configured emission form
    QString UF;                 // configured state abbreviation
    int CodigoUF = 0;           // configured state code (IBGE)

    // True when no rule fails. aAgora is compared as an instant: an offset-carrying
    // value and a local one of the same moment are the same "now".
    bool Validar(const QDateTime& aAgora);

    QDateTime Agora() const { return fAgora; }
    // Empty when every rule passed; else the heading with one line per failure.
    QString Erros() const { return fErros; }
    // The timed log of the last run ("hh:mm:ss:zzz - …" lines).
    QString Log() const;

private:
    struct TEntradaLog {
        qint64 ms = 0; // since fInicio
        const TRegraNegocio* regra = nullptr;
        int nItem = -1;
    };

    template <class F> void verificar(const TRegraNegocio& aRegra, F&& aFalha);
    template <class F> void verificarItem(const TRegraNegocio& aRegra, int anItem, F&& aFalha);
    void registrar(const TRegraNegocio& aRegra, int anItem);
    void falhar(const TRegraNegocio& aRegra, int anItem);

    void validarComuns();
    void validarModelo55();
    void validarDocumento();
    void validarItem(const TDetCollectionItem& aDet);
    void validar772();
    void validarTotais();
    void validarPagamentos();

    const TNFe& fNFe;
    QDateTime fAgora;
    QString fErros;
    QTime fHoraInicio;
    QElapsedTimer fCronometro;
    qint64 fDuracaoMs = 0;
    std::vector<TEntradaLog> fLog;
    bool fExecutado = false;
};

// Runs the rules for one document with the engine's settings; "now" follows the
// time-zone mode (the system time, or the same instant at the configured offset).
// aErros gets the validator's error text (empty when it passes).
bool doValidarRegrasNFe(const TNFe& aNFe, const TConfiguracoesNFe& aConf, const QDateTime& aAgoraSistema,
                        QString& aErros);

// IBGE code of a state abbreviation (any case; "EX" is 99), 0 when unknown.
int doCodigoUFRegras(const QString& aUF);
// Abbreviation of an IBGE state code, empty when unknown.
QString doSiglaUFRegras(int acUF);
