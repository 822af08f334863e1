#pragma once
// The financial integration's contract lives with the composition root that hands it out.
#include "modules/IntegracaoFinanceira.h"
