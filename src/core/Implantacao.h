#pragma once

#include <QString>

// Settings of the installation: addresses, the built-in relay account, the
// software maker's contact data and other values an installer sets once.
// They live in "Implantacao.ini" next to the executable and are read through
// THelperIni on each use.
class TImplantacao {
public:
    static QString NomeArquivo() { return QStringLiteral("Implantacao.ini"); }
    static QString Arquivo();

    // Public address probed for internet reachability.
    static QString EnderecoTesteInternet();
    // Base address of the provider web service (postal code, CNPJ, SMTP, date).
    static QString UrlWebServiceProvedor();
    // Extra certification authorities (PEM) trusted besides the system store,
    // for installations behind their own CA; a relative name is taken from the
    // executable's folder. Empty when not set.
    static QString ArquivoCertificadosConfiaveis();
    // Host of the update server.
    static QString UrlServidorAtualizacao();

    // Base addresses of the public lookup services ([CONSULTAS]); an absent or
    // empty key gives the public address.
    static QString UrlConsultaViaCep();      // "{base}/ws/{cep}/json/"
    static QString UrlConsultaOpenCep();     // "{base}/v1/{cep}"
    static QString UrlConsultaCnpjPublica(); // "{base}/{cnpj}", used without the provider web service

    static QString SmtpHost();
    static QString SmtpUsuario();
    static QString SmtpKey();
    static QString SmtpRemetente();

    static QString SoftwareHouseCnpj();
    static QString SoftwareHouseContato();
    static QString SoftwareHouseEmail();
    static QString SoftwareHouseFone();

    // Default administrator password shown by the settings form.
    static QString SenhaAdministradorPadrao();

    // The support access code is stored only as a salted hash.
    static bool IsCodigoSuporteValido(const QString& aCodigo);
    // Hash text to store for a code (used when provisioning an installation).
    static QString doGerarHashCodigoSuporte(const QString& aCodigo);

    static QString UrlPortalNacional();
    static QString UrlValidacaoOnline();
    static QString LinhaProdutorDanfe();
    static QString EmailRelatorioErro();
};
