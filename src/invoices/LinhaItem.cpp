#include "invoices/LinhaItem.h"

TItemCalculo TLinhaItem::doLer(const TRecordSet&) {
    return {};
}

void TLinhaItem::doGravar(const TItemCalculo&, TRecordSet&) {}
