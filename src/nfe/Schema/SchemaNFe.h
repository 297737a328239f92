#pragma once

#include <QString>
#include <QStringList>

// Schemas of the NF-e layout. The file of each is its name (the enumeration
// name without "sch") + "_v" + version + ".xsd".
enum class TSchemaNFe {
    schErro,
    schNfe,
    schcancNFe,
    schInutNFe,
    schEnvCCe,
    schEnvEventoCancNFe,
    schEnvConfRecebto,
    schEnvEPEC,
    schconsReciNFe,
    schconsSitNFe,
    schconsStatServ,
    schconsCad,
    schenvEvento,
    schenviNFe,
    schprocNFe,
    schprocEventoNFe,
    schprocInutNFe,
    schdistDFeInt
};

QString doNomeSchemaNFe(TSchemaNFe aSchema);

// The schema files of one folder, listed once: the file for a name and
// version is "<name>_v<version>.xsd" when there (names compared without
// regard to case), else the same name's highest version not above it.
class TPastaSchemasNFe {
public:
    explicit TPastaSchemasNFe(QString aPasta);

    // Full path of the file; when the folder has no file of that name, the
    // path the exact file would have (so validation reports it missing).
    // Raises "Nenhum arquivo de Schema encontrado na pasta: \r\n" + folder for a
    // folder without schemas.
    QString doArquivo(TSchemaNFe aSchema, double aVersao) const;
    QString doArquivo(const QString& aNome, double aVersao) const;
    // Event detail schema: "e" + event code ("e110111_v1.00.xsd").
    QString doArquivoEvento(const QString& aCodigoEvento, double aVersao) const;

    const QString& Pasta() const { return fPasta; }

private:
    const QStringList& arquivos() const;

    QString fPasta;
    mutable QStringList fArquivos;
    mutable bool fLida = false;
};
