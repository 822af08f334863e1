/*
 * Compiles the message classes of the catalogue group and publishes them as one list. A single
 * list of class names drives both steps: it is expanded once to define the tables and once to fill
 * the vector that ClassesCatalogo returns. A class added to the header therefore takes one new
 * line in the list, and both uses follow.
 */
#include "core/icarros/MensagensCatalogo.h"
#include "core/icarros/RegistroMensagens.h"

// The classes of this group in declaration order; each one's table is compiled here.
#define CLASSES_CATALOGO(X) \
  X(TStatusClass) \
  X(TErroProcessoClass) \
  X(TEnvioServico0Class) \
  X(TRetornoServico0Class) \
  X(TCredenciaisClass) \
  X(TEnvioServico1Class) \
  X(TRetornoServico1Class) \
  X(TEnvioServico2Class) \
  X(TCoresClass) \
  X(TRetornoServico2Class) \
  X(TEnvioServico3Class) \
  X(TAcessoriosClass) \
  X(TRetornoServico3Class) \
  X(TEnvioServico4Class) \
  X(TCombustiveisClass) \
  X(TRetornoServico4Class) \
  X(TEnvioServico5Class) \
  X(TMarcasClass) \
  X(TRetornoServico5Class) \
  X(TEnvioServico6Class) \
  X(TModelosClass) \
  X(TRetornoServico6Class) \
  X(TEnvioServico7Class) \
  X(TTransmissoesClass) \
  X(TRetornoServico7Class) \
  X(TEnvioServico8Class) \
  X(TVersoesClass) \
  X(TRetornoServico8Class) \
  X(TEnvioServico9Class) \
  X(TProvedoresClass) \
  X(TRetornoServico9Class) \
  X(TEnvioServico10Class) \
  X(TCotacaoBrasilClass) \
  X(TCotacaoUFClass) \
  X(TPrecosClass) \
  X(TRetornoServico10Class) \
  X(TEnvioServico11Class) \
  X(TDealerPublishPlansClass) \
  X(TDealersClass) \
  X(TRetornoServico11Class) \
  X(TEnvioServico12Class) \
  X(TPublishesClass) \
  X(TAnunciosClass) \
  X(TRetornoServico12Class) \
  X(TAnuncioClass) \
  X(TEnvioServico13Class) \
  X(TRetornoServico13Class) \
  X(TEnvioServico16Class) \
  X(TRetornoServico16Class) \
  X(TEnvioServico14Class) \
  X(TRetornoServico14Class) \
  X(TEnvioServico15Class) \
  X(TRetornoServico15Class) \
  X(TImagemClass) \
  X(TEnvioServico17Class) \
  X(TRetornoServico17Class) \
  X(TEnvioServico18Class) \
  X(TRetornoServico18Class) \
  X(TEnvioServico19Class) \
  X(TRetornoServico19Class) \
  X(TEnvioServico20Class) \
  X(TEnvioServico21Class) \
  X(TLeadsAnuncioClass) \
  X(TLeadsFinanciamentoClass) \
  X(TLeadsClass) \
  X(TRetornoServico20Class) \
  X(TRetornoServico21Class) \
  X(TContato)

namespace ICarros {

// Expanded inside the namespace because the list names the classes unqualified. The entries have
// no separators, so the macro passed in must yield complete definitions.
CLASSES_CATALOGO(ICARROS_DEFINE_CLASSE)

const std::vector<ClasseICarros> &ClassesCatalogo() {
  // Filled on the first call and kept until the program ends, so callers may hold the reference.
  // The list puts no commas between its entries, so each expanded item has to bring its own.
  static const std::vector<ClasseICarros> classes{CLASSES_CATALOGO(ICARROS_ITEM_CLASSE)};
  return classes;
}

}  // namespace ICarros
