#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TChaveInstalacao;
using TChaveInstalacaoPtr = std::shared_ptr<const TChaveInstalacao>;

// The installation key: 256 random bits that every workstation of one
// installation shares, with which the secrets kept in the shared database
// (certificate and mail passwords) are protected, so that any workstation
// reads what another wrote. A protected value is text, "KARDO-INST1:"
// followed by Base64 of nonce, cipher text and tag (AES-256-GCM).
//
// Each workstation keeps the key in Implantacao.ini beside the executable
// (section SEGREDOS, key CHAVE_INSTALACAO), itself protected with that
// machine's key (TProtecaoSegredo), so the file copied to another computer
// does not carry it. It travels between workstations only as a file
// exported with a password (PBKDF2-HMAC-SHA256 + AES-256-GCM).
//
// An object may also stand for a key this workstation does not have: its
// use then raises the reason, naming the command that brings the key.
class TChaveInstalacao {
public:
    static constexpr int kTamanho = 32;
    static constexpr int kTamanhoMinimoSenha = 8;

    TChaveInstalacao(const TChaveInstalacao&) = delete;
    TChaveInstalacao& operator=(const TChaveInstalacao&) = delete;
    ~TChaveInstalacao();

    static QString Prefixo();
    static bool IsProtegido(const QString& aValor);

    // A new random key.
    static TChaveInstalacaoPtr doGerar();
    // A key this workstation does not have, with the reason its use raises.
    static TChaveInstalacaoPtr doAusente(const QString& aMotivo = MensagemAusente());
    // "Esta estação não tem a chave de instalação ..." with the commands that bring it.
    static QString MensagemAusente();

    // The key kept in aArquivo (an Implantacao.ini); nullptr when the file has
    // none. Raises when it is there but does not open on this machine.
    static TChaveInstalacaoPtr doLer(const QString& aArquivo);
    // The same for the program's start-up: never raises; a missing or
    // unreadable key gives an absent one carrying the reason.
    static TChaveInstalacaoPtr doCarregar(const QString& aArquivo);
    // Whether aArquivo has a key entry at all (readable here or not).
    static bool IsGravada(const QString& aArquivo);
    // Writes the key into aArquivo, protected for this machine (other
    // settings of the file are kept).
    void doGravar(const QString& aArquivo) const;

    // The key as a file protected with aSenha (at least kTamanhoMinimoSenha
    // characters); an existing file is never overwritten.
    void doExportar(const QString& aArquivo, const QString& aSenha) const;
    // The key of a file doExportar wrote; a wrong password or a changed file
    // raises, without telling which.
    static TChaveInstalacaoPtr doImportar(const QString& aArquivo, const QString& aSenha);

    bool IsDisponivel() const { return !fChave.isEmpty(); }
    const QString& Motivo() const { return fMotivo; }
    // Short fingerprint ("1A2B-3C4D-5E6F-7A8B") for operators to compare
    // workstations; it tells nothing of the key. Empty when absent.
    QString Impressao() const;
    bool IsMesmaChave(const TChaveInstalacao& aOutra) const;

    // Empty text stays empty. Raises the reason when the key is absent.
    QString doProteger(const QString& aTexto) const;
    // Only values with the prefix; raises when the key is absent or the value
    // does not open with it (another installation's key, or damaged).
    QString doDesproteger(const QString& aValor) const;

private:
    TChaveInstalacao(QByteArray aChave, QString aMotivo);

    QByteArray fChave;
    QString fMotivo;
};
