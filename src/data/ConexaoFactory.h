#pragma once

#include "data/ConexaoInterfaces.h"

// Builds a connection from the settings file ("String_Conexao.ini" in the
// working directory, or the file given), read once here: the database type,
// the access layer, the connection values and the statement-log option.
class TFactoryConexao {
public:
    static iConexaoPtr New(const QString& aArquivoIni = {});
};
