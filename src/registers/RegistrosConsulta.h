#pragma once

#include <QString>

// What the address and company lookups return; the screens copy the fields
// they need. (The address record is not called TEndereco: that name is the
// NF-e engine's address group.)

// Address of a postal code (CEP). A lookup fills EnderecoOK, CEP, Logradouro,
// Bairro, Municipio, CodigoIBGE and UF; the other fields stay empty.
struct TEnderecoCep {
    bool EnderecoOK = false;
    QString Bairro;
    QString CEP;
    QString CodigoIBGE;
    QString Complemento;
    QString Logradouro;
    QString Municipio;
    QString Tipo_Logradouro;
    QString UF;
    QString Altitude;
    QString Latitude;
    QString Longitude;
};

// A company found by its CNPJ. Only the fields the answer carries are filled.
struct TConfigEmpresa {
    int FID = 0;
    QString FRazaoSocial;
    QString FNomeFantasia;
    QString FRua;
    QString FNumero;
    QString FBairro;
    QString FComplemento;
    QString FCidade;
    QString FUF;
    int FCodigoUF = 0;
    QString FCNPJ;
    QString FInscricaoEstadual;
    QString FInscricaoEstadualUF;
    QString FProprietario;
    QString FCRT;
    QString FStrCRT;
    QString FISSQN;
    QString FRegimeISSQN;
    QString FInscricaoMunicipal;
    QString FFone;
    QString FFone2;
    QString FCEP;
    QString FEmail;
    QString FSite;
    QString FIBGE;
    double FAliquotaSN = 0;
};

// Mail-server settings offered by the provider web service.
struct TConfigSmtp {
    QString FServidor;
    QString FUsuario;
    QString FSenha;
    QString FPorta;
    QString FAutenticacao; // "SSL", "TLS" or other
};
