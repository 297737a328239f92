#!/usr/bin/env python3
"""Builds src/nfe/WebServices/MotorNFeServicos.ini, the NF-e 4.00 (model 55)
service address table, from the portal's list of web services kept in
data/sefaz-webservices (webservices_nfe55.csv and autorizadores_uf.csv).

Run once when the portal's list changes and commit the result:
    scripts/gerar-servicos-ini.py /work/shared/data/sefaz-webservices > src/nfe/WebServices/MotorNFeServicos.ini
"""
import csv
import sys
from pathlib import Path

NS = "http://www.portalfiscal.inf.br/nfe/wsdl/"

# Portal service name -> (table key, SOAP service, operation)
SERVICOS = {
    "NFeAutorizacao4": ("NFeAutorizacao_4.00", "NFeAutorizacao4", "nfeAutorizacaoLote"),
    "NFeRetAutorizacao4": ("NFeRetAutorizacao_4.00", "NFeRetAutorizacao4", "nfeRetAutorizacaoLote"),
    "NFeConsultaProtocolo4": ("NfeConsultaProtocolo_4.00", "NFeConsultaProtocolo4", "nfeConsultaNF"),
    "NFeStatusServico4": ("NfeStatusServico_4.00", "NFeStatusServico4", "nfeStatusServicoNF"),
    "NFeInutilizacao4": ("NfeInutilizacao_4.00", "NFeInutilizacao4", "nfeInutilizacaoNF"),
    "NFeRecepcaoEvento4": ("RecepcaoEvento_4.00", "NFeRecepcaoEvento4", "nfeRecepcaoEvento"),
    "NFeConsultaCadastro4": ("NfeConsultaCadastro_4.00", "CadConsultaCadastro4", "consultaCadastro"),
    # The portal labels it 1.00; the message (distDFeInt) is version 1.01.
    "NFeDistribuicaoDFe": ("NFeDistribuicaoDFe_1.01", "NFeDistribuicaoDFe", "nfeDistDFeInteresse"),
}
ORDEM = list(SERVICOS)
PROPRIOS_E_VIRTUAIS = ["SVAN", "SVRS", "SVC-AN", "SVC-RS", "AN"]


def main(pasta: Path) -> None:
    urls = {}
    with open(pasta / "webservices_nfe55.csv", encoding="utf-8") as f:
        for linha in csv.DictReader(f):
            if linha["modelo"] != "55":
                continue
            secao = "NFe_%s_%s" % (linha["uf_or_autorizador"], linha["ambiente"])
            urls.setdefault(secao, {})[linha["servico"]] = linha["url"]
    with open(pasta / "autorizadores_uf.csv", encoding="utf-8") as f:
        ufs = list(csv.DictReader(f))

    out = []
    w = out.append
    w("; Endereços dos serviços da NF-e 4.00 (modelo 55), gerado por scripts/gerar-servicos-ini.py")
    w("; a partir da Relação de Serviços Web do Portal Nacional da NF-e (2026-10-15).")
    w("; Um arquivo MotorNFeServicos.ini na pasta do programa substitui esta tabela.")
    w("")
    for uf in sorted(ufs, key=lambda u: u["uf"]):
        sigla, autorizador = uf["uf"], uf["autorizador_nfe55"]
        for amb in ("P", "H"):
            secao = "NFe_%s_%s" % (sigla, amb)
            w("[%s]" % secao)
            if autorizador != sigla:
                w("Usar=NFe_%s_%s" % (autorizador, amb))
            else:
                w("WSDL=%s" % ("WSDL_V4_SP" if sigla == "SP" else "WSDL_V4"))
                if sigla == "BA":
                    w("SoapAction=SOAP_V4_BA")
                for servico in ORDEM:
                    if servico in urls.get(secao, {}):
                        w("%s=%s" % (SERVICOS[servico][0], urls[secao][servico]))
            w("")
    for autorizador in PROPRIOS_E_VIRTUAIS:
        for amb in ("P", "H"):
            secao = "NFe_%s_%s" % (autorizador, amb)
            w("[%s]" % secao)
            w("WSDL=WSDL_V4")
            for servico in ORDEM:
                if servico in urls.get(secao, {}):
                    w("%s=%s" % (SERVICOS[servico][0], urls[secao][servico]))
            w("")
    # SOAP namespace (WSDL_*) and action (SOAP_*) of each service; the published
    # 4.00 WSDLs use the same ones in every state.
    for nome in ("WSDL_V4", "WSDL_V4_SP"):
        w("[%s]" % nome)
        for servico in ORDEM:
            chave, soap, _ = SERVICOS[servico]
            w("%s=%s%s" % (chave, NS, soap))
        w("")
    for nome in ("SOAP_V4", "SOAP_V4_SP", "SOAP_V4_BA"):
        w("[%s]" % nome)
        for servico in ORDEM:
            chave, soap, operacao = SERVICOS[servico]
            w("%s=%s%s/%s" % (chave, NS, soap, operacao))
        w("")
    sys.stdout.write("\n".join(out).rstrip("\n") + "\n")


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else "/work/shared/data/sefaz-webservices"))
