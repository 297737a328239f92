#include "Catalogo.h"

#include "DatasetFactory.h"
#include "Dialeto.h"
#include "Esquema.h"

bool TCatalogo::IsTabelaExiste(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco, const QString& aTabela) {
    const iDatasetPtr ds = TFactoryDataset::New();
    return ds->Connection(aConexao)
               .Sql(TDialeto::Para(aTipoBanco).SqlTabelaExiste())
               .ParamString(QStringLiteral("TABELA"), aTabela.toUpper())
               .ToCount() > 0;
}

QStringList TCatalogo::doTabelasDoEsquemaExistentes(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco) {
    QStringList existentes;
    for (const auto& t : TEsquema::Tabelas()) {
        if (IsTabelaExiste(aConexao, aTipoBanco, t.Nome)) {
            existentes << QString(t.Nome);
        }
    }
    return existentes;
}
