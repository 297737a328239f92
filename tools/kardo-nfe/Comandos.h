#pragma once

// Sub-command registry of kardo-nfe. Each Cmd*.cpp file registers one
// sub-command with a static TRegistroComando:
//
//   static TRegistroComando registro{"chave", "--cuf N --aamm AAMM ...",
//                                    "monta a chave de acesso de 44 dígitos", &executar};
//
// The handler receives the arguments after the sub-command name and returns the
// exit status: kSucesso, kRecusa (document refused, operation failed) or
// kArgumentosInvalidos (after calling argumentosInvalidos()).

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <map>

namespace kardonfe {

constexpr int kSucesso = 0;
constexpr int kRecusa = 1;
constexpr int kArgumentosInvalidos = 2;

using TExecutaComando = std::function<int(const QStringList& aArgs)>;

struct TComando {
    QString uso;       // the arguments, as shown in the usage text
    QString descricao; // one line, Portuguese
    TExecutaComando executa;
};

// Sub-commands by name, in name order.
std::map<QString, TComando>& comandos();

struct TRegistroComando {
    TRegistroComando(const char* aNome, const char* aUso, const char* aDescricao, TExecutaComando aExecuta);
};

QTextStream& saida(); // standard output (UTF-8)
QTextStream& erro();  // standard error (UTF-8)

// Prints "Erro: <motivo>" and the usage text to standard error; returns
// kArgumentosInvalidos.
int argumentosInvalidos(const QString& aMotivo);

// Options of the form "--nome valor" and flags "--nome"; the rest are positional.
// An option missing its value, or not in aAceitas, is a bad argument.
struct TArgumentos {
    std::map<QString, QString> opcoes;
    QStringList posicionais;
};
// false (with aMotivo filled) for an unknown option or a missing value. Names in
// aFlags take no value.
bool lerArgumentos(const QStringList& aArgs, const QStringList& aAceitas, const QStringList& aFlags,
                   TArgumentos& aSaida, QString& aMotivo);

// Sub-commands that paint (printed documents) need the GUI application's fonts.
bool precisaPintar(const QString& aComando);

} // namespace kardonfe
