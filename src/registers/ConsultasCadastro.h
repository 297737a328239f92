#pragma once

#include "registers/RegistrosConsulta.h"

#include <QString>

#include <functional>

// The lookups the register screens use to fill their fields: an address by
// its postal code (ViaCEP, then OpenCEP), a company by its CNPJ (the provider
// web service, or the public CNPJ service when the installation has no
// provider address) and the provider's mail-server settings. No widgets, no
// database: the addresses come from Implantacao.ini ([WEBSERVICE] URL_BASE and
// CA_ARQUIVO, [CONSULTAS] URL_VIACEP, URL_OPENCEP, URL_CNPJ), read at each
// call, and every request goes through TClienteHttp (HTTPS, TLS verified).
class TConsultasCadastro {
public:
    static constexpr int kTempoCepMs = 5000;       // each CEP service
    static constexpr int kTempoProvedorMs = 30000; // the provider and the public CNPJ service

    struct TOpcoes {
        // The internet probe of the company and mail-settings lookups; empty:
        // THelperSystem::IsPossuiInternet(TImplantacao::EnderecoTesteInternet()).
        std::function<bool()> internet;
        int TempoCepMs = kTempoCepMs;
        int TempoProvedorMs = kTempoProvedorMs;
    };

    // What a register screen needs, ready to hand over (the composition root
    // copies them into each screen's dependencies).
    struct TFuncoes {
        std::function<TEnderecoCep(const QString& aCep)> consultarCep;
        std::function<TConfigEmpresa(const QString& aCnpj)> consultarCnpj;
        // Empty when the provider web service is not configured.
        std::function<TConfigSmtp()> consultarSmtp;
        std::function<bool()> internet;
    };

    TConsultasCadastro() = default;
    explicit TConsultasCadastro(TOpcoes aOpcoes) : fOpcoes(std::move(aOpcoes)) {}

    // Clears EnderecoOK; an empty (blank) CEP returns without error. ViaCEP
    // first; when it has no usable address (or fails) and PARAMETROS /
    // CONSULTAR_SEGUNDO_WS_CEP (default true) allows, OpenCEP. Raises the
    // failures' messages (joined by "\r\n") when no address was found, or
    // 'CEP "<cep>" não encontrado !' when the services only said "not found".
    void DoConsultaCEP(const QString& acep, TEnderecoCep& result) const;

    // The company of a CNPJ (punctuation removed). Checks, in order: internet,
    // empty CNPJ, 14 characters; then the provider's
    // "/cnpj/find/{cnpj}/{completa}/0" ({completa} "1" when aAtualizado), or the
    // public CNPJ service when no provider address is set. Every failure raises
    // "[ERRO AO CONSULTAR] \r\n" followed by its message.
    TConfigEmpresa doRequestCNPJ(const QString& aCnpj, bool aAtualizado) const;

    // The provider's "/config/smtp" (server, user and password in Base64).
    // Every failure raises "[ERRO AO CONSULTAR:] " followed by its message.
    TConfigSmtp doRequestSmtp() const;

    // True when Implantacao.ini names the provider web service.
    static bool IsProvedorConfigurado();
    // The internet probe these lookups use.
    bool IsPossuiInternet() const;

    // The three lookups and the probe over a copy of this object.
    TFuncoes Funcoes() const;

private:
    TOpcoes fOpcoes;
};
