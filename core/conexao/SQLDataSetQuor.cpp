#include "core/conexao/SQLDataSetQuor.h"

#include <memory>

#include "core/conexao/SQLConnection.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/prxVeltra.h"
#include "platform/runtime/Exceptions.h"

TSQLDataSetQuor::TSQLDataSetQuor(QString Nome) : data::ClientDataSet(std::move(Nome)) {}

bool TSQLDataSetQuor::ExecSQL(bool ExecDirect) {
  if (Tecnologia == TTecnologia::tDataSnap) {
    QString erro;
    bool ok;
    {
      auto proxy = std::make_unique<TdmConexaoServerClient>(SQLConnection);
      ok = proxy->ExecutaDML(CommandText(), false);
      if (!ok) erro = proxy->GetMensagemErro();
    }
    if (!ok) throw runtime::Exception(erro);
    return true;
  }
  auto sdsExecutaDML = std::make_unique<TSQLDataSet>(QStringLiteral("sdsExecutaDML"));
  sdsExecutaDML->SQLConnection = SQLConnection;
  sdsExecutaDML->SetCommandText(CommandText());
  sdsExecutaDML->AtribuiValores(Params());
  sdsExecutaDML->ExecSQL(ExecDirect);
  return true;
}

void TSQLDataSetQuor::Refresh() {
  if (Tecnologia == TTecnologia::tDataSnap) {
    // Reopening drops the change log: changes not yet applied are refused here as the client
    // dataset's own refresh refuses them, instead of vanishing with the old rows.
    if (Active()) {
      CheckBrowseMode();
      if (ChangeCount() > 0)
        throw data::DataError(
            QStringLiteral("É necessário aplicar ou cancelar as alterações antes de atualizar os dados"));
    }
    Close();
    Open();
    return;
  }
  data::ClientDataSet::Refresh();
}
