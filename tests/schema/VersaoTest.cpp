#include "core/Erro.h"
#include "schema/DataModulePrincipal.h"

#include <gtest/gtest.h>

namespace {

TEST(LimpaVersao, NumeroComparavel) {
    struct Caso {
        const char* linha;
        const char* limpa;
        qint64 numero;
    };
    const Caso casos[] = {
        {"3.0.1.12", "3.0.1.12", 3000112},
        {"-- Versão 3.1.0.0", "3.1.0.0", 3010000},
        {"-- versao 3.0.2.0", "3.0.2.0", 3000200},
        {"-- VERSÃO 3.0.0.5\r", "3.0.0.5", 3000005},
        {" 10 . 2 . 3 . 4 ", "10.2.3.4", 10020304},
        // Parts above 99 are written in full: the rule does not carry.
        {"3.0.100.1", "3.0.100.1", 30010001},
        {"3.0.1.2.9", "3.0.1.2.9", 3000102},
    };
    for (const auto& c : casos) {
        // The outputs start at sentinel values, so the checks prove they were overwritten.
        QString limpa = QStringLiteral("antes");
        qint64 numero = -1;
        Tdm::doLimpaVersao(QString::fromUtf8(c.linha), limpa, numero);
        EXPECT_EQ(limpa, QString::fromUtf8(c.limpa)) << c.linha;
        EXPECT_EQ(numero, c.numero) << c.linha;
    }
    // Server 3.0.1.0 against running 3.0.0.12: an update exists.
    QString l;
    qint64 servidor = 0;
    qint64 local = 0;
    Tdm::doLimpaVersao("3.0.1.0", l, servidor);
    Tdm::doLimpaVersao("3.0.0.12", l, local);
    EXPECT_GT(servidor, local);
}

TEST(LimpaVersao, FalhasComPrefixo) {
    // The inputs cover too few parts, no digits, a non-numeric part, an empty part, a negative
    // part, and a part too large for qint64.
    for (const char* linha : {"3.0.1", "", "-- comentário qualquer", "3.0.x.1", "3.0..1", "3.-1.0.0",
                              "99999999999999999999.0.0.0"}) {
        QString limpa;
        qint64 numero = 7;
        try {
            Tdm::doLimpaVersao(QString::fromUtf8(linha), limpa, numero);
            ADD_FAILURE() << "sem erro: " << linha;
        } catch (const EKardoException& e) {
            EXPECT_TRUE(e.Mensagem().startsWith("Erro: \r\n")) << e.Mensagem().toStdString();
            EXPECT_GT(e.Mensagem().size(), 8) << linha;
        }
        // On failure the number keeps its previous value.
        EXPECT_EQ(numero, 7) << linha;
    }
    QString limpa;
    qint64 numero = 0;
    // The cleaned text is given back even when the number fails.
    EXPECT_THROW(Tdm::doLimpaVersao("-- Versão 3.0.1", limpa, numero), EKardoException);
    EXPECT_EQ(limpa, "3.0.1");
}

} // namespace
