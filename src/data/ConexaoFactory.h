#pragma once

#include "data/ConexaoInterfaces.h"

#include <cstdint>

// Everything a connection is built from.
struct TParametrosConexao {
    std::uint8_t TipoBanco = 0;
    std::uint8_t TipoEngine = 0;
    QString Banco;
    QString Usuario;
    QString Senha;
    QString Porta;
    QString Servidor;
    QString Driver;
    bool GravarLogSql = false;
};

// Builds a connection from the settings file ("String_Conexao.ini" in the
// working directory, or the file given), read once here: the database type,
// the access layer, the connection values and the statement-log option.
class TFactoryConexao {
public:
    static iConexaoPtr New(const QString& aArquivoIni = {});
    // A connection from values given by the caller (the settings form's test
    // of values not saved yet). Refuses an unknown access layer like New.
    static iConexaoPtr New(const TParametrosConexao& aParametros);

    // The values New reads from the file.
    static TParametrosConexao doLerParametros(const QString& aArquivoIni = {});
    // Only the file's database type, access layer, driver and log option: the
    // connection values themselves are left empty.
    static TParametrosConexao doLerTipo(const QString& aArquivoIni = {});
};
