#pragma once

#include "ConexaoInterfaces.h"
#include "ExecDDLInterfaces.h"

// Builds the script executor of the access layer named by [CONEXAO]
// TIPO_ENGINE in the settings file ("String_Conexao.ini" in the working
// directory, or the file given).
class TFactoryExecDDL {
public:
    static iExecDDLPtr New(const iConexaoPtr& AConexao, const QString& aArquivoIni = {});
};
