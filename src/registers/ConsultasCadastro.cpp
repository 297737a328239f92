/*
 * Looks up an address by postal code, a company by CNPJ and the provider's mail-server settings
 * over HTTPS GET requests. Each request goes through doGet, which raises on transport failures.
 * Answers are parsed by doObjetoJson and read member by member with doTexto. The CEP lookup tries
 * a list of services in turn, collecting their errors. The CNPJ and SMTP lookups wrap every
 * exception raised inside them with a fixed prefix. Funcoes packages the lookups as callables over
 * a copy of the object, so they carry the options with them and not a reference to the original.
 */
#include "registers/ConsultasCadastro.h"

#include "core/ClienteHttp.h"
#include "core/Erro.h"
#include "core/HelperIni.h"
#include "core/HelperSystem.h"
#include "core/Implantacao.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrl>

#include <vector>

namespace {

// Both prefixes are put in front of the text of any exception caught by the public lookups,
// including the messages raised by this file's own checks.
const QString kPrefixoCnpj = QStringLiteral("[ERRO AO CONSULTAR] \r\n");
const QString kPrefixoSmtp = QStringLiteral("[ERRO AO CONSULTAR:] ");
const QString kSemInternet = QStringLiteral("Você não possui Conexão com a Internet !");
const QString kSemDados = QStringLiteral("Consulta não retornou dados !");
const QString kResultadoVazio = QStringLiteral("Consulta retornou resultado vazio !");

// A base address without the slashes at its end.
QString doBase(const QString& aUrl) {
    // Trimming comes first so that slashes followed by spaces are also removed. For example, "
    // base// " becomes "base". A blank value gives an empty string, which callers read as "not
    // configured".
    QString base = aUrl.trimmed();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base;
}

// One GET over HTTPS; a failure of the exchange itself (no answer, time-out,
// untrusted certificate, unreadable CA file) raises, naming the service.
TClienteHttp::TResultado doGet(const QString& aServico, const QString& aUrl, int aTempoMs) {
    // The same aTempoMs is passed for both time arguments of the HTTPS client.
    const TClienteHttp::TResultado r =
        TClienteHttp::doGetHttps(aUrl, TImplantacao::ArquivoCertificadosConfiaveis(), aTempoMs, aTempoMs);
    // Only a transport failure raises here. An HTTP error status such as 404 or 500 returns
    // normally, and each caller judges it.
    if (r.CodigoCurl != 0) {
        throw EKardoException(QStringLiteral("Falha ao acessar o %1 (%2): %3.").arg(aServico, aUrl, r.Erro));
    }
    return r;
}

QJsonObject doObjetoJson(const QByteArray& aCorpo, const QString& aServico) {
    QJsonParseError erro{};
    const QJsonDocument documento = QJsonDocument::fromJson(aCorpo, &erro);
    // A valid JSON array or number parses without error but is still rejected. In that case the
    // message carries no parenthesised parser detail.
    if (erro.error != QJsonParseError::NoError || !documento.isObject()) {
        throw EKardoException(QStringLiteral("Resposta inválida do %1: o conteúdo não é um objeto JSON%2.")
                                  .arg(aServico, erro.error != QJsonParseError::NoError
                                                     ? QStringLiteral(" (%1)").arg(erro.errorString())
                                                     : QString()));
    }
    return documento.object();
}

// A member as text: strings as they are, numbers without decimals, anything
// else (absent, null, object) empty.
QString doTexto(const QJsonObject& aObjeto, const char* aNome) {
    const QJsonValue valor = aObjeto.value(QLatin1String(aNome));
    // Strings are trimmed. For example, " SP " gives "SP".
    if (valor.isString()) {
        return valor.toString().trimmed();
    }
    // A number is formatted with no decimals, so 12345678 gives "12345678" and 3.7 gives "4".
    // Booleans fall through to the empty result.
    if (valor.isDouble()) {
        return QString::number(valor.toDouble(), 'f', 0);
    }
    return {};
}

// Keeps only the characters QChar::isDigit accepts, in order. For example, "01001-000" gives
// "01001000", and a text with no digits gives an empty string.
QString doDigitos(const QString& aTexto) {
    QString digitos;
    for (const QChar c : aTexto) {
        if (c.isDigit()) {
            digitos.append(c);
        }
    }
    return digitos;
}

// --- CEP -------------------------------------------------------------------

enum class TRespostaCep { Encontrado, NaoEncontrado };

struct TServicoCep {
    QString Nome;
    QString Url;
    // When false, a 404 is handled like any other non-200 status and raises.
    bool NaoEncontradoEm404; // OpenCEP answers 404 for an unknown CEP
};

// One CEP service: the address into aEndereco, or "not found"; failures raise.
TRespostaCep doConsultarCep(const TServicoCep& aServico, int aTempoMs, TEnderecoCep& aEndereco) {
    // This name goes into the transport and JSON error messages, so the caller's joined message
    // shows which service failed.
    const QString servico = QStringLiteral("serviço de CEP %1").arg(aServico.Nome);
    const TClienteHttp::TResultado r = doGet(servico, aServico.Url, aTempoMs);
    if (r.Status == 404 && aServico.NaoEncontradoEm404) {
        return TRespostaCep::NaoEncontrado;
    }
    if (r.Status != 200) {
        throw EKardoException(
            QStringLiteral("O serviço de CEP %1 respondeu HTTP %2.").arg(aServico.Nome).arg(r.Status));
    }
    const QJsonObject objeto = doObjetoJson(r.Corpo, servico);
    // ViaCEP: {"erro": true} (or "true" in its newer answers) for an unknown CEP.
    const QJsonValue erro = objeto.value(QLatin1String("erro"));
    // toBool covers a JSON true and toString covers the string "true". Any other value of "erro",
    // or no "erro" member at all, continues to the address members.
    if (erro.toBool() || erro.toString() == QLatin1String("true")) {
        return TRespostaCep::NaoEncontrado;
    }
    const QString municipio = doTexto(objeto, "localidade");
    // An answer with no municipality counts as "not found", not as a partial address. EnderecoOK
    // stays as the caller left it.
    if (municipio.isEmpty()) {
        return TRespostaCep::NaoEncontrado;
    }
    // aEndereco is written only on the found path. The caller hands in a fresh record for each
    // service, so a failed attempt leaves nothing behind.
    aEndereco.CEP = doDigitos(doTexto(objeto, "cep"));
    aEndereco.Logradouro = doTexto(objeto, "logradouro");
    aEndereco.Bairro = doTexto(objeto, "bairro");
    aEndereco.Municipio = municipio;
    aEndereco.CodigoIBGE = doTexto(objeto, "ibge");
    aEndereco.UF = doTexto(objeto, "uf");
    aEndereco.EnderecoOK = true;
    return TRespostaCep::Encontrado;
}

// --- CNPJ ------------------------------------------------------------------

TConfigEmpresa doCnpjProvedor(const QString& aBase, const QString& aCnpj, bool aAtualizado, int aTempoMs) {
    // The placeholders are replaced in turn, and {atualizacao} is always "0". For example, CNPJ
    // "12345678000100" with aAtualizado false gives "/cnpj/find/12345678000100/0/0". A CNPJ made
    // only of digits is left unchanged by the percent-encoding.
    const QString caminho =
        QStringLiteral("/cnpj/find/{cnpj}/{completa}/{atualizacao}")
            .replace(QLatin1String("{cnpj}"), QString::fromLatin1(QUrl::toPercentEncoding(aCnpj)))
            .replace(QLatin1String("{completa}"), aAtualizado ? QStringLiteral("1") : QStringLiteral("0"))
            .replace(QLatin1String("{atualizacao}"), QStringLiteral("0"));
    const QString servico = QStringLiteral("web service do fornecedor");
    const TClienteHttp::TResultado r = doGet(servico, aBase + caminho, aTempoMs);
    // Any status other than 200 gives the same "no data" message, without the status.
    if (r.Status != 200) {
        throw EKardoException(kSemDados);
    }
    const QJsonObject objeto = doObjetoJson(r.Corpo, servico);
    // Only the presence of "result" is checked. If "result" is not an object, toObject gives an
    // empty object and every field keeps its default.
    if (!objeto.contains(QLatin1String("result"))) {
        throw EKardoException(kResultadoVazio);
    }
    const QJsonObject resultado = objeto.value(QLatin1String("result")).toObject();
    TConfigEmpresa empresa;
    // A member is copied only when present, so missing ones keep TConfigEmpresa's default values.
    // A present member that is null or an object becomes empty text.
    const auto copiar = [&resultado](const char* aNome, QString& aCampo) {
        if (resultado.contains(QLatin1String(aNome))) {
            aCampo = doTexto(resultado, aNome);
        }
    };
    copiar("razao_social", empresa.FRazaoSocial);
    copiar("nome_fantasia", empresa.FNomeFantasia);
    copiar("cnpj", empresa.FCNPJ);
    copiar("ie", empresa.FInscricaoEstadual);
    // The regime is stored as text. A numeric regime such as 1 becomes "1".
    copiar("regime", empresa.FStrCRT);
    copiar("cep", empresa.FCEP);
    copiar("logradouro", empresa.FRua);
    copiar("numero", empresa.FNumero);
    copiar("complemento", empresa.FComplemento);
    copiar("bairro", empresa.FBairro);
    copiar("cidade", empresa.FCidade);
    copiar("uf", empresa.FUF);
    copiar("cidade_ibge", empresa.FIBGE);
    return empresa;
}

// The public CNPJ service (BrasilAPI's layout), mapped into the same record.
TConfigEmpresa doCnpjPublico(const QString& aBase, const QString& aCnpj, int aTempoMs) {
    const QString servico = QStringLiteral("serviço público de CNPJ");
    // The address is the base, a slash and the percent-encoded CNPJ. There is no completeness flag
    // here, so aAtualizado has no effect on this path.
    const TClienteHttp::TResultado r = doGet(
        servico, aBase + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(aCnpj)), aTempoMs);
    if (r.Status != 200) {
        throw EKardoException(kSemDados);
    }
    const QJsonObject objeto = doObjetoJson(r.Corpo, servico);
    // Raises only when both the CNPJ and the company name are empty. One of them is enough to
    // accept the answer.
    if (doTexto(objeto, "cnpj").isEmpty() && doTexto(objeto, "razao_social").isEmpty()) {
        throw EKardoException(kResultadoVazio);
    }
    TConfigEmpresa empresa;
    empresa.FRazaoSocial = doTexto(objeto, "razao_social");
    empresa.FNomeFantasia = doTexto(objeto, "nome_fantasia");
    empresa.FCNPJ = doTexto(objeto, "cnpj");
    // The street comes without its kind ("AVENIDA", "RUA") in its own member.
    const QString tipo = doTexto(objeto, "descricao_tipo_de_logradouro");
    const QString logradouro = doTexto(objeto, "logradouro");
    // For example, tipo "RUA" with logradouro "DAS FLORES" gives "RUA DAS FLORES". Logradouro "RUA
    // DAS FLORES" already starts with the kind and is kept. An empty logradouro gives "RUA" after
    // trimming.
    empresa.FRua = tipo.isEmpty() || logradouro.startsWith(tipo, Qt::CaseInsensitive)
                       ? logradouro
                       : QStringLiteral("%1 %2").arg(tipo, logradouro).trimmed();
    empresa.FNumero = doTexto(objeto, "numero");
    empresa.FComplemento = doTexto(objeto, "complemento");
    empresa.FBairro = doTexto(objeto, "bairro");
    empresa.FCidade = doTexto(objeto, "municipio");
    empresa.FUF = doTexto(objeto, "uf");
    const QString cep = doDigitos(doTexto(objeto, "cep"));
    // A CEP given as a number loses its leading zeros.
    empresa.FCEP = cep.isEmpty() ? cep : cep.rightJustified(8, QLatin1Char('0'));
    empresa.FIBGE = doTexto(objeto, "codigo_municipio_ibge");
    // The e-mail is lower-cased, and the phone is taken from the first phone member only.
    empresa.FEmail = doTexto(objeto, "email").toLower();
    empresa.FFone = doTexto(objeto, "ddd_telefone_1");
    return empresa;
}

QString doDecodificar(const QJsonObject& aObjeto, const char* aNome) {
    // AbortOnBase64DecodingErrors makes any character outside the Base64 alphabet fail the whole
    // value rather than being skipped. The decoded bytes are read as UTF-8.
    const auto decodificado = QByteArray::fromBase64Encoding(doTexto(aObjeto, aNome).toLatin1(),
                                                             QByteArray::AbortOnBase64DecodingErrors);
    if (!decodificado) {
        throw EKardoException(
            QStringLiteral("Resposta inválida do web service do fornecedor: \"%1\" não está "
                           "em Base64.")
                .arg(QLatin1String(aNome)));
    }
    return QString::fromUtf8(*decodificado);
}

} // namespace

bool TConsultasCadastro::IsProvedorConfigurado() {
    // Reads Implantacao.ini on each call. Whatever TImplantacao raises while reading reaches the
    // caller, which is why Funcoes guards this call.
    return !doBase(TImplantacao::UrlWebServiceProvedor()).isEmpty();
}

bool TConsultasCadastro::IsPossuiInternet() const {
    // An injected probe in the options takes precedence. Otherwise the system probe is used with
    // the address from the deployment file.
    return fOpcoes.internet ? fOpcoes.internet()
                            : THelperSystem::IsPossuiInternet(TImplantacao::EnderecoTesteInternet());
}

void TConsultasCadastro::DoConsultaCEP(const QString& acep, TEnderecoCep& result) const {
    // EnderecoOK is cleared first, so every early return and every raise leaves the record marked
    // as not found.
    result.EnderecoOK = false;
    const QString cep = acep.trimmed();
    if (cep.isEmpty()) {
        return;
    }
    // Only the digits go into the address ("01001-000", a box with letters).
    const QString digitos = doDigitos(cep);
    // The message quotes the trimmed text as typed, not the digits extracted from it.
    const QString naoEncontrado = QStringLiteral("CEP \"%1\" não encontrado !").arg(cep);
    // For example, "ABC" has no digits and raises "not found" without any network access.
    if (digitos.isEmpty()) {
        throw EKardoException(naoEncontrado);
    }

    // ViaCEP is always tried first. OpenCEP is appended only when the PARAMETROS flag, which
    // defaults to true, allows it.
    std::vector<TServicoCep> servicos{
        {QStringLiteral("ViaCEP"),
         QStringLiteral("%1/ws/%2/json/").arg(doBase(TImplantacao::UrlConsultaViaCep()), digitos), false}};
    if (THelperIni::doLeBoolean(QStringLiteral("PARAMETROS"), QStringLiteral("CONSULTAR_SEGUNDO_WS_CEP"),
                                true, QString())) {
        servicos.push_back(
            {QStringLiteral("OpenCEP"),
             QStringLiteral("%1/v1/%2").arg(doBase(TImplantacao::UrlConsultaOpenCep()), digitos), true});
    }

    QString mensagem;
    bool houveNaoEncontrado = false;
    // The first service that finds the address wins and ends the call. Each try gets a fresh
    // record, so a service that fails midway never leaks fields into result.
    for (const TServicoCep& servico : servicos) {
        TEnderecoCep endereco;
        try {
            if (doConsultarCep(servico, fOpcoes.TempoCepMs, endereco) == TRespostaCep::Encontrado) {
                result = endereco;
                return;
            }
            houveNaoEncontrado = true;
        } catch (const std::exception& e) {
            const QString texto = doMensagemDe(e);
            mensagem = mensagem.isEmpty() ? texto : mensagem + QStringLiteral("\r\n") + texto;
        }
    }
    // Errors take precedence over "not found". For example, if ViaCEP says not found and OpenCEP
    // times out, the time-out message is raised. Each service either returns, sets the flag or
    // adds a message, so at least one of these two raises runs.
    if (!mensagem.isEmpty()) {
        throw EKardoException(mensagem);
    }
    if (houveNaoEncontrado) {
        throw EKardoException(naoEncontrado);
    }
}

TConfigEmpresa TConsultasCadastro::doRequestCNPJ(const QString& aCnpj, bool aAtualizado) const {
    try {
        const QString cnpj = THelperSystem::doLimparString(aCnpj);
        // The internet check runs before the CNPJ checks, so without a connection even a blank
        // entry reports no internet.
        if (!IsPossuiInternet()) {
            throw EKardoException(kSemInternet);
        }
        if (cnpj.isEmpty()) {
            throw EKardoException(QStringLiteral("Informe um CNPJ para consulta !"));
        }
        // For example, an 11-digit CPF gets the legal-entity message.
        if (cnpj.size() != 14) {
            throw EKardoException(QStringLiteral("Consulta disponível apenas para pessoa JURÍDICA !"));
        }
        const QString provedor = doBase(TImplantacao::UrlWebServiceProvedor());
        // With no provider address the public service is used, and aAtualizado plays no part
        // there.
        if (provedor.isEmpty()) {
            return doCnpjPublico(doBase(TImplantacao::UrlConsultaCnpjPublica()), cnpj,
                                 fOpcoes.TempoProvedorMs);
        }
        return doCnpjProvedor(provedor, cnpj, aAtualizado, fOpcoes.TempoProvedorMs);
    } catch (const std::exception& e) {
        // Exceptions raised above, including this method's own messages, are caught and raised
        // again with the prefix. For example, a non-200 answer gives "[ERRO AO CONSULTAR]
        // \r\nConsulta não retornou dados !".
        throw EKardoException(kPrefixoCnpj + doMensagemDe(e));
    }
}

TConfigSmtp TConsultasCadastro::doRequestSmtp() const {
    try {
        if (!IsPossuiInternet()) {
            throw EKardoException(kSemInternet);
        }
        const QString provedor = doBase(TImplantacao::UrlWebServiceProvedor());
        // Unlike the CNPJ lookup, there is no public fallback here. A missing provider address
        // raises a message that names the deployment file.
        if (provedor.isEmpty()) {
            throw EKardoException(QStringLiteral("Endereço do web service do fornecedor não configurado "
                                                 "([WEBSERVICE] URL_BASE em %1).")
                                      .arg(TImplantacao::NomeArquivo()));
        }
        const QString servico = QStringLiteral("web service do fornecedor");
        const TClienteHttp::TResultado r =
            doGet(servico, provedor + QStringLiteral("/config/smtp"), fOpcoes.TempoProvedorMs);
        if (r.Status != 200) {
            throw EKardoException(kSemDados);
        }
        const QJsonObject objeto = doObjetoJson(r.Corpo, servico);
        // This check is stricter than the CNPJ one: "result" must be an object, not just present.
        if (!objeto.value(QLatin1String("result")).isObject()) {
            throw EKardoException(kResultadoVazio);
        }
        const QJsonObject resultado = objeto.value(QLatin1String("result")).toObject();
        TConfigSmtp smtp;
        // If any of the three encoded members is not valid Base64, the whole lookup raises. The
        // port and the authentication flag are read as plain text.
        smtp.FServidor = doDecodificar(resultado, "servidor_smtp");
        smtp.FUsuario = doDecodificar(resultado, "usuario_smtp");
        smtp.FSenha = doDecodificar(resultado, "senha_smtp");
        smtp.FPorta = doTexto(resultado, "porta_smtp");
        smtp.FAutenticacao = doTexto(resultado, "autenticacao_smtp");
        return smtp;
    } catch (const std::exception& e) {
        throw EKardoException(kPrefixoSmtp + doMensagemDe(e));
    }
}

TConsultasCadastro::TFuncoes TConsultasCadastro::Funcoes() const {
    // The lambdas capture a copy, options and injected probe included, so they stay usable after
    // this object is gone.
    const TConsultasCadastro consultas = *this;
    TFuncoes funcoes;
    funcoes.consultarCep = [consultas](const QString& aCep) {
        TEnderecoCep endereco;
        consultas.DoConsultaCEP(aCep, endereco);
        return endereco;
    };
    funcoes.consultarCnpj = [consultas](const QString& aCnpj) {
        return consultas.doRequestCNPJ(aCnpj, false);
    };
    // Whether the SMTP lookup is offered is decided once, here, and not at each call. An
    // unreadable deployment file leaves consultarSmtp empty.
    bool provedor = false;
    try {
        provedor = IsProvedorConfigurado();
    } catch (const std::exception&) {
        // An unreadable Implantacao.ini: the button waits, the company lookup reports it.
    }
    if (provedor) {
        funcoes.consultarSmtp = [consultas] { return consultas.doRequestSmtp(); };
    }
    funcoes.internet = [consultas] { return consultas.IsPossuiInternet(); };
    return funcoes;
}
