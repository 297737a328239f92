#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

// Whether a statement failed on a foreign key (a row still referenced by
// another table's rows, or a reference to a row that does not exist), from the
// error the access layer raised for it: by the database's own error code where
// the driver hands one up (EKardoException::CodigoBanco), otherwise by its text:
// - Firebird: SQLCODE -530, "violation of FOREIGN KEY constraint" (335544466);
// - PostgreSQL: SQLSTATE 23503 (the driver also appends it as "(23503)");
// - MySQL/MariaDB: errors 1451/1452 (1216/1217 on old servers), "a foreign key
//   constraint fails";
// - SQLite: result code 787 (SQLITE_CONSTRAINT_FOREIGNKEY), "FOREIGN KEY
//   constraint failed" (with the plain result code 19);
// - SQL Server: error 547 with "REFERENCE constraint" or "FOREIGN KEY
//   constraint" (547 also reports CHECK constraints).
//
// The answer is the violated constraint's name in upper case, as the message
// quotes it, when it is one of the program's (they all begin with "FK_");
// empty when the database does not name it (SQLite never does). No value when
// the failure is something else.
std::optional<QString> doChaveEstrangeiraViolada(std::uint8_t aTipoBanco, const QString& aCodigo,
                                                 const QString& aMensagem);
std::optional<QString> doChaveEstrangeiraViolada(std::uint8_t aTipoBanco, const std::exception& aErro);
