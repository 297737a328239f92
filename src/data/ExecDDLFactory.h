#pragma once

#include "data/ConexaoInterfaces.h"
#include "data/ExecDDLInterfaces.h"

// Builds the script executor for [CONEXAO] TIPO_ENGINE in the settings file
// ("String_Conexao.ini" in the working directory, or the file given): Qt SQL
// for 0, 1 and 2; the other values are refused.
class TFactoryExecDDL {
public:
    static iExecDDLPtr New(const iConexaoPtr& AConexao, const QString& aArquivoIni = {});
};
