/*
 * Reads each installation setting from Implantacao.ini in the executable's folder through
 * THelperIni, with one file access per call and a default where the code gives one. Also creates
 * and checks the salted PBKDF2-SHA256 hash of the support access code with OpenSSL.
 */
#include "core/Implantacao.h"

#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "core/HelperIni.h"

#include <QDir>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// The default is empty for every key read without one, and a missing file also reads as defaults.
QString ler(const char* aSecao, const char* aChave, const QString& aPadrao = {}) {
    return THelperIni::doLeString(QString::fromLatin1(aSecao), QString::fromLatin1(aChave), aPadrao,
                                  TImplantacao::Arquivo());
}

// Iteration count for new hashes and output length in bytes; a stored hash carries its own count,
// which verification uses.
constexpr int kIteracoes = 200000;
constexpr int kTamanhoHash = 32;

QByteArray pbkdf2(const QString& aCodigo, const QByteArray& aSal, int aIteracoes) {
    const QByteArray codigo = aCodigo.toUtf8();
    QByteArray saida(kTamanhoHash, Qt::Uninitialized);
    // The code is hashed as its UTF-8 bytes; any OpenSSL result other than 1 is raised, never
    // returned as an empty hash.
    if (PKCS5_PBKDF2_HMAC(codigo.constData(), static_cast<int>(codigo.size()),
                          reinterpret_cast<const unsigned char*>(aSal.constData()),
                          static_cast<int>(aSal.size()), aIteracoes, EVP_sha256(), kTamanhoHash,
                          reinterpret_cast<unsigned char*>(saida.data())) != 1) {
        throw EKardoException(QStringLiteral("Falha ao calcular o hash do código de suporte (OpenSSL)."));
    }
    return saida;
}

} // namespace

QString TImplantacao::Arquivo() {
    return QDir(TContextoAplicacao::PastaExecutavel()).filePath(NomeArquivo());
}

QString TImplantacao::EnderecoTesteInternet() {
    return ler("INTERNET", "ENDERECO_TESTE", QStringLiteral("https://www.google.com"));
}
QString TImplantacao::UrlWebServiceProvedor() {
    return ler("WEBSERVICE", "URL_BASE");
}
QString TImplantacao::ArquivoCertificadosConfiaveis() {
    const QString arquivo = ler("WEBSERVICE", "CA_ARQUIVO");
    // An empty setting stays empty; a relative name resolves against the executable's folder, and
    // an absolute one is kept.
    return arquivo.isEmpty() ? arquivo
                             : QDir(TContextoAplicacao::PastaExecutavel()).absoluteFilePath(arquivo);
}
QString TImplantacao::UrlServidorAtualizacao() {
    return ler("ATUALIZACAO", "URL_BASE");
}

namespace {

QString lerEndereco(const char* aChave, const QString& aPadrao) {
    // Trimming makes a blank value behave like an absent key, so it also gets the public address.
    const QString valor = ler("CONSULTAS", aChave).trimmed();
    return valor.isEmpty() ? aPadrao : valor;
}

} // namespace

QString TImplantacao::UrlConsultaViaCep() {
    return lerEndereco("URL_VIACEP", QStringLiteral("https://viacep.com.br"));
}
QString TImplantacao::UrlConsultaOpenCep() {
    return lerEndereco("URL_OPENCEP", QStringLiteral("https://opencep.com"));
}
QString TImplantacao::UrlConsultaCnpjPublica() {
    return lerEndereco("URL_CNPJ", QStringLiteral("https://brasilapi.com.br/api/cnpj/v1"));
}

QString TImplantacao::SmtpHost() {
    return ler("SMTP", "HOST");
}
QString TImplantacao::SmtpUsuario() {
    return ler("SMTP", "USUARIO");
}
QString TImplantacao::SmtpKey() {
    // The key name is one THelperIni treats as secret, so a protected value arrives already
    // opened.
    return ler("SMTP", "SMTP_KEY");
}
QString TImplantacao::SmtpRemetente() {
    return ler("SMTP", "REMETENTE");
}

QString TImplantacao::SoftwareHouseCnpj() {
    return ler("SOFTWARE_HOUSE", "CNPJ");
}
QString TImplantacao::SoftwareHouseContato() {
    return ler("SOFTWARE_HOUSE", "CONTATO");
}
QString TImplantacao::SoftwareHouseEmail() {
    return ler("SOFTWARE_HOUSE", "EMAIL");
}
QString TImplantacao::SoftwareHouseFone() {
    return ler("SOFTWARE_HOUSE", "FONE");
}

QString TImplantacao::SenhaAdministradorPadrao() {
    return ler("CONFIGURACAO", "Password");
}

QString TImplantacao::doGerarHashCodigoSuporte(const QString& aCodigo) {
    // A fresh 16-byte salt is drawn on each call, so two hashes of the same code differ.
    QByteArray sal(16, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sal.data()), static_cast<int>(sal.size())) != 1) {
        throw EKardoException(QStringLiteral("Falha ao gerar o sal do código de suporte (OpenSSL)."));
    }
    // Stored form: "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIteracoes)
        .arg(QString::fromLatin1(sal.toBase64()),
             QString::fromLatin1(pbkdf2(aCodigo, sal, kIteracoes).toBase64()));
}

bool TImplantacao::IsCodigoSuporteValido(const QString& aCodigo) {
    const QStringList partes = ler("SUPORTE", "CODIGO_ACESSO_HASH").split(QLatin1Char('$'));
    // A missing key reads as empty and splits into one part, so with no configured hash no code is
    // valid; an empty code is rejected as well.
    if (partes.size() != 4 || partes.at(0) != QLatin1String("pbkdf2-sha256") || aCodigo.isEmpty()) {
        return false;
    }
    bool ok = false;
    const int iteracoes = partes.at(1).toInt(&ok);
    const QByteArray sal = QByteArray::fromBase64(partes.at(2).toLatin1());
    const QByteArray esperado = QByteArray::fromBase64(partes.at(3).toLatin1());
    // Any malformed stored part yields false rather than an exception; only an OpenSSL failure
    // inside pbkdf2 raises.
    if (!ok || iteracoes < 1 || sal.isEmpty() || esperado.size() != kTamanhoHash) {
        return false;
    }
    const QByteArray calculado = pbkdf2(aCodigo, sal, iteracoes);
    // CRYPTO_memcmp takes the same time whichever bytes differ, so timing does not show how much
    // of the hash matched.
    return CRYPTO_memcmp(calculado.constData(), esperado.constData(), kTamanhoHash) == 0;
}

QString TImplantacao::UrlPortalNacional() {
    return ler("PORTAL", "URL_PORTAL_NACIONAL", QStringLiteral("https://www.nfe.fazenda.gov.br/portal/"));
}
QString TImplantacao::UrlValidacaoOnline() {
    return ler("PORTAL", "URL_VALIDACAO_ONLINE");
}
QString TImplantacao::LinhaProdutorDanfe() {
    return ler("DANFE", "PRODUTOR");
}
QString TImplantacao::EmailRelatorioErro() {
    return ler("ERROS", "EMAIL_RELATORIO");
}
