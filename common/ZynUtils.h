#pragma once
// The utility unit ZynUtils, whole: include this, or one themed header of common/zynutils/.
#include "common/zynutils/Datas.h"
#include "common/zynutils/Descriptografia.h"
#include "common/zynutils/Documentos.h"
#include "common/zynutils/IntList.h"
#include "common/zynutils/LogArquivo.h"
#include "common/zynutils/Numeros.h"
#include "common/zynutils/Processo.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "common/zynutils/TextoXML.h"
#include "common/zynutils/Textos.h"
