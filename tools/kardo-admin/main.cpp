// kardo-admin: preparation of a new installation.
//
//   kardo-admin criar-ini [--pasta PASTA]   String_Conexao.ini for the embedded
//                                           Firebird database (default: the
//                                           folder of this executable)
//   kardo-admin criar-banco [--ini ARQUIVO] the database that file describes,
//                                           with every table and initial rows
//
// Exit status: 0 done, 1 refused or failed (nothing or nothing more changed),
// 2 wrong arguments.

#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "schema/ServiceCriacaoBanco.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTextStream>

namespace {

constexpr int kSucesso = 0;
constexpr int kRecusa = 1;
constexpr int kArgumentosInvalidos = 2;

const char* const kUso =
    "uso: kardo-admin criar-ini [--pasta PASTA]\n"
    "     kardo-admin criar-banco [--ini ARQUIVO]\n"
    "\n"
    "  criar-ini    grava String_Conexao.ini em PASTA (padrão: a pasta do kardo-admin)\n"
    "               para o banco Firebird embarcado PASTA/dados/KARDO.FDB\n"
    "  criar-banco  cria o banco de dados descrito em ARQUIVO (padrão: String_Conexao.ini\n"
    "               da pasta atual), com todas as tabelas e os dados iniciais\n";

QTextStream& saida() {
    static QTextStream s(stdout);
    return s;
}

QTextStream& erro() {
    static QTextStream s(stderr);
    return s;
}

int argumentosInvalidos(const QString& aMotivo) {
    erro() << "Erro: " << aMotivo << "\n\n" << kUso;
    erro().flush();
    return kArgumentosInvalidos;
}

QString segundos(qint64 aMs) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(aMs) / 1000.0, 'f', 1) +
           QStringLiteral(" s");
}

// The value of the only option a command takes (empty when not given); false
// for anything else on the line.
bool lerOpcao(const QStringList& aArgs, const QString& aOpcao, QString& aValor, QString& aMotivo) {
    for (qsizetype i = 2; i < aArgs.size(); ++i) {
        if (aArgs.at(i) == aOpcao) {
            if (i + 1 >= aArgs.size() || aArgs.at(i + 1).isEmpty()) {
                aMotivo = QStringLiteral("a opção %1 precisa de um valor.").arg(aOpcao);
                return false;
            }
            if (!aValor.isEmpty()) {
                aMotivo = QStringLiteral("a opção %1 foi informada mais de uma vez.").arg(aOpcao);
                return false;
            }
            aValor = aArgs.at(++i);
        } else {
            aMotivo = QStringLiteral("argumento desconhecido \"%1\".").arg(aArgs.at(i));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        return argumentosInvalidos(QStringLiteral("informe o comando."));
    }
    const QString comando = args.at(1);
    if (comando == QLatin1String("--ajuda") || comando == QLatin1String("-h") ||
        comando == QLatin1String("--help")) {
        saida() << kUso;
        return kSucesso;
    }

    QString motivo;
    try {
        if (comando == QLatin1String("criar-ini")) {
            QString pasta;
            if (!lerOpcao(args, QStringLiteral("--pasta"), pasta, motivo)) {
                return argumentosInvalidos(motivo);
            }
            const QString arquivo = TServiceCriacaoBanco::doCriarIni(
                pasta.isEmpty() ? TContextoAplicacao::PastaExecutavel() : pasta);
            saida() << "Arquivo de configuração criado: " << arquivo << "\n";
            return kSucesso;
        }
        if (comando == QLatin1String("criar-banco")) {
            QString ini;
            if (!lerOpcao(args, QStringLiteral("--ini"), ini, motivo)) {
                return argumentosInvalidos(motivo);
            }
            const TResultadoCriacaoBanco r = TServiceCriacaoBanco::doCriarBanco(ini);
            saida() << QStringLiteral("Banco de dados criado: %1 — %2 tabelas e %3 registros iniciais "
                                      "(tabelas em %4, dados iniciais em %5).\n")
                           .arg(r.Banco)
                           .arg(r.Tabelas)
                           .arg(r.LinhasIniciais)
                           .arg(segundos(r.MsEsquema), segundos(r.MsDadosIniciais));
            return kSucesso;
        }
    } catch (const std::exception& e) {
        erro() << "Erro: " << doMensagemDe(e) << "\n";
        return kRecusa;
    }
    return argumentosInvalidos(QStringLiteral("comando desconhecido \"%1\".").arg(comando));
}
