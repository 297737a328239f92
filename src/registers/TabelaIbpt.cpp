/*
 * Parses an IBPT table file into a TTabelaIbpt. The bytes are decoded as Windows-1252 and split
 * into lines; the header line is checked, and each later line is split on ';' into 13 fields and
 * turned into a TItemIbpt. Any fault raises EKardoException with the "Erro [LER TABELA IBPT]: "
 * prefix and the line number counted from 1, so no partly read table is returned. The first data
 * row fixes the validity dates and version of the whole table.
 */
#include "registers/TabelaIbpt.h"

#include "core/Erro.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QStringList>

namespace {

const QString kPrefixo = QStringLiteral("Erro [LER TABELA IBPT]: ");
// Field positions: 0 code, 1 ex, 2 type, 3 description, 4 to 7 rates, 8 and 9 validity dates, 11
// version.
constexpr qsizetype kCampos = 13;

[[noreturn]] void doRecusar(qsizetype aLinha, const QString& aMotivo) {
    throw EKardoException(kPrefixo + QStringLiteral("linha %1: %2").arg(aLinha).arg(aMotivo));
}

// The fields of one line; a field between quotes may hold ";" and doubled quotes.
QStringList doCampos(QStringView aLinha, qsizetype aNumero) {
    // The line "a;b""c";x gives the fields a;b"c and x. A trailing ';' yields one more empty
    // field, and an empty line yields a single empty field.
    QStringList campos;
    QString campo;
    qsizetype i = 0;
    while (true) {
        campo.clear();
        if (i < aLinha.size() && aLinha.at(i) == QLatin1Char('"')) {
            ++i;
            while (true) {
                if (i >= aLinha.size()) {
                    doRecusar(aNumero, QStringLiteral("aspas sem fechamento."));
                }
                if (aLinha.at(i) == QLatin1Char('"')) {
                    if (i + 1 < aLinha.size() && aLinha.at(i + 1) == QLatin1Char('"')) {
                        campo.append(QLatin1Char('"'));
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                campo.append(aLinha.at(i++));
            }
            // After a closing quote only ';' or the end of the line may follow, so "ab"c; is
            // refused rather than read as abc.
            if (i < aLinha.size() && aLinha.at(i) != QLatin1Char(';')) {
                doRecusar(aNumero, QStringLiteral("texto depois das aspas de fechamento."));
            }
        } else {
            // An unquoted field runs to the next ';' or the line's end, spaces included. Callers
            // trim only the fields they need trimmed.
            const qsizetype fim = aLinha.indexOf(QLatin1Char(';'), i);
            const qsizetype ate = fim < 0 ? aLinha.size() : fim;
            campo = aLinha.mid(i, ate - i).toString();
            i = ate;
        }
        campos.append(campo);
        if (i >= aLinha.size()) {
            return campos;
        }
        ++i; // the ";"
    }
}

double doAliquota(const QString& aTexto, const char* aNome, qsizetype aLinha) {
    bool ok = false;
    // The C locale fixes '.' as the decimal point whatever the system language. A negative rate is
    // refused like a non-number.
    const double valor = QLocale::c().toDouble(aTexto.trimmed(), &ok);
    if (!ok || valor < 0) {
        doRecusar(aLinha, QStringLiteral("a alíquota %1 \"%2\" não é um número válido.")
                              .arg(QString::fromUtf8(aNome), aTexto));
    }
    return valor;
}

QDate doData(const QString& aTexto, const char* aNome, qsizetype aLinha) {
    // Day, month and four-digit year must come in that order. An impossible day, such as the 31st
    // of a 30-day month, gives an invalid QDate and is refused.
    const QDate data = QDate::fromString(aTexto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!data.isValid()) {
        doRecusar(aLinha, QStringLiteral("a data %1 \"%2\" não é uma data válida (dd/mm/aaaa).")
                              .arg(QString::fromUtf8(aNome), aTexto));
    }
    return data;
}

} // namespace

TTabelaIbpt TTabelaIbpt::doLerArquivo(const QString& aArquivo) {
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EKardoException(
            kPrefixo +
            QStringLiteral("o arquivo \"%1\" não pode ser aberto: %2").arg(aArquivo, arquivo.errorString()));
    }
    return doLer(arquivo.readAll());
}

TTabelaIbpt TTabelaIbpt::doLer(const QByteArray& aConteudo) {
    // A Qt build without this codec stops here instead of misreading accented text.
    QStringDecoder decodificador("Windows-1252");
    if (!decodificador.isValid()) {
        throw EKardoException(kPrefixo + QStringLiteral("a codificação Windows-1252 não está disponível."));
    }
    const QString texto = decodificador(aConteudo);
    // Lines split on '\n'; semCr strips a '\r' left by CRLF files before each line is parsed or
    // compared.
    const QList<QStringView> linhas = QStringView(texto).split(QLatin1Char('\n'));
    qsizetype ultima = linhas.size();
    // Blank lines at the end of the file are no rows.
    while (ultima > 0 && linhas.at(ultima - 1).trimmed().isEmpty()) {
        --ultima;
    }
    const auto semCr = [](QStringView aLinha) {
        return aLinha.endsWith(QLatin1Char('\r')) ? aLinha.chopped(1) : aLinha;
    };
    if (ultima == 0 || semCr(linhas.at(0)).trimmed() != kCabecalho) {
        doRecusar(1, QStringLiteral("o cabeçalho não é o da tabela IBPT (esperado \"%1\").").arg(kCabecalho));
    }

    TTabelaIbpt tabela;
    // n indexes lines from 0, with the header at 0. The reported line is therefore n + 1, and the
    // first data row is n == 1.
    tabela.Itens.reserve(ultima - 1);
    for (qsizetype n = 1; n < ultima; ++n) {
        const qsizetype numero = n + 1;
        const QStringList c = doCampos(semCr(linhas.at(n)), numero);
        // A blank line in the middle parses to one empty field and fails this count.
        if (c.size() != kCampos) {
            doRecusar(numero, QStringLiteral("%1 campos, esperados %2.").arg(c.size()).arg(kCampos));
        }
        TItemIbpt item;
        item.Codigo = c.at(0).trimmed();
        if (item.Codigo.isEmpty()) {
            doRecusar(numero, QStringLiteral("o código está vazio."));
        }
        item.Ex = c.at(1).trimmed();
        bool ok = false;
        // The type must be the integer 0, 1 or 2. The description in c.at(3) is kept untrimmed.
        item.Tipo = c.at(2).trimmed().toInt(&ok);
        if (!ok || item.Tipo < 0 || item.Tipo > 2) {
            doRecusar(numero, QStringLiteral("o tipo \"%1\" não é 0, 1 ou 2.").arg(c.at(2)));
        }
        item.Descricao = c.at(3);
        item.Nacional = doAliquota(c.at(4), "nacional federal", numero);
        item.Importado = doAliquota(c.at(5), "importados federal", numero);
        item.Estadual = doAliquota(c.at(6), "estadual", numero);
        item.Municipal = doAliquota(c.at(7), "municipal", numero);
        const QDate inicio = doData(c.at(8), "de início da vigência", numero);
        const QDate fim = doData(c.at(9), "de fim da vigência", numero);
        const QString versao = c.at(11).trimmed();
        if (n == 1) {
            tabela.VigenciaInicio = inicio;
            tabela.VigenciaFim = fim;
            tabela.Versao = versao;
        } else if (inicio != tabela.VigenciaInicio || fim != tabela.VigenciaFim || versao != tabela.Versao) {
            doRecusar(numero, QStringLiteral("a vigência ou a versão é diferente da primeira linha."));
        }
        tabela.Itens.append(std::move(item));
    }
    return tabela;
}
