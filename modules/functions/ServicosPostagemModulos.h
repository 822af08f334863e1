#pragma once
// TServicosPostagemModulos: the parts posting's services (modules/stock/posting/ServicosPostagem.h)
// answered by the general module pair (numbering, database date, application log, Ford loyalty
// cost) and the general functions pair (SMS contacts). Each call finds the live module when it
// runs, so the composition root may hand it out before either pair is created; a call with its
// pair not created raises data::DataError ("Módulo servidor geral não criado", "Módulo de funções
// gerais não criado").

#include "modules/stock/posting/ServicosPostagem.h"

class TServicosPostagemModulos : public IServicosPostagem {
 public:
  qint64 ProximoNumero(data::Connection &Conexao, int Empresa, int Revenda, const QString &Tabela,
                       const QString &Campo, int Incremento) override;
  TDateTime DataBanco() override;
  bool GravaLog(int Empresa, int Revenda, int Usuario, int Processo, int Operacao, int Severidade,
                const QString &Texto, QString &Falha) override;
  double CustoFidelidade(int Empresa, int Revenda, int Item, double PercLote, bool Geral) override;
  bool ContatoSMS(int Empresa, int Revenda, int Cliente, const QString &TipoSMS,
                  const QString &Texto) override;
};
