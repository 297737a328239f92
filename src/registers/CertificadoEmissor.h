#pragma once

#include "data/RecordSet.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class TDFeSSL;
class TSegredoBanco;

// The issuer's digital certificate through the engine's security layer:
// A1 (PFX bytes in CERTIFICADO, or a PFX file path in CERTIFICADO_NUMERO) and
// A3 (serial number of a token certificate in CERTIFICADO_NUMERO).
class TCertificadoEmissor {
public:
    // A row of the certificate list (TfrmCertificadoDigital).
    struct TLinha {
        QString NumeroSerie;
        QString RazaoSocial;
        QString CNPJ;
        QDate Validade;
        QString Certificadora;
    };
    // How a row of the list is drawn: expiring today (yellow, white text),
    // already expired (light red) or normal.
    enum class TEstadoLinha { Normal, VenceHoje, Vencido };

    // "Carregar Certificado" for an A1: the file's bytes go into CERTIFICADO
    // (always written by the next UPDATE) and the serial read by the engine,
    // with the password of CERTIFICADO_SENHA (read by aSegredos), into
    // CERTIFICADO_NUMERO. The row is put in edit state when browsing. On an
    // error the row is unchanged.
    static void doCarregarA1(TRecordSet& aCDS, const QByteArray& aPfx, TDFeSSL& aSSL,
                             const TSegredoBanco& aSegredos);
    // The same from a file; an unreadable file raises.
    static void doCarregarArquivoA1(TRecordSet& aCDS, const QString& aArquivo, TDFeSSL& aSSL,
                                    const TSegredoBanco& aSegredos);
    // "OK" of the certificate list for an A3.
    static void doEscolherA3(TRecordSet& aCDS, const QString& aNumeroSerie);
    // Refuses a row without TIPO_CERTIFICADO "A1" or "A3":
    // "Informe o Tipo do Certificado Digital !".
    static void doVerificarTipo(const QString& aTipo);

    // Serial number of an A1 given by bytes and password.
    static QString doLerNumeroSerieA1(TDFeSSL& aSSL, const QByteArray& aPfx, const QString& aSenha);

    // The certificates of the tokens that carry a CNPJ.
    static QList<TLinha> doListarCertificados(TDFeSSL& aSSL);
    static TEstadoLinha EstadoLinha(const QDate& aValidade, const QDate& aHoje);

    // "TESTAR CERTIFICADO": the checks, the load by type, and the five lines
    // of the "INFORMAÇÕES DO CERTIFICADO" dialog.
    static QString doTestarCertificado(TDFeSSL& aSSL, const QString& aTipo, const QString& aNumero,
                                       const QString& aSenha, const QByteArray& aPfx);
    static QString doTextoInformacoes(const QString& aRazaoSocial, const QString& aCNPJ,
                                      const QDate& aValidade, const QString& aNumeroSerie,
                                      const QString& aCertificadora);

    // Expiry date of the issuer row's certificate for the main window's
    // warning: A1 from CERTIFICADO (or the PFX path) and the password (the
    // stored CERTIFICADO_SENHA, read by aSegredos), A3 from the token listing
    // (no PIN needed). Raises when it cannot be read.
    static QDate doDataValidade(TRecordSet& aEmissor, const TSegredoBanco& aSegredos, TDFeSSL& aSSL);
    // The same with an engine of its own.
    static QDate doDataValidade(TRecordSet& aEmissor, const TSegredoBanco& aSegredos);
};
