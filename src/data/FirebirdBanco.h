#pragma once

#include <QString>

// Firebird database files. Qt SQL cannot create one, so the client API does.
class TFirebirdBanco {
public:
    // Connection name as the client library takes it: the plain path for the
    // embedded engine (no server), "server/port:path" otherwise.
    static QString doNomeConexao(const QString& aServidor, const QString& aPorta, const QString& aCaminho);

    // Creates an empty UTF8 database. An empty user means SYSDBA.
    static void doCriarBanco(const QString& aNomeConexao, const QString& aUsuario, const QString& aSenha);
};
