/*
 * Wraps TClienteCurl for two simple uses: a reachability probe and an HTTPS GET whose answer is
 * copied into TClienteHttp::TResultado. Each call builds its own client, so no connection outlives
 * the call.
 */
#include "core/ClienteHttp.h"

#include "core/ClienteCurl.h"

namespace {

// Caps each answer at 1 MiB instead of the client's 20 MiB default; a larger one fails as
// MuitoGrande.
constexpr qint64 kCorpoMaximo = 1024 * 1024; // no answer of ours is this large

TClienteCurl::TConfiguracao configuracao(const QString& aArquivoCa, const QStringList& aProtocolos,
                                         int aTempoConexaoMs, int aTempoTotalMs) {
    TClienteCurl::TConfiguracao c;
    c.Protocolos = aProtocolos;
    c.ArquivoCa = aArquivoCa;
    c.TempoConexaoMs = aTempoConexaoMs;
    c.TempoTotalMs = aTempoTotalMs;
    c.TamanhoMaximo = kCorpoMaximo;
    return c;
}

} // namespace

bool TClienteHttp::IsConectavel(const QString& aUrl, const QString& aArquivoCa, int aTempoLimiteMs) {
    // A blank address returns false without building a client.
    if (aUrl.trimmed().isEmpty()) {
        return false;
    }
    // Accepts http too, and both time-outs take aTempoLimiteMs; zero or less means the client's
    // defaults, not unlimited.
    TClienteCurl cliente(configuracao(aArquivoCa, {QStringLiteral("http"), QStringLiteral("https")},
                                      aTempoLimiteMs, aTempoLimiteMs));
    return cliente.Conectar(aUrl.trimmed()).IsOk();
}

TClienteHttp::TResultado TClienteHttp::doGetHttps(const QString& aUrl, const QString& aArquivoCa,
                                                  int aTempoConexaoMs, int aTempoTotalMs) {
    TClienteCurl cliente(configuracao(aArquivoCa, {QStringLiteral("https")}, aTempoConexaoMs, aTempoTotalMs));
    TClienteCurl::TPedido pedido;
    pedido.Url = aUrl;
    const TClienteCurl::TResultado r = cliente.Executar(pedido);

    TResultado resultado;
    // Status is copied before the failure check, so a failure after an answer arrived still
    // reports it.
    resultado.Status = r.Status;
    if (!r.IsOk()) {
        resultado.CodigoCurl = r.CodigoCurl;
        // Only server-certificate and CA-file failures get flags; other failures show through
        // CodigoCurl and Erro.
        resultado.ErroCertificado = r.Falha == TClienteCurl::TFalha::CertificadoServidor;
        resultado.ErroArquivoCa = r.Falha == TClienteCurl::TFalha::ArquivoCa;
        resultado.Erro = r.Descricao;
        return resultado;
    }
    // A completed exchange copies the body whatever the status, so a 404 page comes back as Corpo
    // too.
    resultado.Corpo = r.Corpo;
    return resultado;
}
