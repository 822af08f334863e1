#pragma once
// The payroll client: imports a batch of payroll movements into the HR/payroll system through the
// dealership system's web API, or deletes a batch there. Calls are synchronous, authenticated as
// the current user of the application context (which must be alive), and never raise: their
// failures end as lines of Erros() and a false result. CPFs missing from the records are read
// through the connection module, which must be alive during an import.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "common/json/Json.h"

namespace data {
class ClientDataSet;
}

namespace PavrenoAPI {

class IPavrenoAPI {
 public:
  virtual ~IPavrenoAPI() = default;
  // A default for the dataset field `nome` (a missing field or a null value); the first default
  // of a name stays. Returns this client, so that calls chain.
  virtual IPavrenoAPI &AddValorDefault(const QString &nome, const QVariant &valor) = 0;
  // Sends every record of registroMov as one batch; true when no error line came back.
  virtual bool ImportarMovimento(const QString &identificacaoProcesso, data::ClientDataSet *registroMov) = 0;
  // Deletes the batch; true when no error line came back.
  virtual bool ExcluirMovimento(const QString &identificacaoProcesso) = 0;
  virtual const QStringList &Erros() const = 0;  // of the last call
  virtual QString NomeArq() const = 0;           // identificacaoProcesso + ".txt" of the last import
};

using IPavrenoAPIPtr = std::shared_ptr<IPavrenoAPI>;

class TPavrenoAPI : public IPavrenoAPI {
 public:
  IPavrenoAPI &AddValorDefault(const QString &nome, const QVariant &valor) override;
  bool ImportarMovimento(const QString &identificacaoProcesso, data::ClientDataSet *registroMov) override;
  bool ExcluirMovimento(const QString &identificacaoProcesso) override;
  const QStringList &Erros() const override { return lstErros; }
  QString NomeArq() const override { return nmArq; }

  // The answer of an import or a deletion turned into error lines (see the .cpp).
  void TrataRespostaMovimento(const QString &Resposta);
  // A call that returned: success when its status, in decimal, holds a 2xx; else raises
  // runtime::Exception with the answer, or "Erro " and the status when the answer is blank.
  static void ConfereStatus(int Status, const QString &Resposta);
  // The JSON body of one record's item (members in the payroll's order, "cpf" last).
  ZynUtils::Json ItemMovimento(const data::ClientDataSet &Registro) const;
  // The record's CPF field when it holds anything but zeros and blanks; else the CPF of its
  // USUARIO in FAT_VENDEDOR, then in GER_USUARIO; empty without a user. A USUARIO that is not a
  // whole number within the column's range raises runtime::Exception.
  static QString CPFRegistro(const data::ClientDataSet &Registro);

 private:
  QString ExecutaRequisicao(const QString &Rota, const QString &Metodo, const ZynUtils::Json &Corpo);
  ZynUtils::Json ValorMembro(const data::ClientDataSet &Registro, const QString &Campo) const;

  ZynUtils::Json jsValorDefault = ZynUtils::Json::object();  // by dataset field name
  QStringList lstErros;
  QString nmArq;
  QHash<QString, QString> dicCpChave;  // "itensMovimento[i]" -> "CPF: " + its CPF
};

IPavrenoAPIPtr CriaPavrenoAPI();

}  // namespace PavrenoAPI
