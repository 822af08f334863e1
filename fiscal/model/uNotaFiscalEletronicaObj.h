#pragma once
// The invoice model unit, whole: include this, or one of its headers in fiscal/model/.
#include "fiscal/model/Itens.h"
#include "fiscal/model/NotaFiscalEletronica.h"
#include "fiscal/model/Partes.h"
#include "fiscal/model/Rotinas.h"
#include "fiscal/model/Tipos.h"
#include "fiscal/model/Totais.h"
