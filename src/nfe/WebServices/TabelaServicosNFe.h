#pragma once

// The service address table ("MotorNFeServicos.ini"): which URL, version, SOAP
// namespace and SOAP action serve a web service of a state and environment.

#include "nfe/TiposMotor.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

struct TServicoLocalizado {
    QString URL;
    double Versao = 0; // the version of the key found
    QString Servico;   // SOAP namespace from the table's WSDL section (empty = not given)
    QString SoapAction;
};

class TTabelaServicosNFe {
public:
    // aNome names the table in the lookup messages (the resource name).
    explicit TTabelaServicosNFe(const QString& aTexto = {},
                                QString aNome = QStringLiteral("MotorNFeServicos"));

    bool ExisteSecao(const QString& aSecao) const;
    // Section and key names are case-insensitive; empty when absent.
    QString Valor(const QString& aSecao, const QString& aChave) const;

    // The endpoint of aServico for model aModelo ("NFe"), state or authoriser aUF and the
    // environment, at the highest version not above aVersao, following "Usar" redirections.
    // Throws EKardoException with the table's messages.
    TServicoLocalizado Localizar(const QString& aModelo, const QString& aUF, TMotorTipoAmbiente aAmbiente,
                                 const QString& aServico, double aVersao) const;

    const QString& Nome() const { return fNome; }

private:
    using TChaves = QList<QPair<QString, QString>>; // upper-case key, value; file order

    // URL (or value of an auxiliary section) of aServico in one section; aVersao is updated
    // with the version of the key found.
    QString doValorServico(const TChaves& aChaves, const QString& aServico, double& aVersao) const;
    const TChaves* doSecao(const QString& aSecao) const;

    QString fNome;
    QHash<QString, TChaves> fSecoes; // by lower-case section name
};

// The table text: the file aArquivo when it exists, else the table embedded in the program.
QString doTextoTabelaServicos(const QString& aArquivo);
// The embedded table.
QString doTextoTabelaServicosEmbutida();
