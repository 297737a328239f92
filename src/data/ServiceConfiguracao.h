#pragma once

#include <QString>

// Values the settings form edits, as they are kept in "String_Conexao.ini".
struct TDadosConfiguracao {
    QString Servidor;
    QString Banco;
    QString Usuario;
    QString Senha;
    QString Porta;
    bool LogSQL = false;
    bool LogCampos = false;
    bool ExibeDashboard = true;
    bool ExigeResponsavelTecnico = false;
    bool ModoSincrono = false;
};

// Loading, saving and connection test of the settings form, without widgets.
class TServiceConfiguracao {
public:
    // Fills aDados value by value; on a failure the values read so far stay in aDados.
    static void doCarregar(TDadosConfiguracao& aDados);
    // Writes value by value; keys written before a failure stay written.
    static void doGravar(const TDadosConfiguracao& aDados);
    // Connects a new connection built from aDados (the values on screen, saved
    // or not) with the file's database type and access layer, and closes it
    // again; true when it connected. The program's own connection is left as
    // it is.
    static bool doTestarConexao(const TDadosConfiguracao& aDados, const QString& aArquivoIni = {});
    // The same with the values saved in the file.
    static bool doTestarConexao(const QString& aArquivoIni = {});

    // The connection password of the settings file (or the file given) is
    // protected for another computer - the file was copied from there - and
    // cannot be read here.
    static bool IsSenhaDeOutroComputador(const QString& aArquivoIni = {});
    // Writes the connection password protected for this computer; the other
    // values of the file are kept.
    static void doGravarSenha(const QString& aSenha, const QString& aArquivoIni = {});
};
