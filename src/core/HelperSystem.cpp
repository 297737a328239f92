/*
 * Shared system routines: plain log lines, the file version read from a marker embedded in program
 * bytes, internet reachability, a date check against the provider web service over HTTPS, and
 * number handling through text. Version reading scans the file for PrefixoMarcadorVersao, parses
 * four numbers after it with lerNumerosVersao and formats each one through doTextoNumeroVersao.
 * Network calls go through TClienteHttp, with the addresses and CA file taken from TImplantacao;
 * date check failures are raised as EKardoException naming the setting involved.
 */
#include "core/HelperSystem.h"

#include "core/ArquivoLog.h"
#include "core/ClienteHttp.h"
#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "core/FormatoLocal.h"
#include "core/Implantacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Limits in milliseconds: 5 s for the reachability probe, 10 s to connect and 30 s in all for the
// date request.
constexpr int kTempoTesteInternetMs = 5000;
constexpr int kTempoConexaoServicoMs = 10000;
constexpr int kTempoTotalServicoMs = 30000;

// Version numbers right after a marker prefix found at `aInicio`: four runs of
// digits joined by "." and ending in a non-digit.
std::optional<std::array<qulonglong, 4>> lerNumerosVersao(const char* aInicio, const char* aFim) {
    std::array<qulonglong, 4> numeros{};
    const char* p = aInicio;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == aFim || *p != '.') {
                return std::nullopt;
            }
            ++p;
        }
        int digitos = 0;
        qulonglong n = 0;
        for (; p != aFim && *p >= '0' && *p <= '9'; ++p) {
            // A limit of nine digits per number keeps n below 10^9, so it cannot overflow.
            if (++digitos > 9) {
                return std::nullopt;
            }
            n = n * 10 + static_cast<qulonglong>(*p - '0');
        }
        if (digitos == 0) {
            return std::nullopt;
        }
        numeros[static_cast<size_t>(i)] = n;
    }
    // Rejects a version with more than four parts, such as a trailing ".5".
    if (p != aFim && ((*p >= '0' && *p <= '9') || *p == '.')) {
        return std::nullopt;
    }
    return numeros;
}

QString textoVersao(const std::array<qulonglong, 4>& aNumeros) {
    QStringList partes;
    for (const qulonglong n : aNumeros) {
        partes << THelperSystem::doTextoNumeroVersao(n);
    }
    return partes.join(QLatin1Char('.'));
}

QString versaoDoArquivo(const QString& aArquivo) {
    const QString nome = QDir::toNativeSeparators(aArquivo);
    const QFileInfo info(aArquivo);
    if (!info.exists()) {
        throw EKardoException(
            QStringLiteral("Não foi possível ler a versão do arquivo \"%1\": arquivo não encontrado.")
                .arg(nome));
    }
    QFile f(aArquivo);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        throw EKardoException(
            QStringLiteral("Não foi possível ler a versão do arquivo \"%1\": %2.")
                .arg(nome, info.isFile() ? f.errorString() : QStringLiteral("não é um arquivo")));
    }
    QByteArray copia;
    const char* dados = nullptr;
    const qint64 tamanho = f.size();
    // Mapping avoids copying a large executable; an empty file or a failed map falls back to
    // reading all the bytes into copia.
    if (uchar* mapa = tamanho > 0 ? f.map(0, tamanho) : nullptr) {
        dados = reinterpret_cast<const char*>(mapa);
    } else {
        copia = f.readAll();
        dados = copia.constData();
    }
    // copia stays null when the file is mapped, so the length is the file size; otherwise it is
    // the number of bytes read. The mapping lives as long as f, which is until this function
    // returns, after the version text has been built.
    const QByteArrayView conteudo(dados, copia.isNull() ? tamanho : copia.size());
    const QByteArray prefixo = THelperSystem::PrefixoMarcadorVersao().toLatin1();
    // The prefix also appears alone (the text this search uses); only a
    // prefix followed by a version counts.
    for (qsizetype pos = conteudo.indexOf(prefixo); pos >= 0; pos = conteudo.indexOf(prefixo, pos + 1)) {
        const char* inicio = conteudo.data() + pos + prefixo.size();
        if (const auto numeros = lerNumerosVersao(inicio, conteudo.data() + conteudo.size())) {
            return textoVersao(*numeros);
        }
    }
    throw EKardoException(
        QStringLiteral("O arquivo \"%1\" não contém a informação de versão do Kardo.").arg(nome));
}

} // namespace

void THelperSystem::doGravaLog(const QString& aArquivo, const QString& aMensagem) {
    const QString pasta = TArquivoLog::PastaLog();
    TArquivoLog::doCriarPasta(pasta);
    TArquivoLog::doAcrescentarLinha(pasta + aArquivo, TArquivoLog::PrefixoDataHora() + aMensagem);
}

void THelperSystem::doGravaLogCampos(const QString& /*aArquivo*/, const QList<TValorCampo>& aCampos) {
    // Each field is a separate append, so the file is opened and closed once per field.
    for (const TValorCampo& campo : aCampos) {
        doGravaLog(QStringLiteral("logSQL.txt"),
                   QStringLiteral("CAMPO [%1] -> %2").arg(campo.Nome, doTextoValorCampo(campo)));
    }
}

QString THelperSystem::doTextoNumeroVersao(qulonglong aNumero) {
    // Keeps the two characters after "100": 7 gives "1007" and then "7", and 12 gives "10012" and
    // then "12".
    return (QStringLiteral("100") + QString::number(aNumero)).mid(3, 2);
}

QString THelperSystem::PrefixoMarcadorVersao() {
    return QStringLiteral("KARDO-VERSAO-ARQUIVO:");
}

QString THelperSystem::doGetBuildInfo(const QString& AExecutavel) {
    // An empty name uses the version macros compiled into this program instead of reading any
    // file.
    if (AExecutavel.isEmpty()) {
        return textoVersao(
            {KARDO_VERSAO_MAJOR, KARDO_VERSAO_MINOR, KARDO_VERSAO_PATCH, KARDO_VERSAO_TWEAK + 0});
    }
    return versaoDoArquivo(AExecutavel);
}

bool THelperSystem::IsPossuiInternet(const QString& AUrl) {
    try {
        return TClienteHttp::IsConectavel(AUrl, TImplantacao::ArquivoCertificadosConfiaveis(),
                                          kTempoTesteInternetMs);
    } catch (const std::exception&) {
        // An unreadable deployment file is one more way of "no connection".
        return false;
    }
}

bool THelperSystem::doDataInternetDiferente(const QString& /*aServidor*/) {
    // Without reachability the answer is "not different", so an offline computer is never reported
    // as having a wrong date.
    if (!IsPossuiInternet(TImplantacao::EnderecoTesteInternet())) {
        return false;
    }
    QString base = TImplantacao::UrlWebServiceProvedor().trimmed();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    if (base.isEmpty()) {
        throw EKardoException(QStringLiteral("Endereço do web service do provedor não configurado "
                                             "([WEBSERVICE] URL_BASE em Implantacao.ini)."));
    }
    const QString url = base + QStringLiteral("/sistema/current-date");
    if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        throw EKardoException(
            QStringLiteral("O endereço do web service do provedor deve usar HTTPS: \"%1\".").arg(url));
    }
    const QString arquivoCa = TImplantacao::ArquivoCertificadosConfiaveis();
    // An empty CA setting is passed on as is; a name that is set must point to an existing file
    // before any request is made.
    if (!arquivoCa.isEmpty() && !QFileInfo(arquivoCa).isFile()) {
        throw EKardoException(
            QStringLiteral(
                "Arquivo de certificados confiáveis \"%1\" não encontrado ([WEBSERVICE] CA_ARQUIVO).")
                .arg(QDir::toNativeSeparators(arquivoCa)));
    }

    const TClienteHttp::TResultado r =
        TClienteHttp::doGetHttps(url, arquivoCa, kTempoConexaoServicoMs, kTempoTotalServicoMs);
    // Checks run from the most specific failure to the most general: CA file, server certificate,
    // transport error, then HTTP status. Only a 2xx response reaches date parsing.
    if (r.ErroArquivoCa) {
        throw EKardoException(QStringLiteral("O arquivo de certificados confiáveis \"%1\" não pôde ser lido "
                                             "([WEBSERVICE] CA_ARQUIVO): %2.")
                                  .arg(QDir::toNativeSeparators(arquivoCa), r.Erro));
    }
    if (r.ErroCertificado) {
        throw EKardoException(
            QStringLiteral("O certificado do web service do provedor (%1) não é confiável: %2.")
                .arg(url, r.Erro));
    }
    if (r.CodigoCurl != 0) {
        throw EKardoException(
            QStringLiteral("Não foi possível acessar o web service do provedor (%1): %2.").arg(url, r.Erro));
    }
    if (r.Status < 200 || r.Status > 299) {
        throw EKardoException(
            QStringLiteral("O web service do provedor respondeu HTTP %1 ao consultar a data (%2).")
                .arg(r.Status)
                .arg(url));
    }
    const QDate hoje = TContextoAplicacao::Agora().date();
    const QString corpo = QString::fromUtf8(r.Corpo).trimmed();
    const auto data = TFormatoLocal::doLerData(corpo, hoje);
    if (!data) {
        // Only the first 60 characters of the body go into the message.
        throw EKardoException(
            QStringLiteral("Resposta inválida do web service do provedor ao consultar a data: \"%1\".")
                .arg(corpo.left(60)));
    }
    // Comparing the formatted day ignores the time of day, so only a different calendar date
    // counts.
    return TFormatoLocal::doTextoData(*data) != TFormatoLocal::doTextoData(hoje);
}

double THelperSystem::doTruncaValores(double Valor, int Decimais) {
    // Works on the local number text, with ',' as the decimal separator: "12,3456" with Decimais 2
    // keeps 2+1+2 = 5 characters, "12,34", which reads back as 12.34.
    const QString texto = TFormatoLocal::doTextoNumeroFixo(Valor);
    const qsizetype virgula = texto.indexOf(QLatin1Char(','));
    // Text without a comma has no decimals to cut, so the value is returned as given.
    if (virgula < 0) {
        return Valor;
    }
    // A negative Decimais counts as 0, which keeps the text up to and including the comma.
    const QString cortado = texto.left(virgula + 1 + std::max(0, Decimais));
    // A cut text that does not read back as a number yields the original value.
    return TFormatoLocal::doLerNumero(cortado).value_or(Valor);
}

bool THelperSystem::doValueIn(int AValue, const QList<int>& AValues) {
    return AValues.contains(AValue);
}

QString THelperSystem::doLimparString(const QString& ATexto) {
    static const QString kRemovidos = QStringLiteral("-.,:;* /\\_+()");
    QString texto = ATexto;
    for (const QChar c : kRemovidos) {
        texto.remove(c);
    }
    return texto;
}
