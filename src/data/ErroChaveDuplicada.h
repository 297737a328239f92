#pragma once

#include <QString>

#include <cstdint>
#include <exception>

// Whether a statement failed because its row's primary or unique key is
// already stored, from the error the access layer raised for it. Each
// database is recognised by what it writes in the message:
// - Firebird: "violation of PRIMARY or UNIQUE KEY constraint" (335544665) or
//   "attempt to store duplicate value" (335544349);
// - PostgreSQL: SQLSTATE 23505, which the driver appends as "(23505)";
// - MySQL/MariaDB: error 1062, "Duplicate entry ... for key" ("Entrada ...
//   duplicada para a chave" on a server answering in Portuguese);
// - SQLite: "UNIQUE constraint failed";
// - SQL Server: errors 2627/2601, "Violation of PRIMARY KEY/UNIQUE KEY
//   constraint" or "Cannot insert duplicate key".
bool IsErroChaveDuplicada(std::uint8_t aTipoBanco, const QString& aMensagem);
bool IsErroChaveDuplicada(std::uint8_t aTipoBanco, const std::exception& aErro);
