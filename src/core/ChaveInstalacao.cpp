/*
 * Keeps the installation key, a random key of kTamanho bytes that protects database secrets with
 * AES-GCM. The key is kept in three forms. In an INI file under [SEGREDOS] CHAVE_INSTALACAO it is
 * base64 wrapped by TProtecaoSegredo. In an exported JSON file it is encrypted with a key derived
 * from a password by PBKDF2-SHA256. In memory a TChaveInstalacao holds either the key bytes or the
 * reason it has none, which the methods needing the key raise. Key bytes, plain texts and derived
 * keys are wiped with TCifraAesGcm::doApagar as soon as they are no longer needed.
 */
#include "core/ChaveInstalacao.h"

#include "core/CifraAesGcm.h"
#include "core/Erro.h"
#include "core/HelperIni.h"
#include "core/ProtecaoSegredo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

const QString kSecao = QStringLiteral("SEGREDOS");
const QString kCampo = QStringLiteral("CHAVE_INSTALACAO");

// The exported file: a small JSON document. The header values are bound to
// the cipher text as associated data, so none of them can be changed.
const QString kFormato = QStringLiteral("kardo-chave-instalacao");
// The only file version doImportar accepts.
constexpr int kVersaoArquivo = 1;
const QString kKdf = QStringLiteral("pbkdf2-sha256");
constexpr int kIteracoes = 600000;
// Caps the iteration count read from a file, so a file cannot make the import run an arbitrarily
// long derivation.
constexpr int kIteracoesMaximas = 10000000;
constexpr int kTamanhoSal = 16;

// With 600000 iterations this gives "kardo-chave-instalacao/1/pbkdf2-sha256/600000/" followed by
// the 16 raw salt bytes; because it is authenticated with the cipher text, editing the iteration
// count or the salt in the JSON makes decryption fail instead of deriving another key.
QByteArray dadosAssociados(int aIteracoes, const QByteArray& aSal) {
    return QStringLiteral("%1/%2/%3/%4/")
               .arg(kFormato)
               .arg(kVersaoArquivo)
               .arg(kKdf)
               .arg(aIteracoes)
               .toUtf8() +
           aSal;
}

// The UTF-8 copy of the password is wiped whether or not the derivation succeeded, before any
// failure is raised.
QByteArray chaveDaSenha(const QString& aSenha, const QByteArray& aSal, int aIteracoes) {
    QByteArray senha = aSenha.toUtf8();
    QByteArray chave(TCifraAesGcm::kTamanhoChave, Qt::Uninitialized);
    const bool ok = PKCS5_PBKDF2_HMAC(senha.constData(), static_cast<int>(senha.size()),
                                      reinterpret_cast<const unsigned char*>(aSal.constData()),
                                      static_cast<int>(aSal.size()), aIteracoes, EVP_sha256(),
                                      static_cast<int>(chave.size()),
                                      reinterpret_cast<unsigned char*>(chave.data())) == 1;
    TCifraAesGcm::doApagar(senha);
    if (!ok) {
        throw EKardoException(QStringLiteral("Falha ao derivar a chave da senha do arquivo (OpenSSL)."));
    }
    return chave;
}

// One message for every structural problem, so a bad file tells nothing about which field was
// wrong.
[[noreturn]] void arquivoInvalido(const QString& aArquivo) {
    throw EKardoException(
        QStringLiteral("O arquivo \"%1\" não é uma chave de instalação exportada pelo kardo-admin.")
            .arg(aArquivo));
}

} // namespace

TChaveInstalacao::TChaveInstalacao(QByteArray aChave, QString aMotivo)
    : fChave(std::move(aChave)), fMotivo(std::move(aMotivo)) {}

TChaveInstalacao::~TChaveInstalacao() {
    TCifraAesGcm::doApagar(fChave);
}

QString TChaveInstalacao::Prefixo() {
    return QStringLiteral("KARDO-INST1:");
}

bool TChaveInstalacao::IsProtegido(const QString& aValor) {
    return aValor.startsWith(Prefixo());
}

QString TChaveInstalacao::MensagemAusente() {
    return QStringLiteral(
        "Esta estação não tem a chave de instalação, com a qual as senhas do emissor são protegidas no "
        "banco de dados. Numa estação que já a tem, exporte-a com \"kardo-admin chave-instalacao exportar "
        "ARQUIVO\" e, nesta, importe-a com \"kardo-admin chave-instalacao importar ARQUIVO\". Se nenhuma "
        "estação a tem ainda, crie-a uma única vez com \"kardo-admin chave-instalacao criar\" e leve-a às "
        "demais.");
}

TChaveInstalacaoPtr TChaveInstalacao::doGerar() {
    return TChaveInstalacaoPtr(new TChaveInstalacao(TCifraAesGcm::doAleatorio(kTamanho), {}));
}

// A key with no bytes that carries aMotivo, raised later by doGravar, doExportar, doProteger and
// doDesproteger.
TChaveInstalacaoPtr TChaveInstalacao::doAusente(const QString& aMotivo) {
    return TChaveInstalacaoPtr(new TChaveInstalacao({}, aMotivo));
}

// Only tells that the field is filled, not that it can be read here.
bool TChaveInstalacao::IsGravada(const QString& aArquivo) {
    return !THelperIni::doLeString(kSecao, kCampo, {}, aArquivo).isEmpty();
}

// nullptr means nothing is written. A value not in TProtecaoSegredo's format, one it cannot
// unprotect or one of the wrong decoded length all raise the same text.
TChaveInstalacaoPtr TChaveInstalacao::doLer(const QString& aArquivo) {
    const QString gravada = THelperIni::doLeString(kSecao, kCampo, {}, aArquivo);
    if (gravada.isEmpty()) {
        return nullptr;
    }
    const QString erro = QStringLiteral("A chave de instalação gravada em \"%1\" foi protegida em outro "
                                        "computador (o arquivo foi copiado "
                                        "de outra estação?) ou está danificada. Importe-a nesta estação com "
                                        "\"kardo-admin chave-instalacao "
                                        "importar ARQUIVO\", a partir do arquivo que \"kardo-admin "
                                        "chave-instalacao exportar ARQUIVO\" grava "
                                        "numa estação que a tem.")
                             .arg(QFileInfo(aArquivo).absoluteFilePath());
    if (!TProtecaoSegredo::IsProtegido(gravada)) {
        throw EKardoException(erro);
    }
    QString base64;
    try {
        base64 = TProtecaoSegredo::doDesproteger(gravada);
    } catch (const EKardoException&) {
        throw EKardoException(erro);
    }
    QByteArray chave = QByteArray::fromBase64(base64.toLatin1());
    // The decoded buffer is wiped before raising, as it may hold most of a real key.
    if (chave.size() != kTamanho) {
        TCifraAesGcm::doApagar(chave);
        throw EKardoException(erro);
    }
    return TChaveInstalacaoPtr(new TChaveInstalacao(std::move(chave), {}));
}

// Never raises: a missing key becomes doAusente() and a read error becomes a missing key whose
// reason is that error's message, so start-up goes on and the message shows on the first use of
// the key.
TChaveInstalacaoPtr TChaveInstalacao::doCarregar(const QString& aArquivo) {
    try {
        TChaveInstalacaoPtr chave = doLer(aArquivo);
        return chave ? chave : doAusente();
    } catch (const std::exception& e) {
        return doAusente(doMensagemDe(e));
    }
}

void TChaveInstalacao::doGravar(const QString& aArquivo) const {
    if (!IsDisponivel()) {
        throw EKardoException(fMotivo);
    }
    THelperIni::doGravaString(kSecao, kCampo,
                              TProtecaoSegredo::doProteger(QString::fromLatin1(fChave.toBase64())), aArquivo);
}

void TChaveInstalacao::doExportar(const QString& aArquivo, const QString& aSenha) const {
    if (!IsDisponivel()) {
        throw EKardoException(fMotivo);
    }
    // Length is counted in QString characters (UTF-16 units), not bytes.
    if (aSenha.size() < kTamanhoMinimoSenha) {
        throw EKardoException(QStringLiteral("A senha do arquivo precisa ter pelo menos %1 caracteres.")
                                  .arg(kTamanhoMinimoSenha));
    }
    // A fresh salt per export, so two exports with the same password yield different files.
    const QByteArray sal = TCifraAesGcm::doAleatorio(kTamanhoSal);
    QByteArray chaveArquivo = chaveDaSenha(aSenha, sal, kIteracoes);
    // The result's size, nonce plus kTamanho plus tag, is what doImportar checks before
    // decrypting.
    const QByteArray cifrado = TCifraAesGcm::doCifrar(chaveArquivo, fChave, dadosAssociados(kIteracoes, sal));
    TCifraAesGcm::doApagar(chaveArquivo);

    QJsonObject json;
    json[QStringLiteral("formato")] = kFormato;
    json[QStringLiteral("versao")] = kVersaoArquivo;
    json[QStringLiteral("kdf")] = kKdf;
    json[QStringLiteral("iteracoes")] = kIteracoes;
    json[QStringLiteral("sal")] = QString::fromLatin1(sal.toBase64());
    json[QStringLiteral("chave")] = QString::fromLatin1(cifrado.toBase64());

    QFile arquivo(aArquivo);
    // NewOnly: an existing file (another key, perhaps) is never replaced.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Tells an existing file apart from any other open failure, so the operator knows whether
        // to pick another name.
        throw EKardoException(
            QFileInfo::exists(aArquivo)
                ? QStringLiteral("O arquivo \"%1\" já existe; nada foi gravado. Informe outro nome.")
                      .arg(aArquivo)
                : QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                      .arg(aArquivo, arquivo.errorString()));
    }
    // Owner-only access is set before any content is written.
    arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray conteudo = QJsonDocument(json).toJson(QJsonDocument::Indented);
    // A short write or failed flush closes and removes the file, which NewOnly guarantees this
    // call created, so no incomplete key file is left.
    if (arquivo.write(conteudo) != conteudo.size() || !arquivo.flush()) {
        const QString motivo = arquivo.errorString();
        arquivo.close();
        arquivo.remove();
        throw EKardoException(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(aArquivo, motivo));
    }
}

TChaveInstalacaoPtr TChaveInstalacao::doImportar(const QString& aArquivo, const QString& aSenha) {
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EKardoException(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(aArquivo, arquivo.errorString()));
    }
    // An exported key is a few hundred bytes.
    const QByteArray conteudo = arquivo.read(64 * 1024);
    QJsonParseError erroJson{};
    const QJsonDocument documento = QJsonDocument::fromJson(conteudo, &erroJson);
    if (erroJson.error != QJsonParseError::NoError || !documento.isObject()) {
        arquivoInvalido(aArquivo);
    }
    const QJsonObject json = documento.object();
    // A missing or non-numeric value reads as 0, which the check below rejects.
    const int iteracoes = json.value(QStringLiteral("iteracoes")).toInt(0);
    // With AbortOnBase64DecodingErrors invalid characters give a failed result instead of being
    // skipped, so a damaged salt or key is rejected rather than shortened.
    const auto sal = QByteArray::fromBase64Encoding(json.value(QStringLiteral("sal")).toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    const auto cifrado = QByteArray::fromBase64Encoding(
        json.value(QStringLiteral("chave")).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Each header value must equal what doExportar writes; only the iteration count may differ,
    // within 1..kIteracoesMaximas.
    if (json.value(QStringLiteral("formato")).toString() != kFormato ||
        json.value(QStringLiteral("versao")).toInt() != kVersaoArquivo ||
        json.value(QStringLiteral("kdf")).toString() != kKdf || iteracoes < 1 ||
        iteracoes > kIteracoesMaximas || !sal || sal.decoded.size() != kTamanhoSal || !cifrado ||
        cifrado.decoded.size() != TCifraAesGcm::kTamanhoNonce + kTamanho + TCifraAesGcm::kTamanhoTag) {
        arquivoInvalido(aArquivo);
    }
    QByteArray chaveArquivo = chaveDaSenha(aSenha, *sal, iteracoes);
    std::optional<QByteArray> chave =
        TCifraAesGcm::doDecifrar(chaveArquivo, *cifrado, dadosAssociados(iteracoes, *sal));
    TCifraAesGcm::doApagar(chaveArquivo);
    // A wrong password and a tampered file both fail AES-GCM authentication, so they share one
    // message.
    if (!chave || chave->size() != kTamanho) {
        throw EKardoException(QStringLiteral(
            "Senha incorreta ou arquivo da chave de instalação danificado: a chave não foi importada."));
    }
    return TChaveInstalacaoPtr(new TChaveInstalacao(std::move(*chave), {}));
}

// 8 hash bytes become 16 hex digits, grouped by four as XXXX-XXXX-XXXX-XXXX, so two stations can
// compare their keys by eye; empty without a key.
QString TChaveInstalacao::Impressao() const {
    if (!IsDisponivel()) {
        return {};
    }
    // A hash of its own purpose: it cannot be turned back into the key.
    const QByteArray resumo =
        QCryptographicHash::hash(QByteArrayLiteral("Kardo: impressao da chave de instalacao\n") + fChave,
                                 QCryptographicHash::Sha256)
            .left(8)
            .toHex()
            .toUpper();
    QStringList grupos;
    for (int i = 0; i < resumo.size(); i += 4) {
        grupos << QString::fromLatin1(resumo.mid(i, 4));
    }
    return grupos.join(QLatin1Char('-'));
}

// CRYPTO_memcmp takes the same time wherever the bytes differ; two absent keys are never the same
// key.
bool TChaveInstalacao::IsMesmaChave(const TChaveInstalacao& aOutra) const {
    return IsDisponivel() && aOutra.IsDisponivel() && fChave.size() == aOutra.fChave.size() &&
           CRYPTO_memcmp(fChave.constData(), aOutra.fChave.constData(), static_cast<size_t>(fChave.size())) ==
               0;
}

// Empty text stays empty without needing the key. Otherwise the result is Prefixo() plus the
// base64 of the cipher text, with the prefix bound as associated data.
QString TChaveInstalacao::doProteger(const QString& aTexto) const {
    if (aTexto.isEmpty()) {
        return {};
    }
    if (!IsDisponivel()) {
        throw EKardoException(fMotivo);
    }
    QByteArray claro = aTexto.toUtf8();
    const QByteArray cifrado = TCifraAesGcm::doCifrar(fChave, claro, Prefixo().toLatin1());
    TCifraAesGcm::doApagar(claro);
    return Prefixo() + QString::fromLatin1(cifrado.toBase64());
}

QString TChaveInstalacao::doDesproteger(const QString& aValor) const {
    if (!IsDisponivel()) {
        throw EKardoException(fMotivo);
    }
    // Decryption is tried only when the prefix is there and the rest is valid base64; a missing
    // prefix, bad base64 or a different key all give the same message.
    const auto b64 = QByteArray::fromBase64Encoding(aValor.mid(Prefixo().size()).toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    std::optional<QByteArray> claro;
    if (IsProtegido(aValor) && b64) {
        claro = TCifraAesGcm::doDecifrar(fChave, *b64, Prefixo().toLatin1());
    }
    if (!claro) {
        throw EKardoException(QStringLiteral(
            "Não foi possível ler a senha protegida: ela foi gravada com outra chave de instalação ou está "
            "danificada. Confira se esta estação importou a chave desta instalação (\"kardo-admin "
            "chave-instalacao importar ARQUIVO\") ou informe a senha novamente no cadastro do emissor."));
    }
    const QString texto = QString::fromUtf8(*claro);
    // The plain bytes are wiped once copied into the returned QString.
    TCifraAesGcm::doApagar(*claro);
    return texto;
}
