/*
 * Holds the program's description of its database: for each table the columns with type, width and
 * decimals, the primary key, the indexes and the foreign keys. montarTabelas builds this once, and
 * a static list inside TEsquema::Tabelas keeps it. Small constexpr helpers turn a name and a type
 * into a TColunaEsquema, and Referencia and Dependente turn a name, columns and a table into a
 * foreign key with its delete rule. The lookups walk that one list, compare names without regard
 * to letter case and hand out pointers or references into it. Only TEsquema::Tabela raises for an
 * unknown name; the other lookups answer with null, false or an empty value.
 */
#include "schema/Esquema.h"

#include "core/Erro.h"
#include "schema/tabelas/TabelaCfop.h"
#include "schema/tabelas/TabelaCidade.h"
#include "schema/tabelas/TabelaCrt.h"
#include "schema/tabelas/TabelaCst.h"
#include "schema/tabelas/TabelaCstCofins.h"
#include "schema/tabelas/TabelaCstIpi.h"
#include "schema/tabelas/TabelaCstPis.h"
#include "schema/tabelas/TabelaEmpresa.h"
#include "schema/tabelas/TabelaFormaPagamento.h"
#include "schema/tabelas/TabelaIbpt.h"
#include "schema/tabelas/TabelaLogVersao.h"
#include "schema/tabelas/TabelaMensagemAdicional.h"
#include "schema/tabelas/TabelaNatOperacao.h"
#include "schema/tabelas/TabelaNfe.h"
#include "schema/tabelas/TabelaNfeEvento.h"
#include "schema/tabelas/TabelaNfeInutilizacao.h"
#include "schema/tabelas/TabelaNfeItem.h"
#include "schema/tabelas/TabelaOrigem.h"
#include "schema/tabelas/TabelaPessoa.h"
#include "schema/tabelas/TabelaProduto.h"
#include "schema/tabelas/TabelaTransportadora.h"
#include "schema/tabelas/TabelaUnidade.h"

#include <utility>

namespace {

// Common builder behind every column helper below. It sets only name, type, width and decimals;
// every other field of TColunaEsquema keeps the value a default-constructed one has. Types with no
// width of their own (integer, date, long text, binary) are left with Tamanho and Decimais at 0.
constexpr TColunaEsquema Coluna(QLatin1StringView aNome, TTipoColuna aTipo, int aTamanho = 0,
                                int aDecimais = 0) {
    // Default-constructed first, so the flags the chained calls in the table list set (Identidade,
    // defaults, version marks) start from their declared defaults.
    TColunaEsquema c;
    c.Nome = aNome;
    c.Tipo = aTipo;
    // For Texto this is the character width. For Numerico it is the precision, with Decimais as
    // the scale.
    c.Tamanho = aTamanho;
    c.Decimais = aDecimais;
    return c;
}
// A plain integer column with no width. The code columns (ID_PESSOA, ID_PRODUTO, ...) use it, with
// a descending index on the column where a new code is taken.
constexpr TColunaEsquema Inteiro(QLatin1StringView aNome) {
    return Coluna(aNome, TTipoColuna::Inteiro);
}
// The integer column flagged as Identidade. Of all the columns in montarTabelas, only the issuer's
// ID_EMPRESA is built with it.
constexpr TColunaEsquema Identidade(QLatin1StringView aNome) {
    TColunaEsquema c = Coluna(aNome, TTipoColuna::Inteiro);
    // Set after Coluna because Coluna leaves the flag at its default.
    c.Identidade = true;
    return c;
}
// Text of at most aTamanho characters. Texto(x, 44) describes a column 44 wide, as the access key
// is.
constexpr TColunaEsquema Texto(QLatin1StringView aNome, int aTamanho) {
    return Coluna(aNome, TTipoColuna::Texto, aTamanho);
}
// A text column fixed at width 1. The table list uses it for one-character markers such as
// AMBIENTE, SITUACAO and the issuer's SMTP_TLS/SMTP_SSL.
constexpr TColunaEsquema Letra(QLatin1StringView aNome) {
    return Coluna(aNome, TTipoColuna::Letra, 1);
}
// Precision goes into Tamanho and scale into Decimais. Numerico(x, 15, 2) gives Tamanho 15,
// Decimais 2, which is the money shape; Numerico(x, 5, 2) gives the narrower percentage columns,
// which can hold values up to 999.99.
constexpr TColunaEsquema Numerico(QLatin1StringView aNome, int aPrecisao, int aDecimais) {
    return Coluna(aNome, TTipoColuna::Numerico, aPrecisao, aDecimais);
}
// Date without time, such as the IBPT validity range (DATA_INICIO, DATA_FIM).
constexpr TColunaEsquema Data(QLatin1StringView aNome) {
    return Coluna(aNome, TTipoColuna::Data);
}
// Date with time, such as emission, receipt and event moments.
constexpr TColunaEsquema DataHora(QLatin1StringView aNome) {
    return Coluna(aNome, TTipoColuna::DataHora);
}
// Text with no width limit, such as the stored XML and observations; Tamanho stays 0.
constexpr TColunaEsquema TextoLongo(QLatin1StringView aNome) {
    return Coluna(aNome, TTipoColuna::TextoLongo);
}
// Raw bytes; the issuer's CERTIFICADO is the only column built with it in this schema.
constexpr TColunaEsquema Binario(QLatin1StringView aNome) {
    return Coluna(aNome, TTipoColuna::Binario);
}

// A key whose referenced row cannot be deleted while in use; aMensagem tells the operator why.
TChaveEstrangeiraEsquema Referencia(QLatin1StringView aNome, QList<QLatin1StringView> aColunas,
                                    QLatin1StringView aTabela, QString aMensagem) {
    // The key's delete rule is Recusar, and aMensagem travels with the key so that whoever refuses
    // the delete can show the operator why. Each message in montarTabelas names the referenced
    // kind of row (issuer, customer, product...).
    return {aNome, std::move(aColunas), aTabela, TAoExcluirReferenciada::Recusar, std::move(aMensagem)};
}
// A key whose rows go with the referenced row.
TChaveEstrangeiraEsquema Dependente(QLatin1StringView aNome, QList<QLatin1StringView> aColunas,
                                    QLatin1StringView aTabela) {
    // The delete rule is Cascata and the message is left empty: a cascading key never refuses the
    // delete, so there is nothing to tell the operator. Only FK_NFE_ITEM_NFE uses it.
    return {aNome, std::move(aColunas), aTabela, TAoExcluirReferenciada::Cascata, {}};
}

// Widths follow the NF-e layout 4.00 field sizes with some room (names 120,
// e-mails 150, access key 44, NCM 8, CEST 7, GTIN 14); money is NUMERIC(15,2)
// unless the column says otherwise.
//
// Foreign keys: customers, products, invoices and voided ranges belong to an
// issuer; an invoice references its customer, nature of operation and
// carrier (each may be null); an item its invoice (deleted and re-keyed with
// it) and its product; an event its invoice. The code columns (CFOP, units,
// CST, origin, city) get none: products imported from XML and invoice items
// carry them as copied text, which need not be a row of the code table.
QList<TTabelaEsquema> montarTabelas() {
    // Each entry is, in order: table name, columns, primary-key columns, indexes, and foreign
    // keys; an entry that stops after the indexes has no foreign keys. An empty primary-key list
    // (the events, the voided ranges, the version log) means the table has no primary key, so
    // IsChavePrimaria is false for all its columns. An index entry is a name, its columns and,
    // when given as true, a descending marker. Every table a foreign key refers to is listed
    // before the table holding that key.
    return {
        {TB_EMPRESA::Tabela,
         {
             Identidade(TB_EMPRESA::ID_EMPRESA),
             Texto(TB_EMPRESA::RAZAO_SOCIAL, 120),
             Texto(TB_EMPRESA::NOME_FANTASIA, 120),
             Texto(TB_EMPRESA::CNPJ, 20),
             Texto(TB_EMPRESA::IE, 20),
             Texto(TB_EMPRESA::CEP, 10),
             Texto(TB_EMPRESA::ENDERECO, 100),
             Texto(TB_EMPRESA::NUMERO, 60),
             Texto(TB_EMPRESA::COMPLEMENTO, 60),
             Texto(TB_EMPRESA::BAIRRO, 60),
             Texto(TB_EMPRESA::CIDADE, 7),
             Texto(TB_EMPRESA::DESC_CIDADE, 60),
             Texto(TB_EMPRESA::UF, 2),
             Texto(TB_EMPRESA::FONE, 20),
             Texto(TB_EMPRESA::FONE2, 20),
             Texto(TB_EMPRESA::EMAIL, 150),
             Texto(TB_EMPRESA::WEBSITE, 100),
             Texto(TB_EMPRESA::EMAIL_CONTADOR, 150),
             Inteiro(TB_EMPRESA::EMAIL_AUTOMATICO),
             Inteiro(TB_EMPRESA::CRT),
             Numerico(TB_EMPRESA::ALIQUOTA_SN, 5, 2).Desde3000(),
             Texto(TB_EMPRESA::STATUS, 10).ComPadrao(QLatin1StringView{"ATIVO"}),
             Inteiro(TB_EMPRESA::EMISSOR_PADRAO),
             Inteiro(TB_EMPRESA::SERIE),
             Inteiro(TB_EMPRESA::SERIE_INICIAL),
             Inteiro(TB_EMPRESA::NUMERO_NOTA),
             Letra(TB_EMPRESA::WS_TIPO_AMBIENTE),
             Texto(TB_EMPRESA::TIPO_ENVIO, 10),
             Inteiro(TB_EMPRESA::TIMEOUT),
             Inteiro(TB_EMPRESA::AGUARDA_RETORNO),
             Inteiro(TB_EMPRESA::NUMERO_TENTATIVAS),
             Inteiro(TB_EMPRESA::INTERVALO_TENTATIVAS),
             Inteiro(TB_EMPRESA::SSLLIB),
             Inteiro(TB_EMPRESA::SSLTYPE),
             Inteiro(TB_EMPRESA::VERSAO_NFE),
             Texto(TB_EMPRESA::TIPO_CERTIFICADO, 10),
             Binario(TB_EMPRESA::CERTIFICADO).Desde3000(),
             Texto(TB_EMPRESA::CERTIFICADO_NUMERO, 255),
             Texto(TB_EMPRESA::CERTIFICADO_SENHA, 255),
             Texto(TB_EMPRESA::LOGOMARCA, 255),
             Letra(TB_EMPRESA::DANFE_ORIENTACAO),
             Inteiro(TB_EMPRESA::EXIBE_FORMA_PAGAMENTO_RODAPE),
             Texto(TB_EMPRESA::SMTP_SERVIDOR, 100),
             Texto(TB_EMPRESA::SMTP_PORTA, 10),
             Texto(TB_EMPRESA::SMTP_USUARIO, 100),
             Texto(TB_EMPRESA::SMTP_SENHA, 200).AlargadaNaVersao3000(60),
             Letra(TB_EMPRESA::SMTP_TLS),
             Letra(TB_EMPRESA::SMTP_SSL),
         },
         {TB_EMPRESA::ID_EMPRESA},
         {}},
        {TB_PESSOA::Tabela,
         {
             Inteiro(TB_PESSOA::ID_PESSOA),
             Inteiro(TB_PESSOA::ID_EMPRESA),
             Texto(TB_PESSOA::NOME, 120),
             Letra(TB_PESSOA::TIPO_PESSOA),
             Texto(TB_PESSOA::CNPJ_CPF, 20),
             Texto(TB_PESSOA::IE_RG, 20),
             Texto(TB_PESSOA::CONTRIBUINTE, 10),
             Texto(TB_PESSOA::CONSUMIDOR_FINAL, 10),
             Letra(TB_PESSOA::ATIVO),
             Letra(TB_PESSOA::CLIENTE),
             Letra(TB_PESSOA::FORNECEDOR),
             Texto(TB_PESSOA::FONE, 20),
             Texto(TB_PESSOA::EMAIL, 150),
             Texto(TB_PESSOA::CEP, 10),
             Texto(TB_PESSOA::ENDERECO, 100),
             Texto(TB_PESSOA::NUMERO, 60),
             Texto(TB_PESSOA::COMPLEMENTO, 60),
             Texto(TB_PESSOA::BAIRRO, 60),
             Texto(TB_PESSOA::CIDADE, 7),
             Texto(TB_PESSOA::MUNICIPIO, 60),
             Texto(TB_PESSOA::UF, 2),
             Texto(TB_PESSOA::CEP_ENTREGA, 10),
             Texto(TB_PESSOA::ENDERECO_ENTREGA, 100),
             Texto(TB_PESSOA::NUMERO_ENTREGA, 60),
             Texto(TB_PESSOA::COMPLEMENTO_ENTREGA, 60),
             Texto(TB_PESSOA::BAIRRO_ENTREGA, 60),
             Texto(TB_PESSOA::CIDADE_ENTREGA, 7),
             Texto(TB_PESSOA::MUNICIPIO_ENTREGA, 60),
             Texto(TB_PESSOA::UF_ENTREGA, 2),
             Texto(TB_PESSOA::CNPJ_CPF_ENTREGA, 20),
             Texto(TB_PESSOA::IE_RG_ENTREGA, 20),
         },
         {TB_PESSOA::ID_PESSOA},
         {
             {QLatin1StringView{"IX_PESSOA_EMPRESA_NOME"}, {TB_PESSOA::ID_EMPRESA, TB_PESSOA::NOME}},
             {QLatin1StringView{"IX_PESSOA_CNPJ_CPF"}, {TB_PESSOA::CNPJ_CPF}},
             // The highest code + 1 of a new customer, without reading the table.
             {QLatin1StringView{"IX_PESSOA_ID_DESC"}, {TB_PESSOA::ID_PESSOA}, true},
         },
         {
             Referencia(QLatin1StringView{"FK_PESSOA_EMPRESA"}, {TB_PESSOA::ID_EMPRESA}, TB_EMPRESA::Tabela,
                        QStringLiteral("Este emissor possui clientes e não pode ser excluído.")),
         }},
        {TB_PRODUTO::Tabela,
         {
             Inteiro(TB_PRODUTO::ID_PRODUTO),
             Inteiro(TB_PRODUTO::ID_EMPRESA),
             Texto(TB_PRODUTO::CODIGO, 60),
             Texto(TB_PRODUTO::GTIN, 14),
             Texto(TB_PRODUTO::DESCRICAO, 120),
             Texto(TB_PRODUTO::UND, 6),
             Texto(TB_PRODUTO::UND_TRIBUTAVEL, 6),
             Texto(TB_PRODUTO::UND_VENDA, 6),
             Numerico(TB_PRODUTO::QUANTIDADE_TRIBUTAVEL, 15, 3),
             Numerico(TB_PRODUTO::VL_UNITARIO, 15, 2),
             Texto(TB_PRODUTO::NCM, 8),
             Texto(TB_PRODUTO::EXTIPI, 3),
             Texto(TB_PRODUTO::CEST, 7),
             Texto(TB_PRODUTO::CNPJ_FABRICANTE, 20),
             Texto(TB_PRODUTO::ESCALA_RELEVANTE, 10),
             Texto(TB_PRODUTO::ORIGEM, 1),
             Texto(TB_PRODUTO::CST, 3),
             Inteiro(TB_PRODUTO::MODALIDADE_ICMS),
             Inteiro(TB_PRODUTO::MODALIDADE_ICMS_ST),
             Numerico(TB_PRODUTO::ICMS_BASE, 15, 2),
             Numerico(TB_PRODUTO::ICMS_ALIQUOTA, 15, 2),
             Numerico(TB_PRODUTO::REDUCAO_BC_ICMS, 5, 2).Desde3000(),
             Numerico(TB_PRODUTO::ICMSST_BASE, 15, 2),
             Numerico(TB_PRODUTO::ICMSST_ALIQUOTA, 15, 2),
             Numerico(TB_PRODUTO::ICMSST_MVA, 15, 2),
             Numerico(TB_PRODUTO::REDUCAO_BC_ICMS_ST, 5, 2).Desde3000(),
             Numerico(TB_PRODUTO::ICMSST_RETVALOR_BASE, 15, 2),
             Numerico(TB_PRODUTO::ICMSST_RETALIQUOTA, 15, 2),
             Numerico(TB_PRODUTO::ICMSST_RETIDO_ANTERIORMENTE, 15, 2),
             Numerico(TB_PRODUTO::ICMSST_SUBSTITUTO, 15, 2),
             Numerico(TB_PRODUTO::FCP_ALIQUOTA, 15, 2),
             Numerico(TB_PRODUTO::SN_ALIQCREDITO, 15, 2),
             Texto(TB_PRODUTO::VENDA_CFOP_DENTRO, 4),
             Texto(TB_PRODUTO::VENDA_CFOP_FORA, 4),
             Texto(TB_PRODUTO::DEVOL_CFOP_DENTRO, 4),
             Texto(TB_PRODUTO::DEVOL_CFOP_FORA, 4),
             Texto(TB_PRODUTO::ID_CSTPIS, 2),
             Numerico(TB_PRODUTO::PIS_BASE, 15, 2),
             Numerico(TB_PRODUTO::PIS_ALIQUOTA, 15, 2),
             Numerico(TB_PRODUTO::PIS_ALIQUOTAST, 15, 2),
             Texto(TB_PRODUTO::ID_CSTCOFINS, 2),
             Numerico(TB_PRODUTO::COFINS_BASE, 15, 2),
             Numerico(TB_PRODUTO::COFINS_ALIQUOTA, 15, 2),
             Numerico(TB_PRODUTO::COFINS_ALIQUOTAST, 15, 2),
             Texto(TB_PRODUTO::ID_CSTIPI, 2),
             Numerico(TB_PRODUTO::IPI_BASE, 15, 2),
             Numerico(TB_PRODUTO::IPI_ALIQUOTA, 15, 2),
             Texto(TB_PRODUTO::IPI_ENQUADRAMENTO, 3),
             Texto(TB_PRODUTO::IPI_CLASSE, 5),
             Texto(TB_PRODUTO::IPI_SELO, 60),
             Inteiro(TB_PRODUTO::IPI_SELOQT),
             Texto(TB_PRODUTO::IPI_CNPJPRODUTO, 20),
             Texto(TB_PRODUTO::ANP, 9),
             Texto(TB_PRODUTO::DESCRICAO_ANP, 100),
             Numerico(TB_PRODUTO::PORCENTAGEM_GLP, 15, 2),
             Numerico(TB_PRODUTO::PORCENTAGEM_GNN, 15, 2),
             Numerico(TB_PRODUTO::PORCENTAGEM_GNI, 15, 2),
             Numerico(TB_PRODUTO::VALOR_PARTIDA, 15, 2),
             Numerico(TB_PRODUTO::ALIQUOTA_ADREM_ICMS_RET, 15, 4),
             TextoLongo(TB_PRODUTO::INFO_PRODUTO),
         },
         {TB_PRODUTO::ID_PRODUTO},
         {
             {QLatin1StringView{"IX_PRODUTO_EMPRESA_DESCRICAO"},
              {TB_PRODUTO::ID_EMPRESA, TB_PRODUTO::DESCRICAO}},
             {QLatin1StringView{"IX_PRODUTO_EMPRESA_CODIGO"}, {TB_PRODUTO::ID_EMPRESA, TB_PRODUTO::CODIGO}},
             {QLatin1StringView{"IX_PRODUTO_GTIN"}, {TB_PRODUTO::GTIN}},
             // The highest code + 1 of a new product, without reading the table.
             {QLatin1StringView{"IX_PRODUTO_ID_DESC"}, {TB_PRODUTO::ID_PRODUTO}, true},
         },
         {
             Referencia(QLatin1StringView{"FK_PRODUTO_EMPRESA"}, {TB_PRODUTO::ID_EMPRESA}, TB_EMPRESA::Tabela,
                        QStringLiteral("Este emissor possui produtos e não pode ser excluído.")),
         }},
        {TB_TRANSPORTADORA::Tabela,
         {
             Inteiro(TB_TRANSPORTADORA::ID_TRANSPORTADORA),
             Texto(TB_TRANSPORTADORA::RAZAO_SOCIAL, 120),
             Texto(TB_TRANSPORTADORA::CNPJ_CPF, 20),
             Texto(TB_TRANSPORTADORA::IE_RG, 20),
             Texto(TB_TRANSPORTADORA::FONE, 20),
             Texto(TB_TRANSPORTADORA::EMAIL, 150),
             Texto(TB_TRANSPORTADORA::CEP, 10),
             Texto(TB_TRANSPORTADORA::ENDERECO, 100),
             Texto(TB_TRANSPORTADORA::NUMERO, 60),
             Texto(TB_TRANSPORTADORA::COMPLEMENTO, 60),
             Texto(TB_TRANSPORTADORA::BAIRRO, 60),
             Texto(TB_TRANSPORTADORA::CIDADE, 7),
         },
         {TB_TRANSPORTADORA::ID_TRANSPORTADORA},
         {
             {QLatin1StringView{"IX_TRANSPORTADORA_RAZAO_SOCIAL"}, {TB_TRANSPORTADORA::RAZAO_SOCIAL}},
             {QLatin1StringView{"IX_TRANSPORTADORA_CNPJ_CPF"}, {TB_TRANSPORTADORA::CNPJ_CPF}},
         }},
        {TB_NATOPERACAO::Tabela,
         {
             Inteiro(TB_NATOPERACAO::ID_NATOPERACAO),
             Texto(TB_NATOPERACAO::DESCRICAO, 100),
         },
         {TB_NATOPERACAO::ID_NATOPERACAO},
         {}},
        {TB_NFE::Tabela,
         {
             Inteiro(TB_NFE::ID_EMPRESA),
             Inteiro(TB_NFE::SERIE),
             Inteiro(TB_NFE::NUMERO),
             Letra(TB_NFE::AMBIENTE),
             Letra(TB_NFE::SITUACAO),
             Texto(TB_NFE::CHAVE_ACESSO, 44),
             Inteiro(TB_NFE::CODIGO_NUMERICO),
             Inteiro(TB_NFE::ID_PESSOA),
             Inteiro(TB_NFE::ID_NATOPERACAO),
             Inteiro(TB_NFE::ID_TRANSPORTADORA),
             DataHora(TB_NFE::DT_EMISSAO),
             DataHora(TB_NFE::DTHR_SAIDA),
             Inteiro(TB_NFE::TIPO_NFE),
             Inteiro(TB_NFE::TIPO_EMISSAO),
             Inteiro(TB_NFE::FINALIDADE),
             Inteiro(TB_NFE::FORMA_PAGAMENTO),
             Inteiro(TB_NFE::TIPOFRETE),
             Inteiro(TB_NFE::DESTINO_OPERACAO),
             Inteiro(TB_NFE::TIPO_ATENDIMENTO),
             Texto(TB_NFE::MEIO_PAGAMENTO, 2),
             Inteiro(TB_NFE::CLIENTE_CONSUMIDOR_FINAL),
             Inteiro(TB_NFE::USAR_ENDERECO_ENTREGA),
             Texto(TB_NFE::NFE_REFERENCIADA, 44),
             Texto(TB_NFE::PEDIDO, 60),
             TextoLongo(TB_NFE::OBSERVACAO),
             Texto(TB_NFE::CARRO_PLACA, 10),
             Inteiro(TB_NFE::VOL_QUANTIDADE),
             Texto(TB_NFE::VOL_ESPECIE, 60),
             Texto(TB_NFE::VOL_MARCA, 60),
             Texto(TB_NFE::VOL_NUMERO, 60),
             Numerico(TB_NFE::VOL_PESOLIQUIDO, 15, 3),
             Numerico(TB_NFE::VOL_PESOBRUTO, 15, 3),
             Numerico(TB_NFE::VL_BASE_ICMS, 15, 2),
             Numerico(TB_NFE::VL_ICMS, 15, 2),
             Numerico(TB_NFE::VL_BASE_ICMS_ST, 15, 2),
             Numerico(TB_NFE::VL_ICMS_ST, 15, 2),
             Numerico(TB_NFE::VL_PRODUTOS, 15, 2),
             Numerico(TB_NFE::VL_DESCONTO, 15, 2),
             Numerico(TB_NFE::VL_FRETE, 15, 2),
             Numerico(TB_NFE::VL_SEGURO, 15, 2),
             Numerico(TB_NFE::VL_OUTRAS, 15, 2),
             Numerico(TB_NFE::VL_IPI, 15, 2),
             Numerico(TB_NFE::VL_IPI_DEVOLUCAO, 15, 2),
             Numerico(TB_NFE::VL_PIS, 15, 2),
             Numerico(TB_NFE::VL_COFINS, 15, 2),
             Numerico(TB_NFE::VL_APROXI_IMPOSTO, 15, 2),
             Numerico(TB_NFE::V_ICMS_UF_DEST, 15, 2),
             Numerico(TB_NFE::V_ICMS_UF_REMET, 15, 2),
             Numerico(TB_NFE::VL_TOTAL_NF, 15, 2),
             TextoLongo(TB_NFE::XML),
             Texto(TB_NFE::PROTOCOLO, 100),
             Texto(TB_NFE::NPROT, 20),
             DataHora(TB_NFE::DHRECBTO),
             Inteiro(TB_NFE::CSTAT),
             Texto(TB_NFE::XMOTIVO, 255),
         },
         {TB_NFE::ID_EMPRESA, TB_NFE::SERIE, TB_NFE::NUMERO, TB_NFE::AMBIENTE},
         {
             {QLatin1StringView{"IX_NFE_EMPRESA_NUMERO"}, {TB_NFE::ID_EMPRESA, TB_NFE::NUMERO}},
             // The invoice list: newest numbers of one issuer first.
             {QLatin1StringView{"IX_NFE_EMPRESA_NUMERO_DESC"}, {TB_NFE::ID_EMPRESA, TB_NFE::NUMERO}, true},
             {QLatin1StringView{"IX_NFE_EMPRESA_SITUACAO"}, {TB_NFE::ID_EMPRESA, TB_NFE::SITUACAO}},
             {QLatin1StringView{"IX_NFE_CHAVE_ACESSO"}, {TB_NFE::CHAVE_ACESSO}},
         },
         {
             Referencia(QLatin1StringView{"FK_NFE_EMPRESA"}, {TB_NFE::ID_EMPRESA}, TB_EMPRESA::Tabela,
                        QStringLiteral("Este emissor possui NF-e e não pode ser excluído.")),
             Referencia(QLatin1StringView{"FK_NFE_PESSOA"}, {TB_NFE::ID_PESSOA}, TB_PESSOA::Tabela,
                        QStringLiteral("Este cliente possui NF-e e não pode ser excluído.")),
             Referencia(QLatin1StringView{"FK_NFE_NATOPERACAO"}, {TB_NFE::ID_NATOPERACAO},
                        TB_NATOPERACAO::Tabela,
                        QStringLiteral("Esta natureza de operação possui NF-e e não pode ser excluída.")),
             Referencia(QLatin1StringView{"FK_NFE_TRANSPORTADORA"}, {TB_NFE::ID_TRANSPORTADORA},
                        TB_TRANSPORTADORA::Tabela,
                        QStringLiteral("Esta transportadora possui NF-e e não pode ser excluída.")),
         }},
        {TB_NFE_ITEM::Tabela,
         {
             Inteiro(TB_NFE_ITEM::ID_EMPRESA),
             Inteiro(TB_NFE_ITEM::SERIE),
             Inteiro(TB_NFE_ITEM::NUMERO),
             Letra(TB_NFE_ITEM::AMBIENTE),
             Inteiro(TB_NFE_ITEM::ITEM),
             Inteiro(TB_NFE_ITEM::ID_PRODUTO),
             Texto(TB_NFE_ITEM::CFOP, 4),
             Texto(TB_NFE_ITEM::UND, 6),
             Texto(TB_NFE_ITEM::UND_TRIBUTAVEL, 6),
             Texto(TB_NFE_ITEM::CST, 3),
             Texto(TB_NFE_ITEM::ORIGEM, 1),
             Texto(TB_NFE_ITEM::CEST, 7),
             Numerico(TB_NFE_ITEM::QUANTIDADE, 15, 3),
             Numerico(TB_NFE_ITEM::QUANTIDADE_TRIBUTAVEL, 15, 3),
             Numerico(TB_NFE_ITEM::VL_UNITARIO, 15, 4),
             Numerico(TB_NFE_ITEM::SUB_TOTAL, 15, 2),
             Numerico(TB_NFE_ITEM::VL_TOTAL, 15, 2),
             Numerico(TB_NFE_ITEM::VL_DESCONTO, 15, 2),
             Numerico(TB_NFE_ITEM::VL_OUTROS, 15, 2),
             Numerico(TB_NFE_ITEM::VL_FRETE, 15, 2),
             Numerico(TB_NFE_ITEM::VL_SEGURO, 15, 2),
             Numerico(TB_NFE_ITEM::SN_VBASE, 15, 2),
             Numerico(TB_NFE_ITEM::SN_ALIQCREDITO, 15, 2),
             Numerico(TB_NFE_ITEM::SN_VCREDITO, 15, 2),
             Numerico(TB_NFE_ITEM::ICMS_VBASE, 15, 2),
             Numerico(TB_NFE_ITEM::ICMS_ALIQUOTA, 15, 2),
             Numerico(TB_NFE_ITEM::ICMS_VIMPOSTO, 15, 2),
             Numerico(TB_NFE_ITEM::REDUCAO_BC_ICMS, 5, 2).Desde3000(),
             Numerico(TB_NFE_ITEM::ALIQUOTA_ICMS_DIFERIMENTO, 5, 2).Desde3000(),
             Numerico(TB_NFE_ITEM::VIMPOSTO_ICMS_DIFERIMENTO, 15, 2).Desde3000(),
             Numerico(TB_NFE_ITEM::FCP_VBASE, 15, 2),
             Numerico(TB_NFE_ITEM::FCP_ALIQUOTA, 15, 2),
             Numerico(TB_NFE_ITEM::FCP_VIMPOSTO, 15, 2),
             Numerico(TB_NFE_ITEM::ICMSST_VBASE, 15, 2),
             Numerico(TB_NFE_ITEM::ICMSST_MVA, 15, 2),
             Numerico(TB_NFE_ITEM::ICMSST_ALIQUOTA, 15, 2),
             Numerico(TB_NFE_ITEM::ICMSST_VIMPOSTO, 15, 2),
             Numerico(TB_NFE_ITEM::REDUCAO_BC_ICMS_ST, 5, 2).Desde3000(),
             Numerico(TB_NFE_ITEM::ICMSSTRET_VBASE, 15, 2),
             Numerico(TB_NFE_ITEM::ICMSSTRET_ALIQUOTA, 15, 2),
             Numerico(TB_NFE_ITEM::ICMSSTRET_VIMPOSTO, 15, 2),
             Numerico(TB_NFE_ITEM::ICMSSTRET_RETIDO_ANTERIORMENTE, 15, 2),
             Numerico(TB_NFE_ITEM::ICMSSTRET_SUBSTITUTO, 15, 2),
             Numerico(TB_NFE_ITEM::ICMSST_RETVALOR_BASE, 15, 2),
             Texto(TB_NFE_ITEM::PIS_CST, 2),
             Numerico(TB_NFE_ITEM::PIS_VBASE, 15, 2),
             Numerico(TB_NFE_ITEM::PIS_ALIQUOTA, 15, 2),
             Numerico(TB_NFE_ITEM::PIS_VIMPOSTO, 15, 2),
             Texto(TB_NFE_ITEM::COFINS_CST, 2),
             Numerico(TB_NFE_ITEM::COFINS_VBASE, 15, 2),
             Numerico(TB_NFE_ITEM::COFINS_ALIQUOTA, 15, 2),
             Numerico(TB_NFE_ITEM::COFINS_VIMPOSTO, 15, 2),
             Texto(TB_NFE_ITEM::IPI_CST, 2),
             Numerico(TB_NFE_ITEM::IPI_VBASE, 15, 2),
             Numerico(TB_NFE_ITEM::IPI_ALIQUOTA, 15, 2),
             Numerico(TB_NFE_ITEM::IPI_VIMPOSTO, 15, 2),
             Numerico(TB_NFE_ITEM::IPI_VDEVOLUCAO, 15, 2),
             Numerico(TB_NFE_ITEM::DEVOLUCAO_PORCENTAGEM, 15, 2),
             Texto(TB_NFE_ITEM::IPI_ENQUADRAMENTO, 3),
             Texto(TB_NFE_ITEM::IPI_CLASSE, 5),
             Texto(TB_NFE_ITEM::IPI_SELO, 60),
             Inteiro(TB_NFE_ITEM::IPI_SELOQT),
             Texto(TB_NFE_ITEM::IPI_CNPJPRODUTO, 20),
             Inteiro(TB_NFE_ITEM::INCIDE_IPI_NO_ICMS),
             Numerico(TB_NFE_ITEM::V_BC_UF_DEST, 15, 2),
             Numerico(TB_NFE_ITEM::P_ICMS_UF_DEST, 15, 2),
             Numerico(TB_NFE_ITEM::P_ICMS_INTER, 15, 2),
             Numerico(TB_NFE_ITEM::P_ICMS_INTER_PART, 15, 2),
             Numerico(TB_NFE_ITEM::V_ICMS_UF_DEST, 15, 2),
             Numerico(TB_NFE_ITEM::V_ICMS_UF_REMET, 15, 2),
             Texto(TB_NFE_ITEM::ANP, 9),
             Texto(TB_NFE_ITEM::PEDIDO, 60),
             Texto(TB_NFE_ITEM::ITEM_PEDIDO, 10),
             Texto(TB_NFE_ITEM::INF_ADICIONAL, 500),
             Numerico(TB_NFE_ITEM::VAPROXI_IMPOSTO, 15, 2),
             Numerico(TB_NFE_ITEM::FCPST_VBASE, 15, 2).DesdeFcpItem(),
             Numerico(TB_NFE_ITEM::FCPST_ALIQUOTA, 15, 2).DesdeFcpItem(),
             Numerico(TB_NFE_ITEM::FCPST_VIMPOSTO, 15, 2).DesdeFcpItem(),
             Numerico(TB_NFE_ITEM::P_FCP_UF_DEST, 15, 2).DesdeFcpItem(),
             Numerico(TB_NFE_ITEM::V_FCP_UF_DEST, 15, 2).DesdeFcpItem(),
         },
         {TB_NFE_ITEM::ID_EMPRESA, TB_NFE_ITEM::SERIE, TB_NFE_ITEM::NUMERO, TB_NFE_ITEM::AMBIENTE,
          TB_NFE_ITEM::ITEM},
         {
             {QLatin1StringView{"IX_NFE_ITEM_PRODUTO"}, {TB_NFE_ITEM::ID_PRODUTO}},
         },
         {
             Dependente(
                 QLatin1StringView{"FK_NFE_ITEM_NFE"},
                 {TB_NFE_ITEM::ID_EMPRESA, TB_NFE_ITEM::SERIE, TB_NFE_ITEM::NUMERO, TB_NFE_ITEM::AMBIENTE},
                 TB_NFE::Tabela),
             Referencia(QLatin1StringView{"FK_NFE_ITEM_PRODUTO"}, {TB_NFE_ITEM::ID_PRODUTO},
                        TB_PRODUTO::Tabela,
                        QStringLiteral("Este produto possui NF-e e não pode ser excluído.")),
         }},
        {TB_NFE_EVENTO::Tabela,
         {
             Inteiro(TB_NFE_EVENTO::ID_EMPRESA),
             Inteiro(TB_NFE_EVENTO::SERIE),
             Inteiro(TB_NFE_EVENTO::NUMERO),
             Letra(TB_NFE_EVENTO::AMBIENTE),
             Texto(TB_NFE_EVENTO::TIPO, 10),
             Inteiro(TB_NFE_EVENTO::SEQUENCIA),
             DataHora(TB_NFE_EVENTO::DTHR_EVENTO),
             DataHora(TB_NFE_EVENTO::DTHRRECBTO),
             Texto(TB_NFE_EVENTO::DESCRICAO, 60),
             Texto(TB_NFE_EVENTO::PROTOCOLO, 100),
             Texto(TB_NFE_EVENTO::XMOTIVO, 255),
             Inteiro(TB_NFE_EVENTO::CSTAT),
             TextoLongo(TB_NFE_EVENTO::OBSERVACAO),
             TextoLongo(TB_NFE_EVENTO::XML),
         },
         {},
         {
             {QLatin1StringView{"IX_NFE_EVENTO_NFE"},
              {TB_NFE_EVENTO::ID_EMPRESA, TB_NFE_EVENTO::SERIE, TB_NFE_EVENTO::NUMERO,
               TB_NFE_EVENTO::AMBIENTE}},
         },
         {
             // Events are fiscal records of an authorized invoice: they never go silently.
             Referencia(QLatin1StringView{"FK_NFE_EVENTO_NFE"},
                        {TB_NFE_EVENTO::ID_EMPRESA, TB_NFE_EVENTO::SERIE, TB_NFE_EVENTO::NUMERO,
                         TB_NFE_EVENTO::AMBIENTE},
                        TB_NFE::Tabela, QStringLiteral("Esta NF-e possui eventos e não pode ser excluída.")),
         }},
        {TB_NFE_INUTILIZACAO::Tabela,
         {
             Inteiro(TB_NFE_INUTILIZACAO::ID_EMPRESA),
             Letra(TB_NFE_INUTILIZACAO::AMBIENTE),
             Inteiro(TB_NFE_INUTILIZACAO::SERIE),
             Inteiro(TB_NFE_INUTILIZACAO::ANO),
             Inteiro(TB_NFE_INUTILIZACAO::NUM_INICIAL),
             Inteiro(TB_NFE_INUTILIZACAO::NUM_FINAL),
             Texto(TB_NFE_INUTILIZACAO::PROTOCOLO, 100),
             DataHora(TB_NFE_INUTILIZACAO::DTHRRECBTO),
             DataHora(TB_NFE_INUTILIZACAO::DTHR_CADASTRO).ComPadraoAgora(),
             TextoLongo(TB_NFE_INUTILIZACAO::JUSTIFICATIVA),
             TextoLongo(TB_NFE_INUTILIZACAO::XML),
         },
         {},
         {
             {QLatin1StringView{"IX_NFE_INUTILIZACAO_EMPRESA"},
              {TB_NFE_INUTILIZACAO::ID_EMPRESA, TB_NFE_INUTILIZACAO::AMBIENTE}},
         },
         {
             Referencia(
                 QLatin1StringView{"FK_NFE_INUTILIZACAO_EMPRESA"}, {TB_NFE_INUTILIZACAO::ID_EMPRESA},
                 TB_EMPRESA::Tabela,
                 QStringLiteral("Este emissor possui numerações inutilizadas e não pode ser excluído.")),
         }},
        {TB_CFOP::Tabela,
         {
             Inteiro(TB_CFOP::CFOP),
             Texto(TB_CFOP::DESCRICAO, 400),
             Letra(TB_CFOP::OPERACAO),
             Letra(TB_CFOP::TIPO),
         },
         {TB_CFOP::CFOP},
         {}},
        {TB_MENSAGEM_ADICIONAL::Tabela,
         {
             Inteiro(TB_MENSAGEM_ADICIONAL::ID_MENSAGEM),
             TextoLongo(TB_MENSAGEM_ADICIONAL::DESCRICAO),
             Inteiro(TB_MENSAGEM_ADICIONAL::MENSAGEM_PADRAO).ComPadrao(0).Desde3000(),
         },
         {TB_MENSAGEM_ADICIONAL::ID_MENSAGEM},
         {}},
        {TB_UNIDADE::Tabela,
         {
             Texto(TB_UNIDADE::ID_UNIDADE, 6),
             Texto(TB_UNIDADE::UNIDADE, 60),
         },
         {TB_UNIDADE::ID_UNIDADE},
         {}},
        {TB_CRT::Tabela,
         {
             Inteiro(TB_CRT::ID_CRT),
             Texto(TB_CRT::DESCRICAO, 100),
         },
         {TB_CRT::ID_CRT},
         {}},
        {TB_CST::Tabela,
         {
             Texto(TB_CST::ID_CST, 3),
             Texto(TB_CST::DESCRICAO, 200),
             Letra(TB_CST::SIMPLES_NACIONAL),
         },
         {TB_CST::ID_CST},
         {}},
        {TB_CSTPIS::Tabela,
         {
             Texto(TB_CSTPIS::ID_CSTPIS, 2),
             Texto(TB_CSTPIS::DESCRICAO, 200),
         },
         {TB_CSTPIS::ID_CSTPIS},
         {}},
        {TB_CSTCOFINS::Tabela,
         {
             Texto(TB_CSTCOFINS::ID_CSTCOFINS, 2),
             Texto(TB_CSTCOFINS::DESCRICAO, 200),
         },
         {TB_CSTCOFINS::ID_CSTCOFINS},
         {}},
        {TB_CSTIPI::Tabela,
         {
             Texto(TB_CSTIPI::ID_CSTIPI, 2),
             Texto(TB_CSTIPI::DESCRICAO, 200),
         },
         {TB_CSTIPI::ID_CSTIPI},
         {}},
        {TB_ORIGEM::Tabela,
         {
             Texto(TB_ORIGEM::ID_ORIGEM, 1),
             Texto(TB_ORIGEM::DESCRICAO, 200),
         },
         {TB_ORIGEM::ID_ORIGEM},
         {}},
        {TB_CIDADE::Tabela,
         {
             Texto(TB_CIDADE::COD_IBGE, 7),
             Texto(TB_CIDADE::ID_UF, 2),
             Texto(TB_CIDADE::DESCRICAO, 60),
         },
         {TB_CIDADE::COD_IBGE},
         {
             {QLatin1StringView{"IX_CIDADE_UF_DESCRICAO"}, {TB_CIDADE::ID_UF, TB_CIDADE::DESCRICAO}},
             {QLatin1StringView{"IX_CIDADE_DESCRICAO"}, {TB_CIDADE::DESCRICAO}},
         }},
        {TB_FORMA_PAGAMENTO::Tabela,
         {
             Texto(TB_FORMA_PAGAMENTO::CODIGO, 2),
             Texto(TB_FORMA_PAGAMENTO::DESCRICAO, 100),
         },
         {TB_FORMA_PAGAMENTO::CODIGO},
         {}},
        {TB_IBPT::Tabela,
         {
             Texto(TB_IBPT::ID_CODIGO, 10),
             Texto(TB_IBPT::EXTIPI, 3),
             Inteiro(TB_IBPT::TIPO),
             Numerico(TB_IBPT::ALIQ_NACIONAL, 15, 2),
             Numerico(TB_IBPT::ALIQ_IMPORTADO, 15, 2),
             Numerico(TB_IBPT::ALIQ_ESTADUAL, 15, 2),
             Numerico(TB_IBPT::ALIQ_MUNICIPAL, 15, 2),
             Data(TB_IBPT::DATA_INICIO),
             Data(TB_IBPT::DATA_FIM),
             Texto(TB_IBPT::VERSAO, 20),
             Texto(TB_IBPT::DESCRICAO, 1000),
         },
         {TB_IBPT::ID_CODIGO, TB_IBPT::EXTIPI, TB_IBPT::TIPO},
         {}},
        {TB_LOG_VERSAO::Tabela,
         {
             Texto(TB_LOG_VERSAO::VERSAO, 50),
             DataHora(TB_LOG_VERSAO::DATA_LANCAMENTO),
             DataHora(TB_LOG_VERSAO::DATA_ATUALIZACAO),
         },
         {},
         {}},
    };
}

} // namespace

// Linear search over this table's columns. It returns the first column whose name matches in any
// letter case, so "nome", "Nome" and "NOME" find the same column. The pointer points into Colunas
// and is valid as long as this table object lives; for a table from TEsquema::Tabelas, that is
// until the program ends.
const TColunaEsquema* TTabelaEsquema::Coluna(const QString& aNome) const {
    for (const auto& c : Colunas) {
        // QString(c.Nome) turns the Latin-1 view into a QString so the case-insensitive compare
        // works on both sides alike.
        if (aNome.compare(QString(c.Nome), Qt::CaseInsensitive) == 0) {
            return &c;
        }
    }
    // Null when no column matches, and always null on a table with no columns.
    return nullptr;
}

// True when aColuna, in any letter case, is one of the primary-key columns. For TB_NFE each of
// ID_EMPRESA, SERIE, NUMERO and AMBIENTE answers true and every other column false. For a table
// with an empty key list the loop never runs and the answer is false.
bool TTabelaEsquema::IsChavePrimaria(const QString& aColuna) const {
    for (const auto& c : ChavePrimaria) {
        if (aColuna.compare(QString(c), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// The list is built by the first call and reused by every later one. C++ initializes a
// function-local static once, even when the first calls come from several threads at the same
// moment. Because the list is const and never changed afterwards, the addresses of its tables,
// columns and keys stay fixed, and the pointers the other lookups return stay valid for the rest
// of the program.
const QList<TTabelaEsquema>& TEsquema::Tabelas() {
    static const QList<TTabelaEsquema> tabelas = montarTabelas();
    return tabelas;
}

// Returns the first table whose name matches aNome in any letter case, or null for a name the
// schema does not know. Tabela is the variant that raises instead of returning null.
const TTabelaEsquema* TEsquema::ProcurarTabela(const QString& aNome) {
    for (const auto& t : Tabelas()) {
        if (aNome.compare(QString(t.Nome), Qt::CaseInsensitive) == 0) {
            return &t;
        }
    }
    return nullptr;
}

// Collects every foreign key, in any table, that points at aTabela, each paired with the table
// that holds it. The order follows the table list, then each table's key order. For the issuer's
// table that gives FK_PESSOA_EMPRESA, FK_PRODUTO_EMPRESA, FK_NFE_EMPRESA and
// FK_NFE_INUTILIZACAO_EMPRESA. For the invoice table it gives FK_NFE_ITEM_NFE (cascade) and
// FK_NFE_EVENTO_NFE (refuse).
QList<TReferenciaEsquema> TEsquema::ReferenciasA(const QString& aTabela) {
    // Stays empty for a table no key refers to, such as the CFOP or unit tables, and for a name
    // outside the schema.
    QList<TReferenciaEsquema> referencias;
    for (const auto& t : Tabelas()) {
        for (const auto& k : t.ChavesEstrangeiras) {
            // Matching on the referenced table's name, not on the holding table, is what makes
            // this the list of keys that point at aTabela.
            if (aTabela.compare(QString(k.TabelaReferenciada), Qt::CaseInsensitive) == 0) {
                // Both pointers point into the static list from Tabelas, so they stay valid after
                // this function returns.
                referencias.append({&t, &k});
            }
        }
    }
    return referencias;
}

// Finds a foreign key by its own name, in any letter case, across all tables. The first match
// wins, and the result pairs it with the table that declares it. FK_NFE_ITEM_PRODUTO, for example,
// comes back with the invoice-item table and the product table as its referenced table.
TReferenciaEsquema TEsquema::ChaveEstrangeira(const QString& aNome) {
    for (const auto& t : Tabelas()) {
        for (const auto& k : t.ChavesEstrangeiras) {
            if (aNome.compare(QString(k.Nome), Qt::CaseInsensitive) == 0) {
                return {&t, &k};
            }
        }
    }
    // No key has that name: the answer is a value-initialized TReferenciaEsquema, which a caller
    // has to tell apart from a found pair.
    return {};
}

// The lookup for callers that require the table to exist. For a name outside the schema it raises
// EKardoException with a message naming the table, and never returns null.
const TTabelaEsquema& TEsquema::Tabela(const QString& aNome) {
    const TTabelaEsquema* t = ProcurarTabela(aNome);
    if (t == nullptr) {
        throw EKardoException(
            QStringLiteral("Tabela %1 não faz parte do esquema do banco de dados.").arg(aNome));
    }
    // A reference into the static list, valid for the rest of the program like the pointers the
    // other lookups return.
    return *t;
}
