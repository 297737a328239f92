#include "registers/CadastrosBasicos.h"

#include "schema/tabelas/TabelaCfop.h"
#include "schema/tabelas/TabelaMensagemAdicional.h"
#include "schema/tabelas/TabelaNatOperacao.h"
#include "schema/tabelas/TabelaUnidade.h"

TDescritorCadastro TCadastrosBasicos::Cfop() {
    TDescritorCadastro d;
    d.Tabela = QString(TB_CFOP::Tabela);
    d.CampoChave = QString(TB_CFOP::CFOP);
    d.ChaveNova = TChaveNova::Digitada;
    d.RotuloChave = QStringLiteral("CFOP");
    d.Busca = {{QString(TB_CFOP::CFOP), TComparacaoBusca::IgualInteiro},
               {QString(TB_CFOP::DESCRICAO), TComparacaoBusca::Contem}};
    d.Ordem = QString(TB_CFOP::CFOP);
    return d;
}

TDescritorCadastro TCadastrosBasicos::NaturezaOperacao() {
    TDescritorCadastro d;
    d.Tabela = QString(TB_NATOPERACAO::Tabela);
    d.CampoChave = QString(TB_NATOPERACAO::ID_NATOPERACAO);
    d.ChaveNova = TChaveNova::MaiorMaisUm;
    d.Busca = {{QString(TB_NATOPERACAO::DESCRICAO), TComparacaoBusca::Contem}};
    d.Ordem = QString(TB_NATOPERACAO::DESCRICAO);
    return d;
}

TDescritorCadastro TCadastrosBasicos::MensagemRodape() {
    TDescritorCadastro d;
    d.Tabela = QString(TB_MENSAGEM_ADICIONAL::Tabela);
    d.CampoChave = QString(TB_MENSAGEM_ADICIONAL::ID_MENSAGEM);
    d.ChaveNova = TChaveNova::MaiorMaisUm;
    d.SempreGravar = {QString(TB_MENSAGEM_ADICIONAL::DESCRICAO)};
    d.Busca = {{QString(TB_MENSAGEM_ADICIONAL::DESCRICAO), TComparacaoBusca::Contem}};
    d.Ordem = QString(TB_MENSAGEM_ADICIONAL::DESCRICAO);
    return d;
}

TDescritorCadastro TCadastrosBasicos::UnidadeMedida() {
    TDescritorCadastro d;
    d.Tabela = QString(TB_UNIDADE::Tabela);
    d.CampoChave = QString(TB_UNIDADE::ID_UNIDADE);
    d.ChaveTexto = true;
    d.ChaveNova = TChaveNova::Digitada;
    d.RotuloChave = QStringLiteral("SIGLA");
    d.Busca = {{QString(TB_UNIDADE::ID_UNIDADE), TComparacaoBusca::Contem, 3},
               {QString(TB_UNIDADE::UNIDADE), TComparacaoBusca::Contem}};
    d.Ordem = QString(TB_UNIDADE::UNIDADE);
    return d;
}
