#include "invoices/CalculoItem.h"

QString TExplicacao::Texto() const {
    return Rotulo + QStringLiteral(" = ") + Formula;
}

TCalculoItem::TCalculoItem(TContextoItem aContexto, TPercentuaisBase aPercentuais)
    : fContexto(aContexto), fPercentuais(aPercentuais) {}

void TCalculoItem::DefinirExplicar(bool aExplicar) {
    fExplicar = aExplicar;
}

void TCalculoItem::doCalculaValorProduto(TItemCalculo&) {}
void TCalculoItem::doRecalculaIcmsProprio(TItemCalculo&) {}
void TCalculoItem::doRecalculaIcmsSt(TItemCalculo&) {}
void TCalculoItem::doRecalculaCreditoSimples(TItemCalculo&) {}
void TCalculoItem::doRecalculaIpi(TItemCalculo&) {}
void TCalculoItem::doRecalculaPis(TItemCalculo&) {}
void TCalculoItem::doRecalculaCofins(TItemCalculo&) {}
void TCalculoItem::doCalculaDifalBaseSimples(TItemCalculo&) {}
void TCalculoItem::doCalculaDifalBaseDupla(TItemCalculo&) {}
void TCalculoItem::doValidarPreenchimento(const TContextoItem&, const TItemCalculo&, const QString&,
                                          const QString&, int) {}

const QList<TExplicacao>& TCalculoItem::Explicacoes() const {
    return fExplicacoes;
}
const TExplicacao* TCalculoItem::Explicacao(const QString&) const {
    return nullptr;
}
const QList<TAviso>& TCalculoItem::Avisos() const {
    return fAvisos;
}
bool TCalculoItem::IsIcmsProprio(bool, const QString&) {
    return false;
}
bool TCalculoItem::IsIcmsSt(bool, const QString&) {
    return false;
}
bool TCalculoItem::IsCreditoSimples(bool, const QString&) {
    return false;
}
bool TCalculoItem::IsIpiTributado(const QString&) {
    return false;
}
bool TCalculoItem::IsPisCofinsPorAliquota(const QString&) {
    return false;
}
void TCalculoItem::doIniciar() {}
void TCalculoItem::doExplicar(TExplicacao) {}
void TCalculoItem::doAvisar(const QString&, const QString&) {}
