#pragma once
// The clock a data-lake send's "dateTime" is read from, once per send: the local clock unless a
// test sets its own.
#include <functional>

#include "platform/runtime/DateTime.h"

namespace FilaDataLake {

std::function<TDateTime()> &RelogioEnvio();

}  // namespace FilaDataLake
