/*
 * Checks the text-formatting helpers that the NF-e XML relies on. Decimals are rounded half away
 * from zero to a fixed number of places, with optional suppression of the decimals for whole
 * values. Free text is cleaned down to printable ASCII. A UTC offset is chosen per state and date,
 * and "now" and date-times are rendered in the offset picked by the configured detection mode.
 * Each helper is called directly with table-driven cases, so each row fixes one rule of the output
 * format.
 */
#include "nfe/Xml/FormatoNFe.h"
#include "support/MensagemErro.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

TEST(FormatoNFe, DecimaisExatosComArredondamentoParaLongeDoZero) {
    struct TCaso {
        double valor;
        int casas;
        const char* esperado;
    };
    const TCaso casos[] = {
        {12, 10, "12.0000000000"}, // tcDe10
        {3, 4, "3.0000"},          // tcDe4
        {0, 2, "0.00"},            // required zero
        {0.125, 2, "0.13"},        // a tie in decimal, below it in binary
        {1.005, 2, "1.01"},
        {2.675, 2, "2.68"},
        {-1.005, 2, "-1.01"},
        {-0.005, 2, "-0.01"},
        {-0.001, 2, "0.00"}, // never "-0.00"
        {-0.0, 2, "0.00"},
        {9.995, 2, "10.00"}, // carry into the integer part
        {999.9999, 2, "1000.00"},
        {1234567.891, 2, "1234567.89"}, // no thousands separator
        {0.1 + 0.2, 2, "0.30"},
        {0.00005, 4, "0.0001"},
        {1e-7, 4, "0.0000"},
        {1.23456789012, 10, "1.2345678901"},
        {19.9, 3, "19.900"},
        {0.5, 0, "1"},
        {-0.5, 0, "-1"},
        {123456789012.34, 2, "123456789012.34"},
    };
    // Each failure prints the input value and place count, so the failing row can be identified.
    for (const TCaso& c : casos) {
        EXPECT_EQ(doFormatarDecimalNFe(c.valor, c.casas), QString::fromLatin1(c.esperado))
            << c.valor << " / " << c.casas;
    }
}

// Passing true as the third argument drops the decimals only when the value is whole. 2.5 keeps
// both places ("2.50"), and 1e20 is written out in full rather than in exponent form.
TEST(FormatoNFe, SuprimirDecimaisSoParaValorInteiro) {
    EXPECT_EQ(doFormatarDecimalNFe(2.0, 2, true), QStringLiteral("2"));
    EXPECT_EQ(doFormatarDecimalNFe(-7.0, 4, true), QStringLiteral("-7"));
    EXPECT_EQ(doFormatarDecimalNFe(-0.0, 2, true), QStringLiteral("0"));
    EXPECT_EQ(doFormatarDecimalNFe(2.5, 2, true), QStringLiteral("2.50"));
    EXPECT_EQ(doFormatarDecimalNFe(1e20, 2, true), QStringLiteral("100000000000000000000"));
}

// The test asks only that some error is raised for NaN and infinity. The "<nenhum erro>" text is
// what mensagemDe yields when the call completes without one, so the message wording itself is not
// checked.
TEST(FormatoNFe, ValorNaoFinitoEhRecusado) {
    EXPECT_NE(mensagemDe([] { doFormatarDecimalNFe(std::numeric_limits<double>::quiet_NaN(), 2); }),
              QStringLiteral("<nenhum erro>"));
    EXPECT_NE(mensagemDe([] { doFormatarDecimalNFe(std::numeric_limits<double>::infinity(), 2); }),
              QStringLiteral("<nenhum erro>"));
}

// The arguments are the text, whether to strip accents, whether to collapse spaces, and the text
// that replaces each line break. In the first case the ends are trimmed, "\r\n" counts as one
// break, and the ordinal signs disappear instead of becoming spaces.
TEST(FormatoNFe, LimpezaDeTexto) {
    const QString quebra = QStringLiteral("|");
    // Accents, a double space, a line break and the ordinal sign.
    EXPECT_EQ(doLimparTextoNFe(QStringLiteral("  Ação  do\r\nNº 1º "), true, true, quebra),
              QStringLiteral("Acao do|N 1"));
    // Every Latin-1 letter maps to exactly one ASCII character, so the output has the same length
    // as the input. Symbols also map, for example "×" to "x" and "÷" to "/".
    EXPECT_EQ(
        doLimparTextoNFe(QStringLiteral("ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ"),
                         true, true, quebra),
        QStringLiteral("AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbBaaaaaaaceeeeiiiionooooo/0uuuuyby"));
    struct TCaso {
        QString entrada;
        bool acentos;
        bool espacos;
        QString esperado;
    };
    // With accent stripping on, each character outside printable ASCII becomes one space,
    // including an emoji made of two UTF-16 units. A combining accent is dropped entirely. With
    // accents kept, a lone "\r" and a lone "\n" are each still a break. "\r\n\r\n" gives two
    // breaks. XML-special characters pass through untouched.
    const TCaso casos[] = {
        {QStringLiteral("a€b\tc°d"), true, false, QStringLiteral("a b c d")}, // outside printable ASCII
        {QStringLiteral("x😀y"), true, true, QStringLiteral("x y")},           // one space per character
        {QStringLiteral("Jose\u0301"), true, true, QStringLiteral("Jose")},   // combining accent
        {QStringLiteral("um   dois"), true, true, QStringLiteral("um dois")},
        {QStringLiteral("um   dois"), true, false, QStringLiteral("um   dois")},
        {QStringLiteral("Ação\rlinha\nfim"), false, true, QStringLiteral("Ação|linha|fim")},
        {QStringLiteral("a\r\n\r\nb"), true, true, QStringLiteral("a||b")},
        {QStringLiteral("ª <&> \""), true, true, QStringLiteral("<&> \"")}, // escaping is the writer's
    };
    for (const TCaso& c : casos) {
        EXPECT_EQ(doLimparTextoNFe(c.entrada, c.acentos, c.espacos, quebra), c.esperado)
            << c.entrada.toStdString();
    }
    // The break replacement may be longer than one character.
    EXPECT_EQ(doLimparTextoNFe(QStringLiteral("a\nb"), true, true, QStringLiteral(" - ")),
              QStringLiteral("a - b"));
}

// States are given by numeric code. Each date is tested at noon, so only the date decides the
// offset. The SP rows show that summer time starts on its first Sunday and is already over on its
// last Sunday. For 2017/2018 that means -02:00 from 15 Oct 2017 to 17 Feb 2018, and -03:00 again
// on 18 Feb.
TEST(FormatoNFe, FusoPorUFEHorarioDeVerao) {
    struct TCaso {
        int cUF;
        QDate data;
        const char* esperado;
    };
    const TCaso casos[] = {
        {13, QDate(2025, 6, 1), "-04:00"},  // AM
        {12, QDate(2025, 6, 1), "-05:00"},  // AC
        {14, QDate(2025, 6, 1), "-04:00"},  // RR
        {35, QDate(2019, 1, 15), "-02:00"}, // SP, summer 2018/2019
        {35, QDate(2025, 1, 15), "-03:00"}, // SP, no more summer time
        {29, QDate(2017, 12, 1), "-03:00"}, // BA never shifted
        {13, QDate(2017, 12, 1), "-04:00"}, // AM never shifted
        {51, QDate(2017, 12, 1), "-03:00"}, // MT shifts from -04:00
        {53, QDate(2017, 12, 1), "-02:00"}, // DF
        {91, QDate(2017, 12, 1), "-03:00"},
        {0, QDate(2017, 12, 1), "-03:00"}, // unknown state
        // Boundaries: third Sunday of October until the third Sunday of
        // February; first Sunday of November in 2018; nothing from 2019 on.
        {35, QDate(2017, 10, 14), "-03:00"},
        {35, QDate(2017, 10, 15), "-02:00"},
        {35, QDate(2018, 2, 17), "-02:00"},
        {35, QDate(2018, 2, 18), "-03:00"},
        {35, QDate(2018, 10, 21), "-03:00"},
        {35, QDate(2018, 11, 3), "-03:00"},
        {35, QDate(2018, 11, 4), "-02:00"},
        {35, QDate(2019, 2, 16), "-02:00"},
        {35, QDate(2019, 2, 17), "-03:00"},
        {35, QDate(2019, 11, 3), "-03:00"},
        {35, QDate(2019, 12, 15), "-03:00"},
    };
    for (const TCaso& c : casos) {
        EXPECT_EQ(doFusoHorarioUF(c.cUF, QDateTime(c.data, QTime(12, 0))), QString::fromLatin1(c.esperado))
            << c.cUF << " " << c.data.toString(Qt::ISODate).toStdString();
    }
}

// The same local time is rendered under the three detection modes.
TEST(FormatoNFe, DataHoraConformeModoDoFuso) {
    const QDateTime local(QDate(2025, 11, 18), QTime(10, 30, 5), Qt::LocalTime);
    TTimeZoneConf conf;
    // System mode: the machine's offset for that date.
    const int s = local.offsetFromUtc();
    const QString fusoMaquina = QStringLiteral("%1%2:%3")
                                    .arg(s < 0 ? '-' : '+')
                                    .arg(std::abs(s) / 3600, 2, 10, QLatin1Char('0'))
                                    .arg(std::abs(s) % 3600 / 60, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(doDataHoraNFe(local, conf, 13), QStringLiteral("2025-11-18T10:30:05") + fusoMaquina);

    conf.setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    // In the per-state mode the state code decides the offset. 13 gives -04:00 in November 2025.
    // 35 gives -02:00 in January 2019 because of summer time.
    EXPECT_EQ(doDataHoraNFe(local, conf, 13), QStringLiteral("2025-11-18T10:30:05-04:00"));
    EXPECT_EQ(doDataHoraNFe(QDateTime(QDate(2019, 1, 10), QTime(8, 0)), conf, 35),
              QStringLiteral("2019-01-10T08:00:00-02:00"));

    conf.setModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    conf.setTimeZoneStr(QStringLiteral("+01:30"));
    EXPECT_EQ(doDataHoraNFe(local, conf, 13), QStringLiteral("2025-11-18T10:30:05+01:30"));

    // A value read with its own offset keeps it, whatever the setting.
    const QDateTime comFuso(QDate(2025, 11, 18), QTime(10, 30, 5), Qt::OffsetFromUTC, -2 * 3600);
    EXPECT_EQ(doDataHoraNFe(comFuso, conf, 13), QStringLiteral("2025-11-18T10:30:05-02:00"));
    EXPECT_EQ(doDataHoraNFe(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC), conf, 13),
              QStringLiteral("2025-01-02T03:04:05+00:00"));

    // An invalid date-time gives empty strings instead of an error.
    EXPECT_EQ(doDataHoraNFe(QDateTime(), conf, 13), QString());
    EXPECT_EQ(doFusoHorarioNFe(QDateTime(), conf, 13), QString());
}

// doAgoraNFe keeps the instant given and only changes the offset it is shown in. 15:00 at -03:00
// is 18:00 UTC, which shows as 13:00 at the -05:00 of state 12, or as 20:00 at a manual +02:00.
TEST(FormatoNFe, AgoraDasRegrasNoFusoConfigurado) {
    const QDateTime agora(QDate(2025, 11, 18), QTime(15, 0), Qt::OffsetFromUTC, -3 * 3600);
    TTimeZoneConf conf;
    // In the default mode the given instant comes back with its offset unchanged.
    EXPECT_EQ(doAgoraNFe(conf, 12, agora), agora);
    EXPECT_EQ(doAgoraNFe(conf, 12, agora).offsetFromUtc(), -3 * 3600);

    conf.setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    const QDateTime noAcre = doAgoraNFe(conf, 12, agora);
    EXPECT_EQ(noAcre, agora); // the same instant
    EXPECT_EQ(noAcre.offsetFromUtc(), -5 * 3600);
    EXPECT_EQ(noAcre.time(), QTime(13, 0));

    conf.setModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    conf.setTimeZoneStr(QStringLiteral("+02:00"));
    const QDateTime manual = doAgoraNFe(conf, 12, agora);
    EXPECT_EQ(manual, agora);
    EXPECT_EQ(manual.time(), QTime(20, 0));
    // Formatting that result in the same configuration keeps the +02:00 wall-clock time.
    EXPECT_EQ(doDataHoraNFe(manual, conf, 12), QStringLiteral("2025-11-18T20:00:00+02:00"));
}
