#pragma once

// Turns a TNFe into the XML text SEFAZ receives: layout order, the writer's
// formatting and omission rules, the access key, the signature placeholder and
// the nfeProc wrapper. Problems with fields never stop the generation: they
// become alert lines (ListaDeAlertas) and surface when the schema check fails.

#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/Configuracao/TimeZoneConf.h"
#include "nfe/TiposMotor.h"

#include <QChar>
#include <QString>
#include <QStringList>

struct TNFe;

// Copied from the engine settings before every generation.
struct TNFeXmlWriterOptions {
    QString FormatoAlerta = kFormatoAlertaPadrao;
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool SuprimirDecimais = false;
    bool SomenteValidar = false;
    QChar DecimalChar = QLatin1Char('.');
    QString QuebraLinha = QStringLiteral("|");
    bool NormatizarMunicipios = false;
    QString PathArquivoMunicipios;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;
    bool AjustarTagNro = false;
    bool GerarTagIPIparaNaoTributado = true;
    TMotorTagAssinatura GerarTagAssinatura = TMotorTagAssinatura::taSomenteSeAssinada;
    // Digest the signer uses: the algorithms a Signature block names when the tree has none.
    TSSLDgst DigestAssinatura = TSSLDgst::dgstSHA1;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
    TTimeZoneConf TimeZone;
    int IdCSRT = 0;
    QString CSRT;
};

// Copies the settings-backed options (alert format, text cleaning, line break, time
// zone, 938/906, CSRT ...) into aOpcoes; the others keep their values.
void doCopiarConfiguracoes(const TConfiguracoesNFe& aConf, TNFeXmlWriterOptions& aOpcoes);

class TNFeXmlWriter {
public:
    explicit TNFeXmlWriter(TNFe& aNFe);

    TNFeXmlWriterOptions Opcoes;
    // Source of the random numeric code of the key; empty = the system generator.
    TSorteioCodigo SorteioCodigo;

    // Builds the document (no XML declaration, no line breaks unless IdentarXML).
    // Writes the key's Id, cDV and cNF (and the CSRT hash) back into the tree.
    QString GerarXml();
    QStringList ListaDeAlertas() const { return fAlertas; }

private:
    TNFe& fNFe;
    QStringList fAlertas;
};
