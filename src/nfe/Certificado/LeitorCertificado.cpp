/*
 * Turns DER certificate bytes into a TDadosCertificado. doLerDados parses the bytes with
 * doX509DeDER and reads the serial, the SHA-1 thumbprint, the subject and issuer names and the
 * validity dates. It then derives RazaoSocial, CNPJ and Certificadora from the printed subject and
 * issuer strings through the three public text helpers. The CNPJ is taken from the CN first, and
 * from the subject alternative-name other-names only when the CN yields nothing. The anonymous
 * helpers wrap the OpenSSL calls and free what they allocate before returning.
 */
#include "nfe/Certificado/LeitorCertificado.h"

#include "core/Erro.h"
#include "nfe/Certificado/OpenSSLInterno.h"
#include "nfe/Regras/Validadores.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/x509v3.h>

using namespace kardo::ssl;

namespace {

QString nomeX500(const X509_NAME* aNome) {
    BIO* bio = BIO_new(BIO_s_mem());
    // Most specific first, ", " between parts, UTF-8 kept: the same shape as
    // the system store's string form ("CN=…, OU=…, O=ICP-Brasil, C=BR").
    X509_NAME_print_ex(bio, aNome, 0,
                       XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN | ASN1_STRFLGS_ESC_CTRL |
                           ASN1_STRFLGS_UTF8_CONVERT);
    char* dados = nullptr;
    // The memory BIO's data is not NUL-terminated, so the length from BIO_get_mem_data bounds the
    // copy, and the copy is made before the BIO is freed.
    const long n = BIO_get_mem_data(bio, &dados);
    QString texto = QString::fromUtf8(dados, static_cast<qsizetype>(n));
    BIO_free(bio);
    return texto;
}

QDateTime dataDe(const ASN1_TIME* aTempo) {
    struct tm t {};
    // A time OpenSSL cannot convert gives a null QDateTime rather than an exception, so callers
    // must allow an empty date.
    if (ASN1_TIME_to_tm(aTempo, &t) != 1) {
        return {};
    }
    // struct tm counts years from 1900 and months from 0, so tm_mon 0 becomes month 1. The fields
    // are read as UTC and then shifted to the local zone.
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                     Qt::UTC)
        .toLocalTime();
}

QString textoHex(const unsigned char* aDados, int aTamanho) {
    // Each byte becomes two upper-case hex digits, so a 20-byte SHA-1 gives 40 characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(aDados), aTamanho).toHex().toUpper());
}

// Text of an other-name value: ICP-Brasil writes them as OCTET STRING, some
// issuers as a character string.
QString textoOtherName(const ASN1_TYPE* aValor) {
    if (aValor == nullptr) {
        return {};
    }
    switch (aValor->type) {
    case V_ASN1_OCTET_STRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_T61STRING:
    case V_ASN1_VISIBLESTRING: {
        const ASN1_STRING* s = aValor->value.asn1_string;
        // The bytes are taken as Latin-1, one character per byte, whatever the string type. Any
        // other ASN.1 type gives "".
        return QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                   ASN1_STRING_length(s));
    }
    default:
        return {};
    }
}

// CNPJ (2.16.76.1.3.3) or else CPF (2.16.76.1.3.1) from the alternative names.
QString documentoDoSAN(X509* aCert) {
    auto* nomes =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(aCert, NID_subject_alt_name, nullptr, nullptr));
    if (nomes == nullptr) {
        return {};
    }
    QString cnpj;
    QString cpf;
    // A later entry with the same identifier replaces an earlier one. After the loop the CNPJ wins
    // over the CPF, whichever came first.
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
        const GENERAL_NAME* nome = sk_GENERAL_NAME_value(nomes, i);
        if (nome->type != GEN_OTHERNAME) {
            continue;
        }
        char oid[64];
        // The last argument 1 asks for the dotted numeric form, so the comparisons below match on
        // digits and not on registered names.
        OBJ_obj2txt(oid, sizeof(oid), nome->d.otherName->type_id, 1);
        const QString valor = textoOtherName(nome->d.otherName->value);
        if (qstrcmp(oid, "2.16.76.1.3.3") == 0) {
            cnpj = valor.left(14).trimmed();
        } else if (qstrcmp(oid, "2.16.76.1.3.1") == 0) {
            // Birth date (8), then the CPF (11).
            cpf = valor.mid(8, 11).trimmed();
        }
    }
    // Frees the stack that X509_get_ext_d2i allocated for this call.
    GENERAL_NAMES_free(nomes);
    return !cnpj.isEmpty() ? cnpj : cpf;
}

QString somenteDigitos(const QString& aTexto) {
    QString d;
    for (const QChar c : aTexto) {
        if (c.isDigit()) {
            d += c;
        }
    }
    return d;
}

} // namespace

QString TLeitorCertificado::doRazaoSocialDoSubject(const QString& aSubject) {
    const qsizetype inicio = aSubject.indexOf(QStringLiteral("CN="));
    if (inicio < 0) {
        return {};
    }
    const QString resto = aSubject.mid(inicio + 3);
    // Example: "CN=NOME:12345678000199, OU=X" gives "NOME". "CN=NOME, OU=X" also gives "NOME", cut
    // at the comma because there is no colon.
    qsizetype fim = resto.indexOf(QLatin1Char(':'));
    if (fim < 0) {
        fim = resto.indexOf(QLatin1Char(','));
    }
    return fim < 0 ? resto : resto.left(fim);
}

QString TLeitorCertificado::doCNPJDoSubject(const QString& aSubject) {
    const qsizetype inicio = aSubject.indexOf(QStringLiteral("CN="));
    if (inicio < 0) {
        return {};
    }
    const qsizetype doisPontos = aSubject.indexOf(QLatin1Char(':'), inicio);
    if (doisPontos < 0) {
        return {};
    }
    // An alphanumeric CNPJ right after the colon, else the digits there (CNPJ or CPF).
    QString alfanumerico;
    // The scan stops at the first character that is not an ASCII letter or digit, or after 14
    // characters, and upper-cases letters as it goes.
    for (qsizetype i = doisPontos + 1; i < aSubject.size() && alfanumerico.size() < 14; ++i) {
        const QChar c = aSubject[i];
        if (!(c.isDigit() || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) {
            break;
        }
        alfanumerico += c.toUpper();
    }
    if (alfanumerico.size() == 14 && IsCNPJValido(alfanumerico)) {
        return alfanumerico;
    }
    // Example: in "CN=NOME:12345678901, OU=X" the scan above collects only 11 characters. The 14
    // characters after the colon, "12345678901, O", reduced to digits give those 11, which are
    // then checked as a CPF.
    const QString doc = somenteDigitos(aSubject.mid(doisPontos + 1, 14));
    return (IsCNPJValido(doc) || IsCPFValido(doc)) ? doc : QString();
}

QString TLeitorCertificado::doCertificadoraDoIssuer(const QString& aIssuer) {
    const qsizetype inicio = aIssuer.indexOf(QStringLiteral("CN="));
    if (inicio < 0) {
        return {};
    }
    const QString resto = aIssuer.mid(inicio + 3);
    // Example: "CN=AC EXEMPLO RFB v5, OU=Y" gives "AC EXEMPLO" after trimming. Without "RFB" the
    // cut falls at the first comma.
    qsizetype fim = resto.indexOf(QStringLiteral("RFB"));
    if (fim < 0) {
        fim = resto.indexOf(QLatin1Char(','));
    }
    return (fim < 0 ? resto : resto.left(fim)).trimmed();
}

TDadosCertificado TLeitorCertificado::doLerDados(const QByteArray& aDER) {
    const TX509Ptr cert = doX509DeDER(aDER);
    if (!cert) {
        doUltimoErroOpenSSL();
        throw EKardoException(QStringLiteral("Certificado Digital não Carregado!"));
    }
    TDadosCertificado d;
    const ASN1_INTEGER* serie = X509_get0_serialNumber(cert.get());
    BIGNUM* bn = ASN1_INTEGER_to_BN(serie, nullptr);
    if (bn != nullptr) {
        QByteArray bytes(BN_num_bytes(bn), '\0');
        BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
        BN_free(bn);
        // Going through a BIGNUM drops leading zero bytes, so serial bytes 00 A1 give "A1". A zero
        // serial has no bytes and becomes "00". If ASN1_INTEGER_to_BN fails, NumeroSerie stays
        // empty.
        d.NumeroSerie = bytes.isEmpty() ? QStringLiteral("00") : QString::fromLatin1(bytes.toHex().toUpper());
    }
    unsigned char sha1[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // X509_digest hashes the certificate's DER encoding, and n receives the digest length, which
    // is 20 for SHA-1.
    X509_digest(cert.get(), EVP_sha1(), sha1, &n);
    d.ThumbPrint = textoHex(sha1, static_cast<int>(n));
    d.SubjectName = nomeX500(X509_get_subject_name(cert.get()));
    d.IssuerName = nomeX500(X509_get_issuer_name(cert.get()));
    d.RazaoSocial = doRazaoSocialDoSubject(d.SubjectName);
    d.CNPJ = doCNPJDoSubject(d.SubjectName);
    if (d.CNPJ.isEmpty()) {
        d.CNPJ = documentoDoSAN(cert.get());
    }
    d.Certificadora = doCertificadoraDoIssuer(d.IssuerName);
    d.DataVenc = dataDe(X509_get0_notAfter(cert.get()));
    d.DataInicioValidade = dataDe(X509_get0_notBefore(cert.get()));
    // Encodes the caller's own bytes, not a re-serialisation of the parsed certificate.
    d.DER64base = QString::fromLatin1(aDER.toBase64());
    return d;
}
