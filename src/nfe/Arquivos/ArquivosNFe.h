#pragma once

// Where the engine's XML files go and how they are written.

#include "nfe/Configuracao/ConfiguracoesNFe.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// Folders end with the native separator; missing folders are created (a
// folder that cannot be created throws EKardoException).
QString doPastaArquivosNFe(const TConfiguracoesNFe& aConf, const QString& aCNPJ, const QString& aIE,
                           int aModelo, const QDateTime& adEmi, const QDate& aHoje);
QString doPastaArquivosEvento(const TConfiguracoesNFe& aConf, const QString& aCNPJ, const QString& aIE,
                              int aModelo, const QString& aTipoEvento, const QDate& aHoje);
QString doPastaArquivosInutilizacao(const TConfiguracoesNFe& aConf, const QString& aCNPJ, const QString& aIE,
                                    int aModelo, const QDate& aHoje);

// No name → aNomePadrao; a name with its own folder keeps it; otherwise in
// aPasta, or aPastaPadrao when aPasta is empty.
QString doCalcularNomeArquivoCompleto(const QString& aNomeArquivo, const QString& aPasta,
                                      const QString& aNomePadrao, const QString& aPastaPadrao);

// Writes an XML file as UTF-8 with its declaration, all or nothing. A path
// without a folder goes to aPastaAlternativa, or the temporary folder.
void doGravarArquivoXml(const QString& aCaminho, const QString& aConteudo,
                        const QString& aPastaAlternativa = {});
