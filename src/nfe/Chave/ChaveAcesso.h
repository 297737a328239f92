#pragma once

// The 44-character access key of an NF-e: what goes into it, the random
// numeric code and the modulus-11 check digit. With the alphanumeric CNPJ the
// issuer's first 12 positions (key positions 7 to 18) may hold upper-case
// letters; everything else is digits.

#include <QDate>
#include <QString>
#include <QStringView>

#include <functional>

struct TDadosChaveAcesso {
    int cUF = 0;
    QDate dEmi;        // only year and month go into the key
    QString documento; // issuer CNPJ (numeric or alphanumeric)/CPF, punctuation allowed
    int modelo = 55;
    int serie = 0;
    int nNF = 0;
    int tpEmis = 1;
    int cNF = 0; // 0 (or negative) = draw a code
};

struct TChaveAcesso {
    QString chave; // 44 characters
    int cDV = 0;
    int cNF = 0; // read back from the key, so a drawn code is kept
};

// Uniform integer in [0, aLimite); an empty function uses the system generator.
using TSorteioCodigo = std::function<int(int aLimite)>;

// Throws EKardoException when a part does not fit its digits.
TChaveAcesso doMontarChaveAcesso(const TDadosChaveAcesso& aDados, const TSorteioCodigo& aSorteio = {});
// An 8-digit code that is neither nNF nor one of the forbidden codes.
int doSortearCodigoNumerico(int anNF, const TSorteioCodigo& aSorteio = {});
// False when equal to nNF, in the forbidden list for that many digits, or not
// representable in that many digits.
bool IsCodigoNumericoValido(int acNF, int anNF, int aDigitos = 8);
// Modulus-11 check digit (weights 2..9 from the right; remainder 0 or 1 gives
// 0). Each character counts as its code minus that of "0", as the alphanumeric
// CNPJ defines it: digits are themselves, "A" is 17 ... "Z" is 42. Characters
// other than digits and upper-case letters are skipped.
int doDigitoModulo11(QStringView aCaracteres);
// 44 characters (6 digits, 12 digits or upper-case letters, 26 digits) with a
// right check digit.
bool IsChaveAcessoValida(const QString& aChave);
// The key characters of a text: an "NFe" prefix and punctuation dropped,
// lower-case letters raised ("NFe3526…" or a key typed with spaces gives the key).
QString doCaracteresChave(const QString& aTexto);
