#pragma once
// The financial integration as other subsystems reach it: the consolidation of incoming invoices
// calls it through the composition root (ModulosServidor), which wires the real module; tests put
// a double in its place.

#include <QString>

#include "platform/remote/Callback.h"

namespace data {
class Connection;
}

class IIntegracaoFinanceira {
 public:
  virtual ~IIntegracaoFinanceira() = default;
  // Integrates the billing operation FatOperacao into financial titles inside the transaction that
  // Conexao holds, without committing; true when no title family failed.
  virtual bool IntegraFinanceiro(data::Connection &Conexao, int Empresa, int Revenda, int FatOperacao,
                                 const QString &BancoDados, const QString &NotaFatura, const QString &TipoIntegracao,
                                 const QString &DataProcessamento, TDBXCallback *cbPfMensagem, int pUsuario,
                                 const QString &Tipo, const QString &TestaCaixaAberto, int AOperacaoAnterior) = 0;
};
