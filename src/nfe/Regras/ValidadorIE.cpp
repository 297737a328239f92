#include "nfe/Regras/ValidadorIE.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// How the weighted sum of a check digit becomes the digit.
enum class TRegraDV {
    // r = sum mod 11; 0 when r is 0 or 1, else 11 − r. Written by some states
    // as "11 − r, and 0 when that gives 10 or 11": the same digit.
    Modulo11,
    // d = 11 − (sum mod 11); 10 and 11 lose ten (become 0 and 1).
    Modulo11Menos10,
    // d = (sum × 10) mod 11; 10 becomes 0.
    Produto10Modulo11,
    // The rightmost digit of sum mod 11 (10 → 0).
    RestoModulo11,
    // r = sum mod 10; 0 when r is 0, else 10 − r.
    Modulo10,
    // As Modulo10, each product counting as the sum of its digits.
    Modulo10SomaAlgarismos,
    // d = sum mod 9.
    Modulo9,
    // A sum below 11 gives 11 − sum; otherwise Modulo11.
    Amazonas,
    // Modulo11, but remainder 1 gives 1 for the numbers 10103105 to 10119997;
    // 11094402 may end in 0 or 1.
    Goias,
    // The first eight digits choose p and d (03000001-03017000: p 5, d 0;
    // 03017001-03019022: p 9, d 1; above: p 0, d 0); p is added to the sum,
    // r = sum mod 11, digit = 11 − r, 10 → 0, 11 → d.
    Amapa,
};

// One check digit: its position in the digits and the weight of every
// position that takes part (0 = position left out).
struct TDigitoIE {
    int fPosicao;
    std::array<int, 13> fPesos;
    TRegraDV fRegra;
};

// One accepted shape of a state's registration.
struct TFormatoIE {
    const char* fUF;
    int fTamanho;            // digits, without the "P" of SP rural producers
    const char* fInicios;    // accepted beginnings, "|"-separated, "?" = any digit; nullptr = any
    bool fProdutorRural;     // SP: "P" before the digits
    bool fCompletarComZeros; // shorter numbers get zeros on the left up to fTamanho
    int fQuantidadeDigitos;
    std::array<TDigitoIE, 2> fDigitos;
};

constexpr TDigitoIE cSemDigito{0, {}, TRegraDV::Modulo11};

// clang-format off
// Each state's rules as published on SINTEGRA's "Conferência de Inscrições
// Estaduais" pages (and the states' own pages where newer). Positions count
// from 0 on the left; weights are listed from the first position.
const TFormatoIE cFormatosIE[] = {
    // AC: 13 digits starting 01; two digits, weights 4,3,2,9…2 and 5,4,3,2,9…2.
    {"AC", 13, "01", false, false, 2, {{{11, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11},
                                        {12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}}}},
    // AL: 9 digits starting 24, third digit the company type (0 normal,
    // 3 rural producer, 5 substitute, 7 street micro-company, 8 micro-company).
    {"AL", 9, "240|243|245|247|248", false, false, 1,
     {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Produto10Modulo11}, cSemDigito}}},
    // AP: 9 digits starting 03; p/d by range.
    {"AP", 9, "03", false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Amapa}, cSemDigito}}},
    // AM: 9 digits.
    {"AM", 9, nullptr, false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Amazonas}, cSemDigito}}},
    // BA, 8 digits: the first digit chooses modulus 10 (0-5, 8) or 11 (6, 7, 9).
    // The last digit is computed first (weights 7…2 over six digits) and takes
    // part in the other one (weights 8…2 over the six digits and the last).
    {"BA", 8, "0|1|2|3|4|5|8", false, false, 2, {{{7, {7, 6, 5, 4, 3, 2}, TRegraDV::Modulo10},
                                                   {6, {8, 7, 6, 5, 4, 3, 0, 2}, TRegraDV::Modulo10}}}},
    {"BA", 8, "6|7|9", false, false, 2, {{{7, {7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11},
                                          {6, {8, 7, 6, 5, 4, 3, 0, 2}, TRegraDV::Modulo11}}}},
    // BA, 9 digits: the same with the second digit choosing the modulus.
    {"BA", 9, "?0|?1|?2|?3|?4|?5|?8", false, false, 2, {{{8, {8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo10},
                                                          {7, {9, 8, 7, 6, 5, 4, 3, 0, 2}, TRegraDV::Modulo10}}}},
    {"BA", 9, "?6|?7|?9", false, false, 2, {{{8, {8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11},
                                             {7, {9, 8, 7, 6, 5, 4, 3, 0, 2}, TRegraDV::Modulo11}}}},
    // CE: 9 digits.
    {"CE", 9, nullptr, false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // DF: 13 digits starting 07 or 08; as AC.
    {"DF", 13, "07|08", false, false, 2, {{{11, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11},
                                           {12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}}}},
    // ES: 9 digits.
    {"ES", 9, nullptr, false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // GO: 9 digits starting 10, 11, 15 or (newer series) 20 to 29.
    {"GO", 9, "10|11|15|2?", false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Goias}, cSemDigito}}},
    // MA: 9 digits starting 12.
    {"MA", 9, "12", false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // MT: 11 digits, shorter numbers completed with zeros on the left.
    {"MT", 11, nullptr, false, true, 1, {{{10, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // MS: 9 digits starting 28 or (newer series) 50.
    {"MS", 9, "28|50", false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // MG: 13 digits. First digit: a zero is inserted after the 3-digit city
    // code and the 12 digits get weights 1,2,1,2… from the left; the inserted
    // zero takes a 2, so the original digits get 1,2,1 | 1,2,1,2,1,2,1,2.
    // Products count as the sum of their digits. Second digit: the 12 digits
    // (with the first check digit) with weights 2…11, 2, 3 from the right.
    {"MG", 13, nullptr, false, false, 2,
     {{{11, {1, 2, 1, 1, 2, 1, 2, 1, 2, 1, 2}, TRegraDV::Modulo10SomaAlgarismos},
       {12, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}}}},
    // PA: 9 digits starting 15.
    {"PA", 9, "15", false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // PB: 9 digits.
    {"PB", 9, nullptr, false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // PR: 10 digits, two check digits with weights 2…7 from the right.
    {"PR", 10, nullptr, false, false, 2, {{{8, {3, 2, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11},
                                           {9, {4, 3, 2, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}}}},
    // PE: 9 digits (e-Fisco), two check digits.
    {"PE", 9, nullptr, false, false, 2, {{{7, {8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11},
                                          {8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}}}},
    // PE: 14 digits (former CACEPE registrations).
    {"PE", 14, nullptr, false, false, 1,
     {{{13, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11Menos10}, cSemDigito}}},
    // PI: 9 digits.
    {"PI", 9, nullptr, false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // RJ: 8 digits.
    {"RJ", 8, nullptr, false, false, 1, {{{7, {2, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // RN: 9 or 10 digits starting 20.
    {"RN", 9, "20", false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Produto10Modulo11}, cSemDigito}}},
    {"RN", 10, "20", false, false, 1,
     {{{9, {10, 9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Produto10Modulo11}, cSemDigito}}},
    // RS: 10 digits (3-digit city code + 6-digit number + digit).
    {"RS", 10, nullptr, false, false, 1, {{{9, {2, 9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // RO: 9 digits before 08/2000 (city code + 5 digits, only these weighted)
    // and 14 digits since.
    {"RO", 9, nullptr, false, false, 1, {{{8, {0, 0, 0, 6, 5, 4, 3, 2}, TRegraDV::Modulo11Menos10}, cSemDigito}}},
    {"RO", 14, nullptr, false, false, 1,
     {{{13, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11Menos10}, cSemDigito}}},
    // RR: 9 digits starting 24, weights 1…8, modulus 9.
    {"RR", 9, "24", false, false, 1, {{{8, {1, 2, 3, 4, 5, 6, 7, 8}, TRegraDV::Modulo9}, cSemDigito}}},
    // SC: 9 digits.
    {"SC", 9, nullptr, false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // SP industry and commerce: 12 digits, the 9th and the 12th are check digits.
    {"SP", 12, nullptr, false, false, 2, {{{8, {1, 3, 4, 5, 6, 7, 8, 10}, TRegraDV::RestoModulo11},
                                           {11, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::RestoModulo11}}}},
    // SP rural producer: "P" + 12 digits, the 9th digit is the check digit.
    {"SP", 12, nullptr, true, false, 1, {{{8, {1, 3, 4, 5, 6, 7, 8, 10}, TRegraDV::RestoModulo11}, cSemDigito}}},
    // SE: 9 digits.
    {"SE", 9, nullptr, false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    // TO: 9 digits (current), or 11 digits whose 3rd and 4th digits are the
    // category (01 rural producer, 02 industry and commerce, 03 rudimentary
    // company, 99 old register) and stay out of the sum.
    {"TO", 9, nullptr, false, false, 1, {{{8, {9, 8, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
    {"TO", 11, "??01|??02|??03|??99", false, false, 1,
     {{{10, {9, 8, 0, 0, 7, 6, 5, 4, 3, 2}, TRegraDV::Modulo11}, cSemDigito}}},
};
// clang-format on

int doDigito(const QString& aDigitos, qsizetype aPosicao) {
    return aDigitos.at(aPosicao).unicode() - u'0';
}

int doModulo11(int aSoma) {
    const int lResto = aSoma % 11;
    return lResto < 2 ? 0 : 11 - lResto;
}

bool IsDigitoCorreto(const TDigitoIE& aRegra, const QString& aDigitos) {
    int lSoma = 0;
    for (qsizetype i = 0; i < aDigitos.size() && i < static_cast<qsizetype>(aRegra.fPesos.size()); ++i) {
        const int lProduto = doDigito(aDigitos, i) * aRegra.fPesos[static_cast<std::size_t>(i)];
        lSoma += aRegra.fRegra == TRegraDV::Modulo10SomaAlgarismos ? lProduto / 10 + lProduto % 10 : lProduto;
    }
    const int lInformado = doDigito(aDigitos, aRegra.fPosicao);

    switch (aRegra.fRegra) {
    case TRegraDV::Modulo11:
        return lInformado == doModulo11(lSoma);
    case TRegraDV::Modulo11Menos10: {
        const int lDigito = 11 - lSoma % 11;
        return lInformado == (lDigito >= 10 ? lDigito - 10 : lDigito);
    }
    case TRegraDV::Produto10Modulo11:
        return lInformado == (lSoma * 10) % 11 % 10;
    case TRegraDV::RestoModulo11:
        return lInformado == lSoma % 11 % 10;
    case TRegraDV::Modulo10:
    case TRegraDV::Modulo10SomaAlgarismos:
        return lInformado == (10 - lSoma % 10) % 10;
    case TRegraDV::Modulo9:
        return lInformado == lSoma % 9;
    case TRegraDV::Amazonas:
        // Below 11 the digit would be 11 − sum; 10 and 11 are no digit.
        return lInformado == (lSoma < 11 ? 11 - lSoma : doModulo11(lSoma));
    case TRegraDV::Goias: {
        const int lNumero = aDigitos.left(8).toInt();
        if (lNumero == 11094402) {
            return lInformado == 0 || lInformado == 1;
        }
        const int lResto = lSoma % 11;
        if (lResto == 1) {
            return lInformado == (lNumero >= 10103105 && lNumero <= 10119997 ? 1 : 0);
        }
        return lInformado == doModulo11(lSoma);
    }
    case TRegraDV::Amapa: {
        const int lNumero = aDigitos.left(8).toInt();
        int lP = 0;
        int lD = 0;
        if (lNumero >= 3000001 && lNumero <= 3017000) {
            lP = 5;
        } else if (lNumero >= 3017001 && lNumero <= 3019022) {
            lP = 9;
            lD = 1;
        }
        const int lDigito = 11 - (lSoma + lP) % 11;
        return lInformado == (lDigito == 10 ? 0 : lDigito == 11 ? lD : lDigito);
    }
    }
    return false;
}

bool IsInicioAceito(const char* aInicios, const QString& aDigitos) {
    if (aInicios == nullptr) {
        return true;
    }
    const QStringList lPadroes = QString::fromLatin1(aInicios).split(u'|');
    return std::any_of(lPadroes.cbegin(), lPadroes.cend(), [&](const QString& aPadrao) {
        if (aPadrao.size() > aDigitos.size()) {
            return false;
        }
        for (qsizetype i = 0; i < aPadrao.size(); ++i) {
            if (aPadrao.at(i) != u'?' && aPadrao.at(i) != aDigitos.at(i)) {
                return false;
            }
        }
        return true;
    });
}

enum class TFalhaIE { Tamanho, Inicio, Digito };

QString doMensagem(const QString& aIE, const QString& aUF, const QString& aMotivo) {
    return QStringLiteral("Inscrição Estadual \"%1\" inválida para a UF %2: %3").arg(aIE, aUF, aMotivo);
}

QString doTamanhosAceitos(const QString& aUF, bool aProdutorRural) {
    QStringList lTamanhos;
    for (const TFormatoIE& lFormato : cFormatosIE) {
        if (aUF != QLatin1String(lFormato.fUF) || lFormato.fProdutorRural != aProdutorRural) {
            continue;
        }
        const QString lTexto = lFormato.fCompletarComZeros ? QStringLiteral("até %1").arg(lFormato.fTamanho)
                                                           : QString::number(lFormato.fTamanho);
        if (!lTamanhos.contains(lTexto)) {
            lTamanhos.append(lTexto);
        }
    }
    return lTamanhos.join(QStringLiteral(" ou "));
}

} // namespace

QString doValidarIE(const QString& aIE, const QString& aUF) {
    const QString lUF = aUF.trimmed().toUpper();
    const bool lUFConhecida =
        std::any_of(std::begin(cFormatosIE), std::end(cFormatosIE),
                    [&](const TFormatoIE& aFormato) { return lUF == QLatin1String(aFormato.fUF); });
    if (!lUFConhecida) {
        return QStringLiteral("UF \"%1\" inválida para conferir a Inscrição Estadual").arg(aUF.trimmed());
    }
    const QString lIE = aIE.trimmed();
    if (lIE.isEmpty()) {
        return QStringLiteral("Inscrição Estadual não informada");
    }
    if (lIE.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0) {
        return {};
    }

    // Only SP rural producers carry a letter, the leading "P".
    const bool lProdutorRural = lIE.front() == u'P' || lIE.front() == u'p';
    QString lDigitos;
    for (qsizetype i = lProdutorRural ? 1 : 0; i < lIE.size(); ++i) {
        const QChar c = lIE.at(i);
        if (c >= u'0' && c <= u'9') {
            lDigitos.append(c);
        } else if (c != u'.' && c != u'-' && c != u'/' && !c.isSpace()) {
            return doMensagem(lIE, lUF, QStringLiteral("contém caracteres não permitidos"));
        }
    }
    const bool lTemFormatoRural =
        std::any_of(std::begin(cFormatosIE), std::end(cFormatosIE), [&](const TFormatoIE& aFormato) {
            return lUF == QLatin1String(aFormato.fUF) && aFormato.fProdutorRural;
        });
    if (lProdutorRural && !lTemFormatoRural) {
        return doMensagem(lIE, lUF, QStringLiteral("contém caracteres não permitidos"));
    }
    if (lDigitos.isEmpty()) {
        return doMensagem(lIE, lUF, QStringLiteral("não contém dígitos"));
    }

    TFalhaIE lFalha = TFalhaIE::Tamanho;
    for (const TFormatoIE& lFormato : cFormatosIE) {
        if (lUF != QLatin1String(lFormato.fUF) || lFormato.fProdutorRural != lProdutorRural) {
            continue;
        }
        QString lNumero = lDigitos;
        if (lFormato.fCompletarComZeros && lNumero.size() < lFormato.fTamanho) {
            lNumero = lNumero.rightJustified(lFormato.fTamanho, u'0');
        }
        if (lNumero.size() != lFormato.fTamanho) {
            continue;
        }
        if (!IsInicioAceito(lFormato.fInicios, lNumero)) {
            lFalha = std::max(lFalha, TFalhaIE::Inicio);
            continue;
        }
        const auto lFimDigitos = lFormato.fDigitos.cbegin() + lFormato.fQuantidadeDigitos;
        if (std::all_of(lFormato.fDigitos.cbegin(), lFimDigitos,
                        [&](const TDigitoIE& aDigito) { return IsDigitoCorreto(aDigito, lNumero); })) {
            return {};
        }
        lFalha = TFalhaIE::Digito;
    }

    switch (lFalha) {
    case TFalhaIE::Tamanho:
        return doMensagem(lIE, lUF,
                          QStringLiteral("deve ter %1 dígitos").arg(doTamanhosAceitos(lUF, lProdutorRural)));
    case TFalhaIE::Inicio:
        return doMensagem(lIE, lUF, QStringLiteral("o início não corresponde a uma inscrição do estado"));
    case TFalhaIE::Digito:
        break;
    }
    return doMensagem(lIE, lUF, QStringLiteral("dígito verificador incorreto"));
}

bool IsIEValida(const QString& aIE, const QString& aUF) {
    return doValidarIE(aIE, aUF).isEmpty();
}
