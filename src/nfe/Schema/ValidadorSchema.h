#pragma once

#include <QByteArray>
#include <QString>

// Validation of XML text against an XSD with libxml2. Each schema file is
// compiled once and shared by every thread until it or a file it includes or
// imports changes on disk, when the next validation compiles it again; nothing
// is ever fetched from the network (imports resolve next to the schema file).
class TValidadorSchema {
public:
    // true when valid; else false with the parser's or validator's text in
    // aErro. A schema file not given or not there raises "Arquivo de Schema não
    // especificado" / "Arquivo \r\n<path>\r\nNão encontrado".
    static bool doValidar(const QString& aXml, const QString& aArquivoSchema, QString& aErro);
    static bool doValidarUtf8(const QByteArray& aXml, const QString& aArquivoSchema, QString& aErro);

    // Compiles (once) the schema without validating anything; raises the
    // messages above or "Erro: Schema inválido --> …".
    static void doPreparar(const QString& aArquivoSchema);
};
