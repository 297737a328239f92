#pragma once

#include <QString>

// Reads and writes one value of a settings (INI) file per call, with the
// semantics of the Windows profile routines the settings file was made for:
// section and key names are case-insensitive, values are trimmed, a missing
// file or key reads as the caller's default and the first write creates the
// file. Each call opens the file, does its one access and closes it, so a
// change is seen by the next read anywhere in the program.
//
// A relative file name is taken from the process's working directory; an
// empty name means "String_Conexao.ini" ("VersaoServidor.ini" for
// doLeStringVersao). Secret keys (Password, SMTP_KEY) are written protected
// and read back in clear; a plain value in the file is read unchanged.
class THelperIni {
public:
    static QString doLeString(const QString& ASecao, const QString& ACampo, const QString& APadrao,
                              const QString& AFile = {});
    static int doLeInteger(const QString& ASecao, const QString& ACampo, int APadrao,
                           const QString& AFile = {});
    static bool doLeBoolean(const QString& ASecao, const QString& ACampo, bool APadrao,
                            const QString& AFile = {});
    // The value as the file keeps it: a secret key's protected form is not opened.
    static QString doLeStringGravada(const QString& ASecao, const QString& ACampo, const QString& APadrao,
                                     const QString& AFile = {});
    static QString doLeStringVersao(const QString& ASecao, const QString& ACampo, const QString& APadrao,
                                    const QString& AFile = {});

    static void doGravaString(const QString& ASecao, const QString& ACampo, const QString& AValor,
                              const QString& AFile = {});
    static void doGravaInteger(const QString& ASecao, const QString& ACampo, int AValor,
                               const QString& AFile = {});
    static void doGravaBoolean(const QString& ASecao, const QString& ACampo, bool AValor,
                               const QString& AFile = {});

    // Full path of the file a call with `AFile` uses.
    static QString doCaminhoArquivo(const QString& AFile,
                                    const QString& aNomePadrao = QStringLiteral("String_Conexao.ini"));

    static bool IsCampoSecreto(const QString& ACampo);

    // Integer text as the profile routines accept it: decimal, or hexadecimal
    // with "0x" (or "$"), optional sign, surrounding blanks ignored.
    static bool doConverteInteiro(const QString& aTexto, int& aValor);
};
