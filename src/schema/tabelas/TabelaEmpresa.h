/*
 * Names of the issuer table and its columns as compile-time Latin-1 views, for building SQL
 * without repeated string literals. Each constant's text equals its identifier. Being inline
 * constexpr, each constant has a single definition shared by every file that includes this header.
 */
#pragma once

#include <QLatin1StringView>

// TB_EMPRESA: issuers (companies that issue invoices).
namespace TB_EMPRESA {
inline constexpr QLatin1StringView Tabela{"TB_EMPRESA"};

// The same column name appears in TB_NFE and TB_NFE_EVENTO.
inline constexpr QLatin1StringView ID_EMPRESA{"ID_EMPRESA"};
inline constexpr QLatin1StringView RAZAO_SOCIAL{"RAZAO_SOCIAL"};
inline constexpr QLatin1StringView NOME_FANTASIA{"NOME_FANTASIA"};
inline constexpr QLatin1StringView CNPJ{"CNPJ"};
inline constexpr QLatin1StringView IE{"IE"};
inline constexpr QLatin1StringView CEP{"CEP"};
inline constexpr QLatin1StringView ENDERECO{"ENDERECO"};
inline constexpr QLatin1StringView NUMERO{"NUMERO"};
inline constexpr QLatin1StringView COMPLEMENTO{"COMPLEMENTO"};
inline constexpr QLatin1StringView BAIRRO{"BAIRRO"};
inline constexpr QLatin1StringView CIDADE{"CIDADE"};
inline constexpr QLatin1StringView DESC_CIDADE{"DESC_CIDADE"};
inline constexpr QLatin1StringView UF{"UF"};
inline constexpr QLatin1StringView FONE{"FONE"};
inline constexpr QLatin1StringView FONE2{"FONE2"};
inline constexpr QLatin1StringView EMAIL{"EMAIL"};
inline constexpr QLatin1StringView WEBSITE{"WEBSITE"};
inline constexpr QLatin1StringView EMAIL_CONTADOR{"EMAIL_CONTADOR"};
inline constexpr QLatin1StringView EMAIL_AUTOMATICO{"EMAIL_AUTOMATICO"};
// The table of these codes is TB_CRT, whose key is named ID_CRT, not CRT.
inline constexpr QLatin1StringView CRT{"CRT"};
inline constexpr QLatin1StringView ALIQUOTA_SN{"ALIQUOTA_SN"};
inline constexpr QLatin1StringView STATUS{"STATUS"};
inline constexpr QLatin1StringView EMISSOR_PADRAO{"EMISSOR_PADRAO"};
// SERIE is also a column name in TB_NFE and TB_NFE_EVENTO, but the invoice number there is NUMERO,
// not NUMERO_NOTA.
inline constexpr QLatin1StringView SERIE{"SERIE"};
inline constexpr QLatin1StringView SERIE_INICIAL{"SERIE_INICIAL"};
inline constexpr QLatin1StringView NUMERO_NOTA{"NUMERO_NOTA"};
inline constexpr QLatin1StringView WS_TIPO_AMBIENTE{"WS_TIPO_AMBIENTE"};
inline constexpr QLatin1StringView TIPO_ENVIO{"TIPO_ENVIO"};
inline constexpr QLatin1StringView TIMEOUT{"TIMEOUT"};
inline constexpr QLatin1StringView AGUARDA_RETORNO{"AGUARDA_RETORNO"};
inline constexpr QLatin1StringView NUMERO_TENTATIVAS{"NUMERO_TENTATIVAS"};
inline constexpr QLatin1StringView INTERVALO_TENTATIVAS{"INTERVALO_TENTATIVAS"};
inline constexpr QLatin1StringView SSLLIB{"SSLLIB"};
inline constexpr QLatin1StringView SSLTYPE{"SSLTYPE"};
inline constexpr QLatin1StringView VERSAO_NFE{"VERSAO_NFE"};
inline constexpr QLatin1StringView TIPO_CERTIFICADO{"TIPO_CERTIFICADO"};
inline constexpr QLatin1StringView CERTIFICADO{"CERTIFICADO"};
inline constexpr QLatin1StringView CERTIFICADO_NUMERO{"CERTIFICADO_NUMERO"};
inline constexpr QLatin1StringView CERTIFICADO_SENHA{"CERTIFICADO_SENHA"};
inline constexpr QLatin1StringView LOGOMARCA{"LOGOMARCA"};
inline constexpr QLatin1StringView DANFE_ORIENTACAO{"DANFE_ORIENTACAO"};
inline constexpr QLatin1StringView EXIBE_FORMA_PAGAMENTO_RODAPE{"EXIBE_FORMA_PAGAMENTO_RODAPE"};
inline constexpr QLatin1StringView SMTP_SERVIDOR{"SMTP_SERVIDOR"};
inline constexpr QLatin1StringView SMTP_PORTA{"SMTP_PORTA"};
inline constexpr QLatin1StringView SMTP_USUARIO{"SMTP_USUARIO"};
inline constexpr QLatin1StringView SMTP_SENHA{"SMTP_SENHA"};
inline constexpr QLatin1StringView SMTP_TLS{"SMTP_TLS"};
inline constexpr QLatin1StringView SMTP_SSL{"SMTP_SSL"};
} // namespace TB_EMPRESA
