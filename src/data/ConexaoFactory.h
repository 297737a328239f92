#pragma once

#include "ConexaoInterfaces.h"

// Builds the program's connection from the settings file ("String_Conexao.ini"
// in the working directory, or the file given).
class TFactoryConexao {
public:
    static iConexaoPtr New(const QString& aArquivoIni = {});
};
