/*
 * Describes the carrier register to TServiceCadastro, which does the searching and saving. This
 * file only supplies the descriptor.
 */
#include "registers/ServiceTransportadora.h"

#include "schema/tabelas/TabelaTransportadora.h"

namespace {

TDescritorCadastro doDescritor() {
    TDescritorCadastro d;
    d.Tabela = QString(TB_TRANSPORTADORA::Tabela);
    d.CampoChave = QString(TB_TRANSPORTADORA::ID_TRANSPORTADORA);
    d.ChaveNova = TChaveNova::MaiorMaisUm;
    d.Apelido = QStringLiteral("T");
    // Columns carry the T alias. The joined city table is C, matched on C.COD_IBGE = T.CIDADE.
    d.Juncoes = {{QStringLiteral("TB_CIDADE C"), QStringLiteral("C.COD_IBGE"), QStringLiteral("T.CIDADE")}};
    d.ColunasExtras = {QStringLiteral("C.DESCRICAO"), QStringLiteral("C.ID_UF")};
    d.Busca = {{QStringLiteral("T.CNPJ_CPF"), TComparacaoBusca::Contem, 14},
               {QStringLiteral("T.RAZAO_SOCIAL"), TComparacaoBusca::Contem}};
    d.Ordem = QStringLiteral("T.RAZAO_SOCIAL");
    return d;
}

} // namespace

TServiceTransportadora::TServiceTransportadora(TSessaoBancoPtr aSessao)
    : TServiceCadastro(std::move(aSessao), doDescritor()) {}
