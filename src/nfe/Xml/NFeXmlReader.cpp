/*
 * Parses the text of an NF-e XML document into a TNFe model. The root may be a bare NFe, an
 * nfeProc or procNFe wrapper that also carries a protNFe protocol, or an enviNFe batch. Each XML
 * group has one free function that takes a TGrupoXml over that group and fills the matching model
 * struct. The parent opens each child with Grupo or GrupoObrigatorio, passes it down, and calls
 * Fim on it once its fields are read. Repeated groups are read in while loops that end when Grupo
 * finds no further occurrence. The whole tree is built in a local TNFe and is moved into fNFe only
 * after every read has succeeded.
 */
#include "nfe/Xml/NFeXmlReader.h"

#include "core/Erro.h"
#include "nfe/Modelo/ConversaoNFe.h"
#include "nfe/Modelo/NFe.h"
#include "nfe/Xml/LeitorXml.h"

#include <array>
#include <cstring>
#include <optional>

using leitorxml::TGrupoXml;

namespace {

// ---------------------------------------------------------------- small leaves

template <class E>
bool lerCodigoNumerico(TGrupoXml& g, const char* aTag, E& aDestino, std::optional<E> (*aConverter)(int)) {
    // Reads a code that the layout writes as a number, so texts such as "1", "01" and " 1 " all
    // reach aConverter as the int 1 once trimmed and parsed. An absent tag returns false and
    // leaves aDestino untouched. A present tag returns true.
    const leitorxml::TNoXml* no = g.Tomar(aTag);
    if (!no) {
        return false;
    }
    const QString texto = g.Texto(no);
    bool ok = false;
    const int codigo = texto.trimmed().toInt(&ok);
    // The converter runs only on a parsed integer. A non-numeric text therefore yields nullopt
    // just as an unknown code does, and both end in the same doFalharValor report carrying the
    // untrimmed text.
    const std::optional<E> valor = ok ? aConverter(codigo) : std::nullopt;
    if (!valor) {
        g.doFalharValor(aTag, texto);
    }
    aDestino = *valor;
    return true;
}

// Plain item numbers ("1" to "990") without building a QString; anything
// else takes the general conversion.
bool lerNumeroItem(std::string_view aTexto, int& aNumero) {
    // An empty view or a view longer than six characters is left to the caller's general
    // conversion. Six digits at most keep the accumulation inside int, because the largest value
    // reachable is 999999.
    if (aTexto.empty() || aTexto.size() > 6) {
        return false;
    }
    int numero = 0;
    for (const char c : aTexto) {
        // Any non-digit, including a sign or surrounding whitespace, sends the text to the
        // caller's fallback rather than being skipped.
        if (c < '0' || c > '9') {
            return false;
        }
        // Accumulates left to right: "123" gives 1, then 12, then 123.
        numero = numero * 10 + (c - '0');
    }
    // aNumero is written only on success, so a rejected text leaves the caller's value for its
    // fallback to overwrite.
    aNumero = numero;
    return true;
}

// CNPJ or CPF of a choice, into the one field the model keeps for both.
bool lerDocumento(TGrupoXml& g, QString& aDestino) {
    // The || stops at CNPJ when it is present, so CPF is tried only when CNPJ is absent. The
    // return value tells the caller whether either one was found.
    return g.Ler("CNPJ", aDestino) || g.Ler("CPF", aDestino);
}

// Year and month ("YYYY-MM") of a tax period, as the first day of that month.
bool lerCompetencia(TGrupoXml& g, const char* aTag, QDate& aDestino) {
    // An absent tag returns false and leaves aDestino unchanged.
    const leitorxml::TNoXml* no = g.Tomar(aTag);
    if (!no) {
        return false;
    }
    // Trimmed first, so surrounding whitespace counts neither against the length check nor in the
    // date text.
    const QString texto = g.Texto(no).trimmed();
    QDate data;
    // Appending "-01" turns the year and month into a full day for doConverterData. The length
    // test rejects any text that is not exactly seven characters long, whatever the conversion
    // returned.
    if (!leitorxml::doConverterData(texto + QStringLiteral("-01"), data) || texto.size() != 7) {
        g.doFalharValor(aTag, texto);
    }
    aDestino = data;
    return true;
}

// An optional sub-group of the IBS/CBS part: present in the model only when present in the document.
template <class T, class F>
void lerOpcional(TGrupoXml& g, const char* aTag, std::optional<T>& aDestino, F aLer) {
    // aLer fills a local, default-constructed T. The optional is assigned only after the
    // sub-group's Fim, so when the tag is absent aDestino keeps whatever it held before.
    TGrupoXml sub = g.Grupo(aTag);
    if (sub) {
        T valor;
        aLer(sub, valor);
        sub.Fim();
        aDestino = std::move(valor);
    }
}

// ---------------------------------------------------------------- ide

void lerNFref(TGrupoXml& g, TNFrefCollectionItem& r) {
    // A referenced document is a choice. The first alternative found wins and the function returns
    // at once, in the order refNFe, refNFeSig, refNF, refNFP, refCTe, refECF. If none is present
    // the item stays default-constructed.
    if (g.Ler("refNFe", r.refNFe) || g.Ler("refNFeSig", r.refNFeSig)) {
        return;
    }
    // refNF and refNFP are separate members of the item, so only the member of the alternative
    // that matched is filled.
    if (TGrupoXml nf = g.Grupo("refNF")) {
        nf.Ler("cUF", r.refNF.cUF);
        nf.Ler("AAMM", r.refNF.AAMM);
        nf.Ler("CNPJ", r.refNF.CNPJ);
        nf.Ler("mod", r.refNF.modelo);
        nf.Ler("serie", r.refNF.serie);
        nf.Ler("nNF", r.refNF.nNF);
        nf.Fim();
        return;
    }
    if (TGrupoXml nfp = g.Grupo("refNFP")) {
        nfp.Ler("cUF", r.refNFP.cUF);
        nfp.Ler("AAMM", r.refNFP.AAMM);
        // Unlike refNF, which reads only a CNPJ, refNFP accepts a CNPJ or a CPF into its single
        // CNPJCPF field.
        lerDocumento(nfp, r.refNFP.CNPJCPF);
        nfp.Ler("IE", r.refNFP.IE);
        nfp.Ler("mod", r.refNFP.modelo);
        nfp.Ler("serie", r.refNFP.serie);
        nfp.Ler("nNF", r.refNFP.nNF);
        nfp.Fim();
        return;
    }
    if (g.Ler("refCTe", r.refCTe)) {
        return;
    }
    if (TGrupoXml ecf = g.Grupo("refECF")) {
        ecf.Ler("mod", r.refECF.modelo);
        ecf.Ler("nECF", r.refECF.nECF);
        ecf.Ler("nCOO", r.refECF.nCOO);
        ecf.Fim();
    }
}

// Reads ide in layout order. Most coded fields go through LerCodigo with their converter, while
// tpEmis and tpAmb go through lerCodigoNumerico, whose converters take the parsed int.
void lerIde(TGrupoXml& g, TIde& ide) {
    g.Ler("cUF", ide.cUF);
    g.Ler("cNF", ide.cNF);
    g.Ler("natOp", ide.natOp);
    g.LerCodigo("indPag", ide.indPag, doIndPagDeCodigo);
    g.Ler("mod", ide.modelo);
    g.Ler("serie", ide.serie);
    g.Ler("nNF", ide.nNF);
    g.Ler("dhEmi", ide.dEmi);
    g.Ler("dhSaiEnt", ide.dSaiEnt);
    g.Ler("dPrevEntrega", ide.dPrevEntrega);
    g.LerCodigo("tpNF", ide.tpNF, doTpNFDeCodigo);
    g.LerCodigo("idDest", ide.idDest, doIdDestDeCodigo);
    g.Ler("cMunFG", ide.cMunFG);
    g.Ler("cMunFGIBS", ide.cMunFGIBS);
    g.LerCodigo("tpImp", ide.tpImp, doTpImpDeCodigo);
    lerCodigoNumerico(g, "tpEmis", ide.tpEmis, doTpEmisDeCodigo);
    g.Ler("cDV", ide.cDV);
    lerCodigoNumerico(g, "tpAmb", ide.tpAmb, doTpAmbDeCodigo);
    g.LerCodigo("finNFe", ide.finNFe, doFinNFeDeCodigo);
    g.Ler("tpNFDebito", ide.tpNFDebito);
    g.Ler("tpNFCredito", ide.tpNFCredito);
    g.LerCodigo("indFinal", ide.indFinal, doIndFinalDeCodigo);
    g.LerCodigo("indPres", ide.indPres, doIndPresDeCodigo);
    g.LerCodigo("indIntermed", ide.indIntermed, doIndIntermedDeCodigo);
    g.LerCodigo("procEmi", ide.procEmi, doProcEmiDeCodigo);
    g.Ler("verProc", ide.verProc);
    g.Ler("dhCont", ide.dhCont);
    g.Ler("xJust", ide.xJust);
    // Each NFref is read into a fresh item, closed with Fim, and only then appended. A note with
    // no references leaves NFref empty.
    while (TGrupoXml ref = g.Grupo("NFref")) {
        TNFrefCollectionItem item;
        lerNFref(ref, item);
        ref.Fim();
        ide.NFref.push_back(std::move(item));
    }
    // gCompraGov is kept as an optional and is set only when the group is present.
    lerOpcional(g, "gCompraGov", ide.gCompraGov, [](TGrupoXml& s, TgCompraGov& v) {
        s.Ler("tpEnteGov", v.tpEnteGov);
        s.Ler("pRedutor", v.pRedutor);
        s.Ler("tpOperGov", v.tpOperGov);
    });
    if (TGrupoXml antecipado = g.Grupo("gPagAntecipado")) {
        QString chave;
        // chave is reused across passes, and each push_back stores the text read in that pass. The
        // loop ends at the first call that finds no further refNFe.
        while (antecipado.Ler("refNFe", chave)) {
            ide.gPagAntecipado.refNFe.push_back(chave);
        }
        antecipado.Fim();
    }
}

// ---------------------------------------------------------------- parties

void lerEndereco(TGrupoXml& g, TEndereco& e) {
    // Shared by the issuer's enderEmit and the recipient's enderDest, which fill the same
    // TEndereco shape.
    g.Ler("xLgr", e.xLgr);
    g.Ler("nro", e.nro);
    g.Ler("xCpl", e.xCpl);
    g.Ler("xBairro", e.xBairro);
    g.Ler("cMun", e.cMun);
    g.Ler("xMun", e.xMun);
    g.Ler("UF", e.UF);
    g.Ler("CEP", e.CEP);
    g.Ler("cPais", e.cPais);
    g.Ler("xPais", e.xPais);
    g.Ler("fone", e.fone);
}

// Issuer data. Unlike the recipient's address, the issuer's address group is required.
void lerEmit(TGrupoXml& g, TEmit& e) {
    lerDocumento(g, e.CNPJCPF);
    g.Ler("xNome", e.xNome);
    g.Ler("xFant", e.xFant);
    TGrupoXml endereco = g.GrupoObrigatorio("enderEmit");
    lerEndereco(endereco, e.EnderEmit);
    endereco.Fim();
    // IE, IEST, IM and CNAE come after the address group in the layout, so they are read only
    // after the address group is closed.
    g.Ler("IE", e.IE);
    g.Ler("IEST", e.IEST);
    g.Ler("IM", e.IM);
    g.Ler("CNAE", e.CNAE);
    g.LerCodigo("CRT", e.CRT, doCRTDeCodigo);
}

// Fills the TAvulsa member of the note. lerInfNFe calls this only when an avulsa group is present.
void lerAvulsa(TGrupoXml& g, TAvulsa& a) {
    g.Ler("CNPJ", a.CNPJ);
    g.Ler("xOrgao", a.xOrgao);
    g.Ler("matr", a.matr);
    g.Ler("xAgente", a.xAgente);
    g.Ler("fone", a.fone);
    g.Ler("UF", a.UF);
    g.Ler("nDAR", a.nDAR);
    g.Ler("dEmi", a.dEmi);
    g.Ler("vDAR", a.vDAR);
    g.Ler("repEmi", a.repEmi);
    g.Ler("dPag", a.dPag);
}

// A recipient is identified by CNPJ or CPF. idEstrangeiro is read only when neither of those is
// found.
void lerDest(TGrupoXml& g, TDest& d) {
    if (!lerDocumento(g, d.CNPJCPF)) {
        g.Ler("idEstrangeiro", d.idEstrangeiro);
    }
    g.Ler("xNome", d.xNome);
    // The recipient's address is optional. When it is absent, EnderDest keeps its defaults.
    if (TGrupoXml endereco = g.Grupo("enderDest")) {
        lerEndereco(endereco, d.EnderDest);
        endereco.Fim();
    }
    g.LerCodigo("indIEDest", d.indIEDest, doIndIEDestDeCodigo);
    g.Ler("IE", d.IE);
    g.Ler("ISUF", d.ISUF);
    g.Ler("IM", d.IM);
    g.Ler("email", d.email);
}

// Used for both retirada and entrega, which share the TEntrega shape. The party's document may be
// a CNPJ or a CPF.
void lerLocal(TGrupoXml& g, TEntrega& l) {
    lerDocumento(g, l.CNPJCPF);
    g.Ler("xNome", l.xNome);
    g.Ler("xLgr", l.xLgr);
    g.Ler("nro", l.nro);
    g.Ler("xCpl", l.xCpl);
    g.Ler("xBairro", l.xBairro);
    g.Ler("cMun", l.cMun);
    g.Ler("xMun", l.xMun);
    g.Ler("UF", l.UF);
    g.Ler("CEP", l.CEP);
    g.Ler("cPais", l.cPais);
    g.Ler("xPais", l.xPais);
    g.Ler("fone", l.fone);
    g.Ler("email", l.email);
    g.Ler("IE", l.IE);
}

// ---------------------------------------------------------------- prod

void lerDI(TGrupoXml& g, TDICollectionItem& di) {
    // One import declaration, with its repeated adi additions read at the end.
    g.Ler("nDI", di.nDI);
    g.Ler("dDI", di.dDI);
    g.Ler("xLocDesemb", di.xLocDesemb);
    g.Ler("UFDesemb", di.UFDesemb);
    g.Ler("dDesemb", di.dDesemb);
    g.Ler("tpViaTransp", di.tpViaTransp);
    g.Ler("vAFRMM", di.vAFRMM);
    g.Ler("tpIntermedio", di.tpIntermedio);
    // lerDocumento also puts a CPF into di.CNPJ, because the model keeps one field for both.
    lerDocumento(g, di.CNPJ);
    g.Ler("UFTerceiro", di.UFTerceiro);
    g.Ler("cExportador", di.cExportador);
    // Each addition is closed with Fim before it is appended to di.adi. A declaration without
    // additions leaves the list empty.
    while (TGrupoXml adi = g.Grupo("adi")) {
        TadiCollectionItem item;
        adi.Ler("nAdicao", item.nAdicao);
        adi.Ler("nSeqAdic", item.nSeqAdic);
        adi.Ler("cFabricante", item.cFabricante);
        adi.Ler("vDescDI", item.vDescDI);
        adi.Ler("nDraw", item.nDraw);
        adi.Fim();
        di.adi.push_back(std::move(item));
    }
}

void lerVeicProd(TGrupoXml& g, TveicProd& v) {
    // The tag is spelled tpOp while the member is tpOP, and likewise cilin and Cilin. The tag
    // spelling is what must match the document.
    g.Ler("tpOp", v.tpOP);
    g.Ler("chassi", v.chassi);
    g.Ler("cCor", v.cCor);
    g.Ler("xCor", v.xCor);
    g.Ler("pot", v.pot);
    g.Ler("cilin", v.Cilin);
    g.Ler("pesoL", v.pesoL);
    g.Ler("pesoB", v.pesoB);
    g.Ler("nSerie", v.nSerie);
    g.Ler("tpComb", v.tpComb);
    g.Ler("nMotor", v.nMotor);
    g.Ler("CMT", v.CMT);
    g.Ler("dist", v.dist);
    g.Ler("anoMod", v.anoMod);
    g.Ler("anoFab", v.anoFab);
    g.Ler("tpPint", v.tpPint);
    g.Ler("tpVeic", v.tpVeic);
    g.Ler("espVeic", v.espVeic);
    g.Ler("VIN", v.VIN);
    g.Ler("condVeic", v.condVeic);
    g.Ler("cMod", v.cMod);
    g.Ler("cCorDENATRAN", v.cCorDENATRAN);
    g.Ler("lota", v.lota);
    g.Ler("tpRest", v.tpRest);
}

// Fuel data. CIDE and encerrante are single optional groups written into fixed members, while
// origComb repeats and is appended item by item.
void lerComb(TGrupoXml& g, Tcomb& c) {
    g.Ler("cProdANP", c.cProdANP);
    g.Ler("descANP", c.descANP);
    g.Ler("pGLP", c.pGLP);
    g.Ler("pGNn", c.pGNn);
    g.Ler("pGNi", c.pGNi);
    g.Ler("vPart", c.vPart);
    g.Ler("CODIF", c.CODIF);
    g.Ler("qTemp", c.qTemp);
    g.Ler("UFCons", c.UFcons);
    if (TGrupoXml cide = g.Grupo("CIDE")) {
        cide.Ler("qBCProd", c.CIDE.qBCProd);
        cide.Ler("vAliqProd", c.CIDE.vAliqProd);
        cide.Ler("vCIDE", c.CIDE.vCIDE);
        cide.Fim();
    }
    if (TGrupoXml enc = g.Grupo("encerrante")) {
        enc.Ler("nBico", c.encerrante.nBico);
        enc.Ler("nBomba", c.encerrante.nBomba);
        enc.Ler("nTanque", c.encerrante.nTanque);
        enc.Ler("vEncIni", c.encerrante.vEncIni);
        enc.Ler("vEncFin", c.encerrante.vEncFin);
        enc.Fim();
    }
    // pBio sits between the encerrante group and the origComb list in the layout, so it is read in
    // that position.
    g.Ler("pBio", c.pBio);
    while (TGrupoXml orig = g.Grupo("origComb")) {
        TorigCombCollectionItem item;
        orig.Ler("indImport", item.indImport);
        orig.Ler("cUFOrig", item.cUFOrig);
        orig.Ler("pOrig", item.pOrig);
        orig.Fim();
        c.origComb.push_back(std::move(item));
    }
}

// Product data read in layout order. Several repeated leaves and groups (NVE, gCred, DI,
// detExport, rastro, arma) are collected in loops, and the specific-product groups are optional.
void lerProd(TGrupoXml& g, TProd& p) {
    g.Ler("cProd", p.cProd);
    g.Ler("cEAN", p.cEAN);
    g.Ler("cBarra", p.cBarra);
    g.Ler("xProd", p.xProd);
    g.Ler("NCM", p.NCM);
    QString nve;
    // The loop collects every consecutive NVE leaf. nve is reused, and each push_back stores the
    // text of its own pass.
    while (g.Ler("NVE", nve)) {
        p.NVE.push_back(nve);
    }
    g.Ler("CEST", p.CEST);
    g.Ler("indEscala", p.indEscala);
    g.Ler("CNPJFab", p.CNPJFab);
    g.Ler("cBenef", p.cBenef);
    // Each presumed-credit entry is closed before it is appended, so an entry is added only after
    // its own fields have been read.
    while (TGrupoXml cred = g.Grupo("gCred")) {
        TgCred item;
        cred.Ler("cCredPresumido", item.cCredPresumido);
        cred.Ler("pCredPresumido", item.pCredPresumido);
        cred.Ler("vCredPresumido", item.vCredPresumido);
        cred.Fim();
        p.gCred.push_back(std::move(item));
    }
    g.Ler("tpCredPresIBSZFM", p.tpCredPresIBSZFM);
    g.Ler("EXTIPI", p.EXTIPI);
    g.Ler("CFOP", p.CFOP);
    g.Ler("uCom", p.uCom);
    g.Ler("qCom", p.qCom);
    g.Ler("vUnCom", p.vUnCom);
    g.Ler("vProd", p.vProd);
    g.Ler("cEANTrib", p.cEANTrib);
    g.Ler("cBarraTrib", p.cBarraTrib);
    g.Ler("uTrib", p.uTrib);
    g.Ler("qTrib", p.qTrib);
    g.Ler("vUnTrib", p.vUnTrib);
    g.Ler("vFrete", p.vFrete);
    g.Ler("vSeg", p.vSeg);
    g.Ler("vDesc", p.vDesc);
    g.Ler("vOutro", p.vOutro);
    // indTot is absent-tolerant: without the tag, IndTot keeps its default.
    if (const leitorxml::TNoXml* indTot = g.Tomar("indTot")) {
        const std::string_view utf8 = g.TextoFolha(indTot);
        // Fast path on the raw leaf text: an exact "0" or "1" is compared without building a
        // QString.
        if (utf8 == "0" || utf8 == "1") {
            p.IndTot = utf8 == "1";
        } else {
            // Anything else is converted and trimmed, so " 1 " still gives true. A text such as
            // "2" is reported through doFalharValor.
            const QString texto = g.Texto(indTot).trimmed();
            if (texto != QLatin1String("0") && texto != QLatin1String("1")) {
                g.doFalharValor("indTot", texto);
            }
            p.IndTot = texto == QLatin1String("1");
        }
    }
    g.Ler("indBemMovelUsado", p.indBemMovelUsado);
    // Each DI is read by lerDI, which also collects its additions, and is appended after its Fim.
    while (TGrupoXml di = g.Grupo("DI")) {
        TDICollectionItem item;
        lerDI(di, item);
        di.Fim();
        p.DI.push_back(std::move(item));
    }
    // An export detail may carry an exportInd group. Its fields go into the item's exportInd
    // member, which otherwise keeps its defaults.
    while (TGrupoXml exp = g.Grupo("detExport")) {
        TdetExportCollectionItem item;
        exp.Ler("nDraw", item.nDraw);
        if (TGrupoXml ind = exp.Grupo("exportInd")) {
            ind.Ler("nRE", item.exportInd.nRE);
            ind.Ler("chNFe", item.exportInd.chNFe);
            ind.Ler("qExport", item.exportInd.qExport);
            ind.Fim();
        }
        exp.Fim();
        p.detExport.push_back(std::move(item));
    }
    g.Ler("xPed", p.xPed);
    g.Ler("nItemPed", p.nItemPed);
    g.Ler("nFCI", p.nFCI);
    // Batch tracking can repeat, so each rastro becomes its own item in document order.
    while (TGrupoXml rastro = g.Grupo("rastro")) {
        TrastroCollectionItem item;
        rastro.Ler("nLote", item.nLote);
        rastro.Ler("qLote", item.qLote);
        rastro.Ler("dFab", item.dFab);
        rastro.Ler("dVal", item.dVal);
        rastro.Ler("cAgreg", item.cAgreg);
        rastro.Fim();
        p.rastro.push_back(std::move(item));
    }
    // infProdNFF, infProdEmb, veicProd and med are single optional groups written into fixed
    // members of TProd. An absent group leaves that member at its defaults.
    if (TGrupoXml nff = g.Grupo("infProdNFF")) {
        nff.Ler("cProdFisco", p.infProdNFF.cProdFisco);
        nff.Ler("cOperNFF", p.infProdNFF.cOperNFF);
        nff.Fim();
    }
    if (TGrupoXml emb = g.Grupo("infProdEmb")) {
        emb.Ler("xEmb", p.infProdEmb.xEmb);
        emb.Ler("qVolEmb", p.infProdEmb.qVolEmb);
        emb.Ler("uEmb", p.infProdEmb.uEmb);
        emb.Fim();
    }
    if (TGrupoXml veic = g.Grupo("veicProd")) {
        lerVeicProd(veic, p.veicProd);
        veic.Fim();
    }
    if (TGrupoXml med = g.Grupo("med")) {
        med.Ler("cProdANVISA", p.med.cProdANVISA);
        med.Ler("xMotivoIsencao", p.med.xMotivoIsencao);
        med.Ler("vPMC", p.med.vPMC);
        med.Fim();
    }
    // Each weapon is appended as its own item, in document order.
    while (TGrupoXml arma = g.Grupo("arma")) {
        TArmaCollectionItem item;
        arma.Ler("tpArma", item.tpArma);
        arma.Ler("nSerie", item.nSerie);
        arma.Ler("nCano", item.nCano);
        arma.Ler("descr", item.descr);
        arma.Fim();
        p.arma.push_back(std::move(item));
    }
    // Fuel data is read last among the specific-product groups, just before nRECOPI.
    if (TGrupoXml comb = g.Grupo("comb")) {
        lerComb(comb, p.comb);
        comb.Fim();
    }
    g.Ler("nRECOPI", p.nRECOPI);
}

// ---------------------------------------------------------------- imposto

// The ICMS groups share one struct and list their fields in different orders,
// so their children are matched by name against this table. The table follows
// the usual order, and the search starts after the previous match, so a group
// in layout order costs one comparison per field.
struct TCampoIcms {
    // Child tag name that is compared against the element name at the cursor.
    const char* tag;
    // Pointer to a decimal member of TICMS, or nullptr when the field is text. In each of the
    // first 59 rows exactly one of decimal and texto is set.
    TDecimalNFe TICMS::*decimal;
    // Pointer to a QString member of TICMS, which is used whenever decimal is nullptr.
    QString TICMS::*texto;
};

// Sixty rows: fifty-nine fields plus a trailing row with an empty tag and no members. The search
// never reads that last row, because its index always wraps at kTotalCamposIcms.
constexpr std::array<TCampoIcms, 60> kCamposIcms{{
    {"pRedBC", &TICMS::pRedBC, nullptr},
    {"cBenefRBC", nullptr, &TICMS::cBenefRBC},
    {"vBC", &TICMS::vBC, nullptr},
    {"pICMS", &TICMS::pICMS, nullptr},
    {"vICMSOp", &TICMS::vICMSOp, nullptr},
    {"pDif", &TICMS::pDif, nullptr},
    {"vICMSDif", &TICMS::vICMSDif, nullptr},
    {"vICMS", &TICMS::vICMS, nullptr},
    {"vBCFCP", &TICMS::vBCFCP, nullptr},
    {"pFCP", &TICMS::pFCP, nullptr},
    {"vFCP", &TICMS::vFCP, nullptr},
    {"pFCPDif", &TICMS::pFCPDif, nullptr},
    {"vFCPDif", &TICMS::vFCPDif, nullptr},
    {"vFCPEfet", &TICMS::vFCPEfet, nullptr},
    {"pMVAST", &TICMS::pMVAST, nullptr},
    {"pRedBCST", &TICMS::pRedBCST, nullptr},
    {"vBCST", &TICMS::vBCST, nullptr},
    {"pICMSST", &TICMS::pICMSST, nullptr},
    {"vICMSST", &TICMS::vICMSST, nullptr},
    {"vBCFCPST", &TICMS::vBCFCPST, nullptr},
    {"pFCPST", &TICMS::pFCPST, nullptr},
    {"vFCPST", &TICMS::vFCPST, nullptr},
    {"pBCOp", &TICMS::pBCOp, nullptr},
    {"UFST", nullptr, &TICMS::UFST},
    {"vICMSDeson", &TICMS::vICMSDeson, nullptr},
    {"motDesICMS", nullptr, &TICMS::motDesICMS},
    {"indDeduzDeson", nullptr, &TICMS::indDeduzDeson},
    {"vICMSSTDeson", &TICMS::vICMSSTDeson, nullptr},
    {"motDesICMSST", nullptr, &TICMS::motDesICMSST},
    {"qBCMono", &TICMS::qBCMono, nullptr},
    {"adRemICMS", &TICMS::adRemICMS, nullptr},
    {"vICMSMonoOp", &TICMS::vICMSMonoOp, nullptr},
    {"vICMSMonoDif", &TICMS::vICMSMonoDif, nullptr},
    {"vICMSMono", &TICMS::vICMSMono, nullptr},
    {"qBCMonoReten", &TICMS::qBCMonoReten, nullptr},
    {"adRemICMSReten", &TICMS::adRemICMSReten, nullptr},
    {"vICMSMonoReten", &TICMS::vICMSMonoReten, nullptr},
    {"pRedAdRem", &TICMS::pRedAdRem, nullptr},
    {"motRedAdRem", nullptr, &TICMS::motRedAdRem},
    {"qBCMonoDif", &TICMS::qBCMonoDif, nullptr},
    {"adRemICMSDif", &TICMS::adRemICMSDif, nullptr},
    {"qBCMonoRet", &TICMS::qBCMonoRet, nullptr},
    {"adRemICMSRet", &TICMS::adRemICMSRet, nullptr},
    {"vICMSMonoRet", &TICMS::vICMSMonoRet, nullptr},
    {"vBCSTRet", &TICMS::vBCSTRet, nullptr},
    {"pST", &TICMS::pST, nullptr},
    {"vICMSSubstituto", &TICMS::vICMSSubstituto, nullptr},
    {"vICMSSTRet", &TICMS::vICMSSTRet, nullptr},
    {"vBCFCPSTRet", &TICMS::vBCFCPSTRet, nullptr},
    {"pFCPSTRet", &TICMS::pFCPSTRet, nullptr},
    {"vFCPSTRet", &TICMS::vFCPSTRet, nullptr},
    {"vBCSTDest", &TICMS::vBCSTDest, nullptr},
    {"vICMSSTDest", &TICMS::vICMSSTDest, nullptr},
    {"pRedBCEfet", &TICMS::pRedBCEfet, nullptr},
    {"vBCEfet", &TICMS::vBCEfet, nullptr},
    {"pICMSEfet", &TICMS::pICMSEfet, nullptr},
    {"vICMSEfet", &TICMS::vICMSEfet, nullptr},
    {"pCredSN", &TICMS::pCredSN, nullptr},
    {"vCredICMSSN", &TICMS::vCredICMSSN, nullptr},
    {"", nullptr, nullptr},
}};

// 60 - 1 = 59, the number of real rows. This is the modulus the search wraps at and the step limit
// for one full lap.
constexpr std::size_t kTotalCamposIcms = kCamposIcms.size() - 1;

// Walks the children of one ICMSxx group by name until the cursor has no element left. orig, CST,
// CSOSN, modBC and modBCST are converted as codes. Every other child is located in kCamposIcms and
// written through that row's member pointer.
void lerGrupoIcms(TGrupoXml& g, TICMS& icms) {
    const char* grupo = g.Nome();
    // Computed once from the group's own name, because the CST branch below reinterprets codes for
    // these two groups.
    const bool partilha = leitorxml::IsMesmoNome(grupo, "ICMSPart");
    const bool repasse = leitorxml::IsMesmoNome(grupo, "ICMSST");
    // Index in kCamposIcms where the next table search begins. It starts at the first row and
    // moves past each match.
    std::size_t proximo = 0;
    while (const char* tag = g.NomeNoCursor()) {
        if (leitorxml::IsMesmoNome(tag, "orig")) {
            g.LerCodigo("orig", icms.orig, doOrigDeCodigo);
        } else if (leitorxml::IsMesmoNome(tag, "CST")) {
            // The shared-ICMS and ST-transfer groups reuse the codes 10/20/90 and
            // 41/60; the model tells them apart by member.
            leitorxml::TTextoCurto curto;
            const QString codigo = curto.Texto(g.TextoFolha(g.TomarNoCursor())).trimmed();
            bool ok = false;
            // The general CST conversion is the result for every group except the two handled
            // below, which replace both ok and cst.
            TpcnCSTIcms cst = doCSTIcmsDeCodigo(codigo, ok);
            if (partilha) {
                // In ICMSPart, "20" gives cstPart20. A code such as "00" leaves ok false, and
                // although cst falls to cstPart90 it still goes to doFalharValor.
                ok = codigo == QLatin1String("10") || codigo == QLatin1String("20") ||
                     codigo == QLatin1String("90");
                cst = codigo == QLatin1String("10")   ? TpcnCSTIcms::cstPart10
                      : codigo == QLatin1String("20") ? TpcnCSTIcms::cstPart20
                                                      : TpcnCSTIcms::cstPart90;
            } else if (repasse) {
                // In ICMSST, only "41" and "60" are accepted. Any other code sets ok false even
                // though cst becomes cstRep60.
                ok = codigo == QLatin1String("41") || codigo == QLatin1String("60");
                cst = codigo == QLatin1String("41") ? TpcnCSTIcms::cstRep41 : TpcnCSTIcms::cstRep60;
            }
            // cstVazio is rejected even when the conversion reported success.
            if (!ok || cst == TpcnCSTIcms::cstVazio) {
                g.doFalharValor("CST", codigo);
            }
            icms.CST = cst;
        } else if (leitorxml::IsMesmoNome(tag, "CSOSN")) {
            g.LerCodigo("CSOSN", icms.CSOSN, doCSOSNDeCodigo);
        } else if (leitorxml::IsMesmoNome(tag, "modBC")) {
            g.LerCodigo("modBC", icms.modBC, doModBCDeCodigo);
        } else if (leitorxml::IsMesmoNome(tag, "modBCST")) {
            g.LerCodigo("modBCST", icms.modBCST, doModBCSTDeCodigo);
        } else {
            // For ICMS00 with vBC, pICMS and vICMS in order: vBC is found at row 2 after one miss
            // (proximo becomes 3), pICMS matches row 3 at once, and vICMS is reached at row 7
            // after three misses.
            std::size_t i = proximo;
            std::size_t passos = 0;
            // passos counts misses, so a tag that is not in the table stops after 59 misses, one
            // full lap.
            while (passos < kTotalCamposIcms && !leitorxml::IsMesmoNome(kCamposIcms[i].tag, tag)) {
                i = (i + 1) % kTotalCamposIcms;
                ++passos;
            }
            if (passos == kTotalCamposIcms) {
                g.Fim(); // an ICMS field this layout does not have
            }
            const TCampoIcms& campo = kCamposIcms[i];
            if (campo.decimal) {
                g.Ler(tag, icms.*campo.decimal);
            } else {
                g.Ler(tag, icms.*campo.texto);
            }
            // The next search starts after the match. After the last row, index 58, it wraps to 0,
            // so a field out of the usual order is still found.
            proximo = (i + 1) % kTotalCamposIcms;
        }
    }
}

// Opens the single ICMSxx group that sits inside ICMS and hands it to lerGrupoIcms. Anything else
// at the cursor raises EKardoException.
void lerIcms(TGrupoXml& g, TICMS& icms) {
    // One ICMSxx group inside ICMS.
    const leitorxml::TNoXml* no = g.TomarNoCursor();
    // The four-character prefix admits every variant group, for example ICMS00, ICMSSN102,
    // ICMSPart and ICMSST, without listing their names.
    if (!no || std::strncmp(no->nome, "ICMS", 4) != 0) {
        throw EKardoException(
            QStringLiteral("O XML da NF-e não contém o grupo do ICMS do item dentro de <ICMS>"));
    }
    // GrupoDe opens the node already at the cursor instead of searching by name, because the name
    // varies from note to note.
    TGrupoXml grupo = g.GrupoDe(no);
    lerGrupoIcms(grupo, icms);
    grupo.Fim();
}

// IPI header fields come first, followed by exactly one of IPITrib or IPINT. If neither is
// present, EKardoException is raised.
void lerIpi(TGrupoXml& g, TIPI& ipi) {
    g.Ler("CNPJProd", ipi.CNPJProd);
    g.Ler("cSelo", ipi.cSelo);
    g.Ler("qSelo", ipi.qSelo);
    g.Ler("cEnq", ipi.cEnq);
    TGrupoXml trib = g.Grupo("IPITrib");
    if (!trib) {
        // IPITrib is tried first. IPINT is read with the same calls, and any value tag it lacks
        // leaves the matching member at its default.
        trib = g.Grupo("IPINT");
    }
    if (!trib) {
        throw EKardoException(
            QStringLiteral("O XML da NF-e não contém o grupo obrigatório <IPITrib> ou <IPINT> em <IPI>"));
    }
    trib.LerCodigo("CST", ipi.CST, doCSTIpiDeCodigo);
    trib.Ler("vBC", ipi.vBC);
    trib.Ler("pIPI", ipi.pIPI);
    trib.Ler("qUnid", ipi.qUnid);
    trib.Ler("vUnid", ipi.vUnid);
    trib.Ler("vIPI", ipi.vIPI);
    trib.Fim();
}

void lerIssqn(TGrupoXml& g, TISSQN& s) {
    g.Ler("vBC", s.vBC);
    g.Ler("vAliq", s.vAliq);
    g.Ler("vISSQN", s.vISSQN);
    g.Ler("cMunFG", s.cMunFG);
    g.Ler("cListServ", s.cListServ);
    g.Ler("vDeducao", s.vDeducao);
    g.Ler("vOutro", s.vOutro);
    g.Ler("vDescIncond", s.vDescIncond);
    g.Ler("vDescCond", s.vDescCond);
    g.Ler("vISSRet", s.vISSRet);
    g.Ler("indISS", s.indISS);
    g.Ler("cServico", s.cServico);
    g.Ler("cMun", s.cMun);
    g.Ler("cPais", s.cPais);
    g.Ler("nProcesso", s.nProcesso);
    g.Ler("indIncentivo", s.indIncentivo);
}

// PIS and COFINS: one of four groups (Aliq, Qtde, NT, Outr) whose fields all fit one order.
template <class T, class C>
void lerPisCofins(TGrupoXml& g, const char* aNome, T& t, C aConverterCST, const char* aTagAliquota,
                  TDecimalNFe T::*aAliquota, const char* aTagValor, TDecimalNFe T::*aValor) {
    // Opens the group whose name starts with aNome. With "PIS" this admits PISAliq, PISQtde, PISNT
    // and PISOutr; strlen makes the same check work for "COFINS".
    const leitorxml::TNoXml* no = g.TomarNoCursor();
    if (!no || std::strncmp(no->nome, aNome, std::strlen(aNome)) != 0) {
        throw EKardoException(QStringLiteral("O XML da NF-e não contém o grupo do %1 do item dentro de <%1>")
                                  .arg(QLatin1String(aNome)));
    }
    TGrupoXml grupo = g.GrupoDe(no);
    grupo.LerCodigo("CST", t.CST, aConverterCST);
    grupo.Ler("vBC", t.vBC);
    // The member pointers select pPIS and vPIS or pCOFINS and vCOFINS. The rest of the field list
    // is shared by both taxes.
    grupo.Ler(aTagAliquota, t.*aAliquota);
    grupo.Ler("qBCProd", t.qBCProd);
    grupo.Ler("vAliqProd", t.vAliqProd);
    grupo.Ler(aTagValor, t.*aValor);
    grupo.Fim();
}

// Shared by gIBSUF, gIBSMun and gCBS. Their structs name the rate and value differently, so each
// member is passed by reference together with its tag.
void lerIbsCbsGrupoAliquota(TGrupoXml& g, const char* aTagAliquota, TDecimalNFe& aAliquota,
                            std::optional<TgDif>& aDif, std::optional<TgDevTrib>& aDevTrib,
                            std::optional<TgRed>& aRed, const char* aTagValor, TDecimalNFe& aValor) {
    g.Ler(aTagAliquota, aAliquota);
    lerOpcional(g, "gDif", aDif, [](TGrupoXml& s, TgDif& v) {
        s.Ler("pDif", v.pDif);
        s.Ler("vDif", v.vDif);
    });
    lerOpcional(g, "gDevTrib", aDevTrib, [](TGrupoXml& s, TgDevTrib& v) { s.Ler("vDevTrib", v.vDevTrib); });
    lerOpcional(g, "gRed", aRed, [](TGrupoXml& s, TgRed& v) {
        s.Ler("pRedAliq", v.pRedAliq);
        s.Ler("pAliqEfet", v.pAliqEfet);
    });
    g.Ler(aTagValor, aValor);
}

// The three rate groups are required and are read in layout order, with vIBS between gIBSMun and
// gCBS. The regular-taxation and government-purchase groups are optional.
void lerGIBSCBS(TGrupoXml& g, TgIBSCBS& v) {
    g.Ler("vBC", v.vBC);
    TGrupoXml uf = g.GrupoObrigatorio("gIBSUF");
    lerIbsCbsGrupoAliquota(uf, "pIBSUF", v.gIBSUF.pIBSUF, v.gIBSUF.gDif, v.gIBSUF.gDevTrib, v.gIBSUF.gRed,
                           "vIBSUF", v.gIBSUF.vIBSUF);
    uf.Fim();
    TGrupoXml mun = g.GrupoObrigatorio("gIBSMun");
    lerIbsCbsGrupoAliquota(mun, "pIBSMun", v.gIBSMun.pIBSMun, v.gIBSMun.gDif, v.gIBSMun.gDevTrib,
                           v.gIBSMun.gRed, "vIBSMun", v.gIBSMun.vIBSMun);
    mun.Fim();
    g.Ler("vIBS", v.vIBS);
    TGrupoXml cbs = g.GrupoObrigatorio("gCBS");
    lerIbsCbsGrupoAliquota(cbs, "pCBS", v.gCBS.pCBS, v.gCBS.gDif, v.gCBS.gDevTrib, v.gCBS.gRed, "vCBS",
                           v.gCBS.vCBS);
    cbs.Fim();
    lerOpcional(g, "gTribRegular", v.gTribRegular, [](TGrupoXml& s, TgTribRegular& r) {
        s.Ler("CSTReg", r.CSTReg);
        s.Ler("cClassTribReg", r.cClassTribReg);
        s.Ler("pAliqEfetRegIBSUF", r.pAliqEfetRegIBSUF);
        s.Ler("vTribRegIBSUF", r.vTribRegIBSUF);
        s.Ler("pAliqEfetRegIBSMun", r.pAliqEfetRegIBSMun);
        s.Ler("vTribRegIBSMun", r.vTribRegIBSMun);
        s.Ler("pAliqEfetRegCBS", r.pAliqEfetRegCBS);
        s.Ler("vTribRegCBS", r.vTribRegCBS);
    });
    lerOpcional(g, "gTribCompraGov", v.gTribCompraGov, [](TGrupoXml& s, TgTribCompraGov& r) {
        s.Ler("pAliqIBSUF", r.pAliqIBSUF);
        s.Ler("vTribIBSUF", r.vTribIBSUF);
        s.Ler("pAliqIBSMun", r.pAliqIBSMun);
        s.Ler("vTribIBSMun", r.vTribIBSMun);
        s.Ler("pAliqCBS", r.pAliqCBS);
        s.Ler("vTribCBS", r.vTribCBS);
    });
}

// Each of the four single-phase groups is optional. The two item totals follow them in the layout.
void lerGIBSCBSMono(TGrupoXml& g, TgIBSCBSMono& v) {
    lerOpcional(g, "gMonoPadrao", v.gMonoPadrao, [](TGrupoXml& s, TgMonoPadrao& m) {
        s.Ler("qBCMono", m.qBCMono);
        s.Ler("adRemIBS", m.adRemIBS);
        s.Ler("adRemCBS", m.adRemCBS);
        s.Ler("vIBSMono", m.vIBSMono);
        s.Ler("vCBSMono", m.vCBSMono);
    });
    lerOpcional(g, "gMonoReten", v.gMonoReten, [](TGrupoXml& s, TgMonoReten& m) {
        s.Ler("qBCMonoReten", m.qBCMonoReten);
        s.Ler("adRemIBSReten", m.adRemIBSReten);
        s.Ler("vIBSMonoReten", m.vIBSMonoReten);
        s.Ler("adRemCBSReten", m.adRemCBSReten);
        s.Ler("vCBSMonoReten", m.vCBSMonoReten);
    });
    lerOpcional(g, "gMonoRet", v.gMonoRet, [](TGrupoXml& s, TgMonoRet& m) {
        s.Ler("qBCMonoRet", m.qBCMonoRet);
        s.Ler("adRemIBSRet", m.adRemIBSRet);
        s.Ler("vIBSMonoRet", m.vIBSMonoRet);
        s.Ler("adRemCBSRet", m.adRemCBSRet);
        s.Ler("vCBSMonoRet", m.vCBSMonoRet);
    });
    lerOpcional(g, "gMonoDif", v.gMonoDif, [](TGrupoXml& s, TgMonoDif& m) {
        s.Ler("pDifIBS", m.pDifIBS);
        s.Ler("vIBSMonoDif", m.vIBSMonoDif);
        s.Ler("pDifCBS", m.pDifCBS);
        s.Ler("vCBSMonoDif", m.vCBSMonoDif);
    });
    g.Ler("vTotIBSMonoItem", v.vTotIBSMonoItem);
    g.Ler("vTotCBSMonoItem", v.vTotCBSMonoItem);
}

// Shared by gIBSCredPres and gCBSCredPres, which carry the same three fields.
void lerCredPres(TGrupoXml& s, TgCredPres& c) {
    s.Ler("pCredPres", c.pCredPres);
    s.Ler("vCredPres", c.vCredPres);
    s.Ler("vCredPresCondSus", c.vCredPresCondSus);
}

// CST and cClassTrib are kept as text. Every sub-group lands in its own std::optional, so a
// consumer can tell an absent group from one that is present with zero values.
void lerIbsCbs(TGrupoXml& g, TIBSCBS& v) {
    g.Ler("CST", v.CST);
    g.Ler("cClassTrib", v.cClassTrib);
    g.Ler("indDoacao", v.indDoacao);
    // A plain function works as aLer here because it takes (TGrupoXml&, T&) just as the lambdas
    // do.
    lerOpcional(g, "gIBSCBS", v.gIBSCBS, lerGIBSCBS);
    lerOpcional(g, "gIBSCBSMono", v.gIBSCBSMono, lerGIBSCBSMono);
    lerOpcional(g, "gTransfCred", v.gTransfCred, [](TGrupoXml& s, TgTransfCred& t) {
        s.Ler("vIBS", t.vIBS);
        s.Ler("vCBS", t.vCBS);
    });
    lerOpcional(g, "gAjusteCompet", v.gAjusteCompet, [](TGrupoXml& s, TgAjusteCompet& a) {
        // competApur is a year-month, converted by lerCompetencia to the first day of that month.
        lerCompetencia(s, "competApur", a.competApur);
        s.Ler("vIBS", a.vIBS);
        s.Ler("vCBS", a.vCBS);
    });
    lerOpcional(g, "gEstornoCred", v.gEstornoCred, [](TGrupoXml& s, TgEstornoCred& e) {
        s.Ler("vIBSEstCred", e.vIBSEstCred);
        s.Ler("vCBSEstCred", e.vCBSEstCred);
    });
    lerOpcional(g, "gCredPresOper", v.gCredPresOper, [](TGrupoXml& s, TgCredPresOper& c) {
        s.Ler("vBCCredPres", c.vBCCredPres);
        s.Ler("cCredPres", c.cCredPres);
        lerOpcional(s, "gIBSCredPres", c.gIBSCredPres, lerCredPres);
        lerOpcional(s, "gCBSCredPres", c.gCBSCredPres, lerCredPres);
    });
    lerOpcional(g, "gCredPresIBSZFM", v.gCredPresIBSZFM, [](TGrupoXml& s, TgCredPresIBSZFM& c) {
        lerCompetencia(s, "competApur", c.competApur);
        s.Ler("tpCredPresIBSZFM", c.tpCredPresIBSZFM);
        s.Ler("vCredPresIBSZFM", c.vCredPresIBSZFM);
    });
}

// Item taxes in layout order. ICMS, IPI, II, ISSQN, PIS, PISST, COFINS, COFINSST and ICMSUFDest
// fill fixed members, so their absence leaves defaults. IS and IBSCBS are std::optional members.
void lerImposto(TGrupoXml& g, TImposto& imp) {
    g.Ler("vTotTrib", imp.vTotTrib);
    if (TGrupoXml icms = g.Grupo("ICMS")) {
        lerIcms(icms, imp.ICMS);
        icms.Fim();
    }
    if (TGrupoXml ipi = g.Grupo("IPI")) {
        lerIpi(ipi, imp.IPI);
        ipi.Fim();
    }
    if (TGrupoXml ii = g.Grupo("II")) {
        ii.Ler("vBC", imp.II.vBC);
        ii.Ler("vDespAdu", imp.II.vDespAdu);
        ii.Ler("vII", imp.II.vII);
        ii.Ler("vIOF", imp.II.vIOF);
        ii.Fim();
    }
    if (TGrupoXml issqn = g.Grupo("ISSQN")) {
        lerIssqn(issqn, imp.ISSQN);
        issqn.Fim();
    }
    if (TGrupoXml pis = g.Grupo("PIS")) {
        // lerPisCofins opens the PISxx group that sits inside PIS. The outer PIS group is closed
        // here.
        lerPisCofins(pis, "PIS", imp.PIS, doCSTPisDeCodigo, "pPIS", &TPIS::pPIS, "vPIS", &TPIS::vPIS);
        pis.Fim();
    }
    if (TGrupoXml st = g.Grupo("PISST")) {
        st.Ler("vBC", imp.PISST.vBC);
        st.Ler("pPIS", imp.PISST.pPIS);
        st.Ler("qBCProd", imp.PISST.qBCProd);
        st.Ler("vAliqProd", imp.PISST.vAliqProd);
        st.Ler("vPIS", imp.PISST.vPIS);
        st.Ler("indSomaPISST", imp.PISST.indSomaPISST);
        st.Fim();
    }
    if (TGrupoXml cofins = g.Grupo("COFINS")) {
        lerPisCofins(cofins, "COFINS", imp.COFINS, doCSTCofinsDeCodigo, "pCOFINS", &TCOFINS::pCOFINS,
                     "vCOFINS", &TCOFINS::vCOFINS);
        cofins.Fim();
    }
    if (TGrupoXml st = g.Grupo("COFINSST")) {
        st.Ler("vBC", imp.COFINSST.vBC);
        st.Ler("pCOFINS", imp.COFINSST.pCOFINS);
        st.Ler("qBCProd", imp.COFINSST.qBCProd);
        st.Ler("vAliqProd", imp.COFINSST.vAliqProd);
        st.Ler("vCOFINS", imp.COFINSST.vCOFINS);
        st.Ler("indSomaCOFINSST", imp.COFINSST.indSomaCOFINSST);
        st.Fim();
    }
    if (TGrupoXml dest = g.Grupo("ICMSUFDest")) {
        TICMSUFDest& d = imp.ICMSUFDest;
        dest.Ler("vBCUFDest", d.vBCUFDest);
        dest.Ler("vBCFCPUFDest", d.vBCFCPUFDest);
        dest.Ler("pFCPUFDest", d.pFCPUFDest);
        dest.Ler("pICMSUFDest", d.pICMSUFDest);
        dest.Ler("pICMSInter", d.pICMSInter);
        dest.Ler("pICMSInterPart", d.pICMSInterPart);
        dest.Ler("vFCPUFDest", d.vFCPUFDest);
        dest.Ler("vICMSUFDest", d.vICMSUFDest);
        dest.Ler("vICMSUFRemet", d.vICMSUFRemet);
        dest.Fim();
    }
    // IS is present in the model only when the group is present in the document.
    lerOpcional(g, "IS", imp.IS, [](TGrupoXml& s, TIS& is) {
        s.Ler("CSTIS", is.CSTIS);
        s.Ler("cClassTribIS", is.cClassTribIS);
        s.Ler("vBCIS", is.vBCIS);
        s.Ler("pIS", is.pIS);
        s.Ler("pISEspec", is.pISEspec);
        s.Ler("uTrib", is.uTrib);
        s.Ler("qTrib", is.qTrib);
        s.Ler("vIS", is.vIS);
    });
    lerOpcional(g, "IBSCBS", imp.IBSCBS, lerIbsCbs);
}

// xCampo comes from an attribute of the group, while xTexto is a child element.
void lerObsItem(TGrupoXml& g, const char* aTag, TobsItemCampo& aCampo) {
    if (TGrupoXml obs = g.Grupo(aTag)) {
        aCampo.xCampo = obs.Atributo("xCampo");
        obs.Ler("xTexto", aCampo.xTexto);
        obs.Fim();
    }
}

void lerDet(TGrupoXml& g, TDetCollectionItem& det) {
    // The fast path takes "12" directly. A seven-character text such as "1234567", or any text
    // with a non-digit, falls back to QString::toInt, and a failure there reports the attribute's
    // text.
    if (!lerNumeroItem(g.AtributoUtf8("nItem"), det.Prod.nItem)) {
        const QString nItem = g.Atributo("nItem");
        bool ok = false;
        det.Prod.nItem = nItem.toInt(&ok);
        if (!ok) {
            g.doFalharValor("det nItem", nItem);
        }
    }
    // prod and imposto are required in every item. impostoDevol, obsItem and DFeReferenciado are
    // optional.
    TGrupoXml prod = g.GrupoObrigatorio("prod");
    lerProd(prod, det.Prod);
    prod.Fim();
    TGrupoXml imposto = g.GrupoObrigatorio("imposto");
    lerImposto(imposto, det.Imposto);
    imposto.Fim();
    if (TGrupoXml devol = g.Grupo("impostoDevol")) {
        devol.Ler("pDevol", det.pDevol);
        // Once impostoDevol is present, its IPI group is required and supplies vIPIDevol.
        TGrupoXml ipi = devol.GrupoObrigatorio("IPI");
        ipi.Ler("vIPIDevol", det.vIPIDevol);
        ipi.Fim();
        devol.Fim();
    }
    g.Ler("infAdProd", det.infAdProd);
    // obsItem wraps up to one obsCont and one obsFisco, each read by lerObsItem.
    if (TGrupoXml obs = g.Grupo("obsItem")) {
        lerObsItem(obs, "obsCont", det.obsItem.obsCont);
        lerObsItem(obs, "obsFisco", det.obsItem.obsFisco);
        obs.Fim();
    }
    g.Ler("vItem", det.vItem);
    if (TGrupoXml ref = g.Grupo("DFeReferenciado")) {
        ref.Ler("chaveAcesso", det.DFeReferenciado.chaveAcesso);
        ref.Ler("nItem", det.DFeReferenciado.nItem);
        ref.Fim();
    }
}

// ---------------------------------------------------------------- total

void lerICMSTot(TGrupoXml& g, TICMSTot& t) {
    g.Ler("vBC", t.vBC);
    g.Ler("vICMS", t.vICMS);
    g.Ler("vICMSDeson", t.vICMSDeson);
    g.Ler("vFCPUFDest", t.vFCPUFDest);
    g.Ler("vICMSUFDest", t.vICMSUFDest);
    g.Ler("vICMSUFRemet", t.vICMSUFRemet);
    g.Ler("vFCP", t.vFCP);
    g.Ler("vBCST", t.vBCST);
    g.Ler("vST", t.vST);
    g.Ler("vFCPST", t.vFCPST);
    g.Ler("vFCPSTRet", t.vFCPSTRet);
    g.Ler("qBCMono", t.qBCMono);
    g.Ler("vICMSMono", t.vICMSMono);
    g.Ler("qBCMonoReten", t.qBCMonoReten);
    g.Ler("vICMSMonoReten", t.vICMSMonoReten);
    g.Ler("qBCMonoRet", t.qBCMonoRet);
    g.Ler("vICMSMonoRet", t.vICMSMonoRet);
    g.Ler("vProd", t.vProd);
    g.Ler("vFrete", t.vFrete);
    g.Ler("vSeg", t.vSeg);
    g.Ler("vDesc", t.vDesc);
    g.Ler("vII", t.vII);
    g.Ler("vIPI", t.vIPI);
    g.Ler("vIPIDevol", t.vIPIDevol);
    g.Ler("vPIS", t.vPIS);
    g.Ler("vCOFINS", t.vCOFINS);
    g.Ler("vOutro", t.vOutro);
    g.Ler("vNF", t.vNF);
    g.Ler("vTotTrib", t.vTotTrib);
}

// Each block of the IBS/CBS total is optional. Inside gIBS, both gIBSUF and gIBSMun are required.
void lerIBSCBSTot(TGrupoXml& g, TIBSCBSTot& t) {
    g.Ler("vBCIBSCBS", t.vBCIBSCBS);
    lerOpcional(g, "gIBS", t.gIBS, [](TGrupoXml& s, TgIBSTot& v) {
        TGrupoXml uf = s.GrupoObrigatorio("gIBSUF");
        uf.Ler("vDif", v.gIBSUF.vDif);
        uf.Ler("vDevTrib", v.gIBSUF.vDevTrib);
        uf.Ler("vIBSUF", v.gIBSUF.vIBSUF);
        uf.Fim();
        TGrupoXml mun = s.GrupoObrigatorio("gIBSMun");
        mun.Ler("vDif", v.gIBSMun.vDif);
        mun.Ler("vDevTrib", v.gIBSMun.vDevTrib);
        mun.Ler("vIBSMun", v.gIBSMun.vIBSMun);
        mun.Fim();
        s.Ler("vIBS", v.vIBS);
        s.Ler("vCredPres", v.vCredPres);
        s.Ler("vCredPresCondSus", v.vCredPresCondSus);
    });
    lerOpcional(g, "gCBS", t.gCBS, [](TGrupoXml& s, TgCBSTot& v) {
        s.Ler("vDif", v.vDif);
        s.Ler("vDevTrib", v.vDevTrib);
        s.Ler("vCBS", v.vCBS);
        s.Ler("vCredPres", v.vCredPres);
        s.Ler("vCredPresCondSus", v.vCredPresCondSus);
    });
    lerOpcional(g, "gMono", t.gMono, [](TGrupoXml& s, TgMonoTot& v) {
        s.Ler("vIBSMono", v.vIBSMono);
        s.Ler("vCBSMono", v.vCBSMono);
        s.Ler("vIBSMonoReten", v.vIBSMonoReten);
        s.Ler("vCBSMonoReten", v.vCBSMonoReten);
        s.Ler("vIBSMonoRet", v.vIBSMonoRet);
        s.Ler("vCBSMonoRet", v.vCBSMonoRet);
    });
    lerOpcional(g, "gEstornoCred", t.gEstornoCred, [](TGrupoXml& s, TgEstornoCred& v) {
        s.Ler("vIBSEstCred", v.vIBSEstCred);
        s.Ler("vCBSEstCred", v.vCBSEstCred);
    });
}

// ICMSTot is the only required block of total. ISSQNtot and retTrib fill fixed members, while
// ISTot and IBSCBSTot are optionals.
void lerTotal(TGrupoXml& g, TTotal& t) {
    TGrupoXml icms = g.GrupoObrigatorio("ICMSTot");
    lerICMSTot(icms, t.ICMSTot);
    icms.Fim();
    if (TGrupoXml s = g.Grupo("ISSQNtot")) {
        TISSQNtot& v = t.ISSQNtot;
        s.Ler("vServ", v.vServ);
        s.Ler("vBC", v.vBC);
        s.Ler("vISS", v.vISS);
        s.Ler("vPIS", v.vPIS);
        s.Ler("vCOFINS", v.vCOFINS);
        s.Ler("dCompet", v.dCompet);
        s.Ler("vDeducao", v.vDeducao);
        s.Ler("vOutro", v.vOutro);
        s.Ler("vDescIncond", v.vDescIncond);
        s.Ler("vDescCond", v.vDescCond);
        s.Ler("vISSRet", v.vISSRet);
        s.Ler("cRegTrib", v.cRegTrib);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("retTrib")) {
        TretTrib& v = t.retTrib;
        s.Ler("vRetPIS", v.vRetPIS);
        s.Ler("vRetCOFINS", v.vRetCOFINS);
        s.Ler("vRetCSLL", v.vRetCSLL);
        s.Ler("vBCIRRF", v.vBCIRRF);
        s.Ler("vIRRF", v.vIRRF);
        s.Ler("vBCRetPrev", v.vBCRetPrev);
        s.Ler("vRetPrev", v.vRetPrev);
        s.Fim();
    }
    lerOpcional(g, "ISTot", t.ISTot, [](TGrupoXml& s, TISTot& v) { s.Ler("vIS", v.vIS); });
    lerOpcional(g, "IBSCBSTot", t.IBSCBSTot, lerIBSCBSTot);
    g.Ler("vNFTot", t.vNFTot);
}

// ---------------------------------------------------------------- transp, cobr, pag

void lerVeiculo(TGrupoXml& g, TVeiculo& v) {
    // Shared by veicTransp and each reboque.
    g.Ler("placa", v.placa);
    g.Ler("UF", v.UF);
    g.Ler("RNTC", v.RNTC);
}

void lerTransp(TGrupoXml& g, TTransp& t) {
    // modFrete is converted through doModFreteDeCodigo before any of the optional transport groups
    // are read.
    g.LerCodigo("modFrete", t.modFrete, doModFreteDeCodigo);
    if (TGrupoXml s = g.Grupo("transporta")) {
        // The carrier may be identified by CNPJ or by CPF.
        lerDocumento(s, t.Transporta.CNPJCPF);
        s.Ler("xNome", t.Transporta.xNome);
        s.Ler("IE", t.Transporta.IE);
        s.Ler("xEnder", t.Transporta.xEnder);
        s.Ler("xMun", t.Transporta.xMun);
        s.Ler("UF", t.Transporta.UF);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("retTransp")) {
        TretTransp& r = t.retTransp;
        s.Ler("vServ", r.vServ);
        s.Ler("vBCRet", r.vBCRet);
        s.Ler("pICMSRet", r.pICMSRet);
        s.Ler("vICMSRet", r.vICMSRet);
        s.Ler("CFOP", r.CFOP);
        s.Ler("cMunFG", r.cMunFG);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("veicTransp")) {
        lerVeiculo(s, t.veicTransp);
        s.Fim();
    }
    // Each trailer is read into its own TVeiculo and appended after its Fim.
    while (TGrupoXml s = g.Grupo("reboque")) {
        TVeiculo reboque;
        lerVeiculo(s, reboque);
        s.Fim();
        t.Reboque.push_back(std::move(reboque));
    }
    g.Ler("vagao", t.vagao);
    g.Ler("balsa", t.balsa);
    // Each volume collects its own nested lacres before the volume is closed and appended. A
    // volume without seals keeps an empty Lacres list.
    while (TGrupoXml s = g.Grupo("vol")) {
        TVolCollectionItem vol;
        s.Ler("qVol", vol.qVol);
        s.Ler("esp", vol.esp);
        s.Ler("marca", vol.marca);
        s.Ler("nVol", vol.nVol);
        s.Ler("pesoL", vol.pesoL);
        s.Ler("pesoB", vol.pesoB);
        while (TGrupoXml l = s.Grupo("lacres")) {
            TLacresCollectionItem lacre;
            l.Ler("nLacre", lacre.nLacre);
            l.Fim();
            vol.Lacres.push_back(std::move(lacre));
        }
        s.Fim();
        t.Vol.push_back(std::move(vol));
    }
}

// Billing: an optional invoice followed by any number of instalments, kept in document order.
void lerCobr(TGrupoXml& g, TCobr& c) {
    if (TGrupoXml s = g.Grupo("fat")) {
        s.Ler("nFat", c.Fat.nFat);
        s.Ler("vOrig", c.Fat.vOrig);
        s.Ler("vDesc", c.Fat.vDesc);
        s.Ler("vLiq", c.Fat.vLiq);
        s.Fim();
    }
    while (TGrupoXml s = g.Grupo("dup")) {
        TDupCollectionItem dup;
        s.Ler("nDup", dup.nDup);
        s.Ler("dVenc", dup.dVenc);
        s.Ler("vDup", dup.vDup);
        s.Fim();
        c.Dup.push_back(std::move(dup));
    }
}

// Each detPag becomes one item. The optional card group's fields are stored directly on that same
// item. vTroco follows all detPag groups and is stored on the collection itself.
void lerPag(TGrupoXml& g, TpagCollection& pag) {
    while (TGrupoXml s = g.Grupo("detPag")) {
        TpagCollectionItem p;
        s.LerCodigo("indPag", p.indPag, doIndPagDeCodigo);
        s.Ler("tPag", p.tPag);
        s.Ler("xPag", p.xPag);
        s.Ler("vPag", p.vPag);
        s.Ler("dPag", p.dPag);
        s.Ler("CNPJPag", p.CNPJPag);
        s.Ler("UFPag", p.UFPag);
        if (TGrupoXml card = s.Grupo("card")) {
            card.LerCodigo("tpIntegra", p.tpIntegra, doTpIntegraDeCodigo);
            card.Ler("CNPJ", p.CNPJ);
            card.Ler("tBand", p.tBand);
            card.Ler("cAut", p.cAut);
            card.Ler("CNPJReceb", p.CNPJReceb);
            card.Ler("idTermPag", p.idTermPag);
            card.Fim();
        }
        s.Fim();
        pag.push_back(std::move(p));
    }
    g.Ler("vTroco", pag.vTroco);
}

// ---------------------------------------------------------------- closing groups

void lerObsCont(TGrupoXml& g, const char* aTag, std::vector<TobsContCollectionItem>& aLista) {
    // Shared by obsCont and obsFisco. xCampo comes from the group's attribute, and every
    // occurrence is appended.
    while (TGrupoXml s = g.Grupo(aTag)) {
        TobsContCollectionItem obs;
        obs.xCampo = s.Atributo("xCampo");
        s.Ler("xTexto", obs.xTexto);
        s.Fim();
        aLista.push_back(std::move(obs));
    }
}

void lerInfAdic(TGrupoXml& g, TInfAdic& i) {
    g.Ler("infAdFisco", i.infAdFisco);
    g.Ler("infCpl", i.infCpl);
    lerObsCont(g, "obsCont", i.obsCont);
    lerObsCont(g, "obsFisco", i.obsFisco);
    while (TGrupoXml s = g.Grupo("procRef")) {
        TprocRefCollectionItem proc;
        s.Ler("nProc", proc.nProc);
        s.Ler("indProc", proc.indProc);
        s.Ler("tpAto", proc.tpAto);
        s.Fim();
        i.procRef.push_back(std::move(proc));
    }
}

// Sugar-cane supply. Each forDia carries its day as an attribute, converted with toInt and
// reported as "forDia dia" when it is not an integer.
void lerCana(TGrupoXml& g, TCana& c) {
    g.Ler("safra", c.safra);
    g.Ler("ref", c.ref);
    while (TGrupoXml s = g.Grupo("forDia")) {
        TForDiaCollectionItem dia;
        const QString texto = s.Atributo("dia");
        bool ok = false;
        dia.dia = texto.toInt(&ok);
        if (!ok) {
            s.doFalharValor("forDia dia", texto);
        }
        s.Ler("qtde", dia.qtde);
        s.Fim();
        c.fordia.push_back(std::move(dia));
    }
    g.Ler("qTotMes", c.qTotMes);
    g.Ler("qTotAnt", c.qTotAnt);
    g.Ler("qTotGer", c.qTotGer);
    while (TGrupoXml s = g.Grupo("deduc")) {
        TDeducCollectionItem deduc;
        s.Ler("xDed", deduc.xDed);
        s.Ler("vDed", deduc.vDed);
        s.Fim();
        c.deduc.push_back(std::move(deduc));
    }
    g.Ler("vFor", c.vFor);
    g.Ler("vTotDed", c.vTotDed);
    g.Ler("vLiqFor", c.vLiqFor);
}

void lerAgropecuario(TGrupoXml& g, TAgropecuario& a) {
    // Each pesticide prescription is appended in document order. The transit-guide group is single
    // and optional.
    while (TGrupoXml s = g.Grupo("defensivo")) {
        TdefensivoCollectionItem d;
        s.Ler("nReceituario", d.nReceituario);
        s.Ler("CPFRespTec", d.CPFRespTec);
        s.Fim();
        a.defensivo.push_back(std::move(d));
    }
    if (TGrupoXml s = g.Grupo("guiaTransito")) {
        s.Ler("tpGuia", a.guiaTransito.tpGuia);
        s.Ler("UFGuia", a.guiaTransito.UFGuia);
        s.Ler("serieGuia", a.guiaTransito.serieGuia);
        s.Ler("nGuia", a.guiaTransito.nGuia);
        s.Fim();
    }
}

// PAASignature and its nested RSAKeyValue are required. The inner group is closed before the outer
// one.
void lerInfPAA(TGrupoXml& g, TinfPAA& p) {
    g.Ler("CNPJPAA", p.CNPJPAA);
    TGrupoXml assinatura = g.GrupoObrigatorio("PAASignature");
    assinatura.Ler("SignatureValue", p.PAASignature.SignatureValue);
    TGrupoXml chave = assinatura.GrupoObrigatorio("RSAKeyValue");
    chave.Ler("Modulus", p.PAASignature.Modulus);
    chave.Ler("Exponent", p.PAASignature.Exponent);
    chave.Fim();
    assinatura.Fim();
}

// ---------------------------------------------------------------- document

void lerInfNFe(TGrupoXml& g, TNFe& nfe) {
    // The Id and versao attributes are read before any child group.
    nfe.infNFe.ID = g.Atributo("Id");
    const QString versao = g.Atributo("versao");
    TDecimalNFe numero;
    const QByteArray versaoUtf8 = versao.toUtf8();
    // An empty versao fails outright, as does text that doConverterDecimal rejects. Only the
    // numeric value is kept in Versao.
    if (versao.isEmpty() || !leitorxml::doConverterDecimal(versaoUtf8.constData(), numero)) {
        g.doFalharValor("infNFe versao", versao);
    }
    nfe.infNFe.Versao = numero.valor;

    // The remaining groups are read in layout order. ide, emit, det, total, transp and pag are
    // required; the rest are optional.
    TGrupoXml ide = g.GrupoObrigatorio("ide");
    lerIde(ide, nfe.Ide);
    ide.Fim();
    TGrupoXml emit = g.GrupoObrigatorio("emit");
    lerEmit(emit, nfe.Emit);
    emit.Fim();
    if (TGrupoXml s = g.Grupo("avulsa")) {
        lerAvulsa(s, nfe.Avulsa);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("dest")) {
        lerDest(s, nfe.Dest);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("retirada")) {
        lerLocal(s, nfe.Retirada);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("entrega")) {
        lerLocal(s, nfe.Entrega);
        s.Fim();
    }
    // Each authorised-download entry holds only a CNPJ or a CPF.
    while (TGrupoXml s = g.Grupo("autXML")) {
        TautXMLCollectionItem aut;
        lerDocumento(s, aut.CNPJCPF);
        s.Fim();
        nfe.autXML.push_back(std::move(aut));
    }
    // Without this, a note with no items would pass through the loop below with zero iterations.
    // Calling GrupoObrigatorio when the cursor is not at det sends a missing item through the same
    // path as other required groups.
    if (!g.Atual("det")) {
        g.GrupoObrigatorio("det");
    }
    // An item is a large struct: growing the vector would move them all again and again.
    nfe.Det.reserve(g.Contar("det"));
    while (TGrupoXml s = g.Grupo("det")) {
        // The item is built in place inside the vector and filled there, so no item is copied or
        // moved after it is read.
        TDetCollectionItem& det = nfe.Det.emplace_back();
        lerDet(s, det);
        s.Fim();
    }
    // total comes after every det, so the item loop must have consumed all of them first.
    TGrupoXml total = g.GrupoObrigatorio("total");
    lerTotal(total, nfe.Total);
    total.Fim();
    TGrupoXml transp = g.GrupoObrigatorio("transp");
    lerTransp(transp, nfe.Transp);
    transp.Fim();
    if (TGrupoXml s = g.Grupo("cobr")) {
        lerCobr(s, nfe.Cobr);
        s.Fim();
    }
    TGrupoXml pag = g.GrupoObrigatorio("pag");
    lerPag(pag, nfe.pag);
    pag.Fim();
    if (TGrupoXml s = g.Grupo("infIntermed")) {
        s.Ler("CNPJ", nfe.infIntermed.CNPJ);
        s.Ler("idCadIntTran", nfe.infIntermed.idCadIntTran);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("infAdic")) {
        lerInfAdic(s, nfe.InfAdic);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("exporta")) {
        s.Ler("UFSaidaPais", nfe.exporta.UFSaidaPais);
        s.Ler("xLocExporta", nfe.exporta.xLocExporta);
        s.Ler("xLocDespacho", nfe.exporta.xLocDespacho);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("compra")) {
        s.Ler("xNEmp", nfe.compra.xNEmp);
        s.Ler("xPed", nfe.compra.xPed);
        s.Ler("xCont", nfe.compra.xCont);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("cana")) {
        lerCana(s, nfe.cana);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("infRespTec")) {
        s.Ler("CNPJ", nfe.infRespTec.CNPJ);
        s.Ler("xContato", nfe.infRespTec.xContato);
        s.Ler("email", nfe.infRespTec.email);
        s.Ler("fone", nfe.infRespTec.fone);
        s.Ler("idCSRT", nfe.infRespTec.idCSRT);
        s.Ler("hashCSRT", nfe.infRespTec.hashCSRT);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("infSolicNFF")) {
        s.Ler("xSolic", nfe.infSolicNFF.xSolic);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("agropecuario")) {
        lerAgropecuario(s, nfe.agropecuario);
        s.Fim();
    }
    if (TGrupoXml s = g.Grupo("infPAA")) {
        lerInfPAA(s, nfe.infPAA);
        s.Fim();
    }
}

// The parts of the XML-DSig block the model keeps; the rest of it (canonicalization,
// transforms) is the fixed form this engine signs with.
void lerAssinatura(const leitorxml::TDocumentoXml& d, const leitorxml::TNoXml* aSignature, TSignature& s) {
    // Only a few fixed paths inside the signature are needed, so the document's Filho lookups are
    // used here instead of a TGrupoXml cursor.
    const leitorxml::TNoXml* signedInfo = d.Filho(aSignature, "SignedInfo");
    const leitorxml::TNoXml* reference = d.Filho(signedInfo, "Reference");
    s.SignatureMethod = d.Atributo(d.Filho(signedInfo, "SignatureMethod"), "Algorithm");
    s.DigestMethod = d.Atributo(d.Filho(reference, "DigestMethod"), "Algorithm");
    s.URI = d.Atributo(reference, "URI");
    s.DigestValue = d.Texto(d.Filho(reference, "DigestValue"));
    s.SignatureValue = d.Texto(d.Filho(aSignature, "SignatureValue"));
    // The certificate is three levels down: KeyInfo, then X509Data, then X509Certificate.
    s.X509Certificate =
        d.Texto(d.Filho(d.Filho(d.Filho(aSignature, "KeyInfo"), "X509Data"), "X509Certificate"));
}

// Reads one NFe element: infNFe is required, infNFeSupl is optional, and Signature is read if
// present.
void lerElementoNFe(const leitorxml::TDocumentoXml& d, const leitorxml::TNoXml* aNFe, TNFe& nfe) {
    TGrupoXml g(d, aNFe);
    TGrupoXml inf = g.Grupo("infNFe");
    // This case raises its own message instead of going through GrupoObrigatorio, so the error
    // states that the XML is not an NF-e.
    if (!inf) {
        throw EKardoException(QStringLiteral("O XML não contém uma NF-e: falta o grupo <infNFe>"));
    }
    lerInfNFe(inf, nfe);
    inf.Fim();
    if (TGrupoXml s = g.Grupo("infNFeSupl")) {
        s.Ler("qrCode", nfe.infNFeSupl.qrCode);
        s.Ler("urlChave", nfe.infNFeSupl.urlChave);
        s.Fim();
    }
    // Tomar takes the Signature element off the group's cursor so that the closing Fim sees it
    // consumed. Its content is read separately by lerAssinatura.
    if (const leitorxml::TNoXml* assinatura = g.Tomar("Signature")) {
        lerAssinatura(d, assinatura, nfe.signature);
    }
    g.Fim();
}

// Reads the authorisation protocol into TProcNFe. infProt is required, and tpAmb goes through the
// same integer conversion used in ide.
void lerProtocolo(const leitorxml::TDocumentoXml& d, const leitorxml::TNoXml* aProt, TProcNFe& p) {
    TGrupoXml prot(d, aProt);
    TGrupoXml inf = prot.GrupoObrigatorio("infProt");
    p.Id = inf.Atributo("Id");
    lerCodigoNumerico(inf, "tpAmb", p.tpAmb, doTpAmbDeCodigo);
    inf.Ler("verAplic", p.verAplic);
    inf.Ler("chNFe", p.chNFe);
    inf.Ler("dhRecbto", p.dhRecbto);
    inf.Ler("nProt", p.nProt);
    inf.Ler("digVal", p.digVal);
    inf.Ler("cStat", p.cStat);
    inf.Ler("xMotivo", p.xMotivo);
    inf.Ler("cMsg", p.cMsg);
    inf.Ler("xMsg", p.xMsg);
    inf.Fim();
    // The authority's own signature of the protocol, when present, is not kept.
    prot.Tomar("Signature");
    prot.Fim();
}

} // namespace

// Binds the reader to fNFe, the model that LerXml replaces after a successful read.
TNFeXmlReader::TNFeXmlReader(TNFe& aNFe) : fNFe(aNFe) {}

// Accepts an NFe root on its own, an NFe inside nfeProc or procNFe together with protNFe, or an
// NFe inside enviNFe. Any other root, or a wrapper without an NFe child, raises EKardoException.
void TNFeXmlReader::LerXml(const QString& aXml) {
    using leitorxml::IsNome;
    const leitorxml::TDocumentoXml doc(aXml);
    const leitorxml::TNoXml* raiz = doc.Raiz();
    const leitorxml::TNoXml* elementoNFe = nullptr;
    const leitorxml::TNoXml* protocolo = nullptr;
    if (IsNome(raiz, "NFe")) {
        elementoNFe = raiz;
    } else if (IsNome(raiz, "nfeProc") || IsNome(raiz, "procNFe")) {
        elementoNFe = doc.Filho(raiz, "NFe");
        protocolo = doc.Filho(raiz, "protNFe");
    } else if (IsNome(raiz, "enviNFe")) {
        // In an enviNFe only the NFe returned by Filho is read, and no protocol is looked for.
        elementoNFe = doc.Filho(raiz, "NFe");
    }
    if (!elementoNFe) {
        throw EKardoException(QStringLiteral("O XML não contém uma NF-e"));
    }

    // Read into a fresh tree: the bound one changes only when everything was read.
    TNFe nfe;
    lerElementoNFe(doc, elementoNFe, nfe);
    // A protocol is read only from the nfeProc and procNFe forms. It is read before the assignment
    // below, so a failure in it also leaves fNFe unchanged.
    if (protocolo) {
        lerProtocolo(doc, protocolo, nfe.procNFe);
    }
    fNFe = std::move(nfe);
}
