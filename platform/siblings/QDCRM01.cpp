/*
 * Provides a default QDCRM01 that ignores the context handed to it and answers 0, no rescue user,
 * to every query.
 */
#include "platform/siblings/QDCRM01.h"

#include "platform/siblings/Current.h"

namespace siblings {

void DefaultQDCRM01::AtualizaTAplicacaoCRM01(QObject *, data::Connection *, int) {}

int DefaultQDCRM01::BuscaUsuarioResgateCRM01(int, int, int, int) { return 0; }

QDCRM01 &CurrentQDCRM01() { return *CurrentLibrary<QDCRM01, DefaultQDCRM01>(); }

void SetQDCRM01(std::unique_ptr<QDCRM01> library) { InstallLibrary<QDCRM01, DefaultQDCRM01>(std::move(library)); }

}  // namespace siblings
