#pragma once

// The datasets of the DANFE, event and voiding printouts, filled from the
// engine's documents by the report settings.

#include "reports/ConjuntoDados.h"
#include "reports/FormatoRelatorio.h" // doFormatarMascara, the masks the data fill uses

#include <QString>

class NotaFiscal;
class TMotorNFeDANFEClass;
class TinutNFe;
struct TInfEventoCollectionItem;

// The national NF-e portal, where the reader checks a document's authenticity.
inline const QString kPortalNacionalNFe = QStringLiteral("www.nfe.fazenda.gov.br/portal");

// Every dataset the printed documents offer their templates, empty.
void doCriarConjuntosDANFE(TDadosRelatorio& aDados);

// Identificacao, Emitente, Destinatario, DadosProdutos, CalculoImposto, Duplicatas,
// Fatura, Pagamento, Transportador, Veiculo, Volumes, ISSQN, LocalRetirada,
// LocalEntrega, InformacoesAdicionais and Parametros from the NF-e (each emptied
// first). Throws EKardoException when the logo file cannot be read.
void doPreencherDadosNFe(TDadosRelatorio& aDados, const NotaFiscal& aNota, const TMotorNFeDANFEClass& aConf);

// Eventos from the event (with its answer); the NF-e datasets too when aNota is
// given. Variable PossuiNFe tells the template which.
void doPreencherDadosEvento(TDadosRelatorio& aDados, const TInfEventoCollectionItem& aEvento,
                            const NotaFiscal* aNota, const TMotorNFeDANFEClass& aConf);

// Inutilizacao from the voiding's answer (and request).
void doPreencherDadosInutilizacao(TDadosRelatorio& aDados, const TinutNFe& aInutilizacao,
                                  const TMotorNFeDANFEClass& aConf);
