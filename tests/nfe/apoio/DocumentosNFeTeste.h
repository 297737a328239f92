#pragma once

// Realistic NF-e documents built in code for the tests: fixed numeric code and
// dates with an explicit offset, so their XML is the same on every machine.
// Each has consistent totals and is valid against the official schema.

#include "nfe/Modelo/NFe.h"

#include <QByteArray>
#include <QString>

TNFe doNFeSimplesNacional();
TNFe doNFeRegimeNormalST();
TNFe doNFeIPI();
TNFe doNFeDifal();
TNFe doNFeDevolucao();
TNFe doNFeCombustivel();
TNFe doNFeSTRetido();
TNFe doNFeComItens(int aItens);

// Sums the items into total/ICMSTot (vNF by the layout's formula).
void doTotalizarNFe(TNFe& aNFe);

// Fixed, syntactically valid signature values (the signed form of a document
// for schema checks without a certificate).
void doPreencherAssinaturaFicticia(TNFe& aNFe);

// Validates an XML text against nfe_v4.00.xsd (or procNFe_v4.00.xsd for an
// nfeProc) of the official schema folder; the schemas are compiled once per
// program. Returns the libxml2 messages, empty when valid.
QString doErrosSchemaNFe(const QByteArray& aXml);
