#pragma once
// The tax rules this installation runs with, put in place by the composition root: the general
// sibling library answered by modules/tax/RegrasFiscais.h, and the tax rules the general modules
// call (modules/general/RegrasImpostos.h) answered by the tax units.

namespace RegrasFiscais {
// Installs TVODidad01Fiscal as the general sibling library and, as the general modules' tax
// rules, the operation code of TdmGeralFiscalServer::RetornaCFO, the movement taxes of
// TMovimentoImpostosMetodos and the moving weighted average of MediaMovelPonderada. They are
// installed before any module exists, so each call is handed the context live at that moment.
// Called once at start-up.
void Instala();
}  // namespace RegrasFiscais
