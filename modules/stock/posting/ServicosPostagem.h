#pragma once
// IServicosPostagem: what a parts posting asks of the modules above the stock floor (the general
// module's numbering, database date, application log and Ford loyalty cost, and the SMS contact
// of the general functions), handed to the parts module by the composition root
// (ModulosServidor) instead of being reached through the pairs' globals. The real one is
// modules/functions/ServicosPostagemModulos.h; a test may hand a double.

#include <QString>

#include "platform/runtime/DateTime.h"

namespace data {
class Connection;
}

class IServicosPostagem {
 public:
  virtual ~IServicosPostagem() = default;

  // The next number of Tabela/Campo in the general numbering (GER_NUMERADOR) of that company and
  // dealership, inside the transaction Conexao holds; the numbering moves on by Incremento.
  virtual qint64 ProximoNumero(data::Connection &Conexao, int Empresa, int Revenda,
                               const QString &Tabela, const QString &Campo, int Incremento) = 0;
  // The database's date, time dropped.
  virtual TDateTime DataBanco() = 0;
  // Posts one application-log record. False when the log did not take it, its reason in Falha;
  // raises only when there is nothing to post it through.
  virtual bool GravaLog(int Empresa, int Revenda, int Usuario, int Processo, int Operacao,
                        int Severidade, const QString &Texto, QString &Falha) = 0;
  // The dealership's purchase cost of a Ford part at the batch percentage PercLote, unrounded (0
  // for other brands or a part not found); Geral reads through the cache of the company and
  // dealership.
  virtual double CustoFidelidade(int Empresa, int Revenda, int Item, double PercLote,
                                 bool Geral) = 0;
  // Records the customer's CRM contact of the SMS event TipoSMS (texts of its tags: Texto) when
  // the dealership sends SMS, the event is switched on and the customer accepts them with an area
  // code and a mobile number; nothing is asked of the user. True when the contact was recorded.
  virtual bool ContatoSMS(int Empresa, int Revenda, int Cliente, const QString &TipoSMS,
                          const QString &Texto) = 0;
};
