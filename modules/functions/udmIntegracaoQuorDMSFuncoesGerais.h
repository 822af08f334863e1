#pragma once
// TdmIntegracaoQuorDMSFuncoesGerais: the special-customer classification shared with the web line
// of the system. Like the credit rule set it never reads the application context: each call brings
// the connection, the database kind and the processing date; its hook adapts statements for that
// kind and always for dealership 1, writing parameter values in on SQL Server whatever the text.
// Between calls an instance keeps only the kind and the connection of its datasets.

#include <QString>

#include "core/conexao/ModuloDados.h"

class TdmIntegracaoQuorDMSFuncoesGerais : public TModuloServidor {
 public:
  explicit TdmIntegracaoQuorDMSFuncoesGerais(QObject *Owner = nullptr);
  ~TdmIntegracaoQuorDMSFuncoesGerais() override;

  TSQLDataSet &sdsAux;                // statements of the classification
  data::Provider &dspAux;             // takes command text; updates by key only
  TSQLDataSet &sdsAuxClassificacao;   // statements of the revision count
  QString sPbBanco;                   // database kind of the call in progress

  // The class 1 to 3 the customer meets first (written to FAT_CLIENTE.TIPOCLI with the date of
  // DTA_INCLUSAO_ESPECIAL), or 0 ("N" and null written). Writes nothing and answers 0 when the
  // dealership does not classify or the customer has any credit restriction. A brand, model or
  // place-of-purchase list of CAC_PARAMETRO that does not parse raises runtime::Exception naming
  // its column. Opcao is not used.
  int ClassificaCliente(data::Connection &Conexao, int Empresa, int Revenda, int Cliente,
                        const QString &BancoDados, const QString &DataProcessamento, int Opcao);
  // Whether the customer meets one class: Condicao 1 asks for the vehicles and their revisions,
  // 2 for the vehicles alone. Marca and Modelo are lists of quoted values, Local of
  // "company.dealership" pairs (blank: any); NovoUsado "N" or "U" (else any).
  bool TestaParametroClassificacao(data::Connection &Conexao, int Empresa, int Cliente, int NroVeiculos,
                                   int Aquisicao, int Condicao, const QString &Marca, const QString &Modelo,
                                   const QString &Local, const QString &NovoUsado, const QString &BancoDados,
                                   const QString &DataProcessamento);
  // Revisions done on the chassis's cycle; TotalRevisoes gets the revisions due by its km and age.
  int BuscaNroRevisoes(data::Connection &Conexao, const QString &Chassi, const QString &BancoDados, int Empresa,
                       const QString &DataProcessamento, int &TotalRevisoes);

  // The list cut after its last complete quoted value.
  static QString AjustaListaAspas(const QString &Lista);
  // Mode 0: "(c1 = left and c2 = right)" per item, joined by " or "; other modes the left parts
  // joined by ","; mode 1 wraps them as "c1 in (...)". Items must be numbers "." numbers.
  static QString MontaCondicaoPares(const QString &Lista, const QString &Coluna1, const QString &Coluna2,
                                    const QString &Separador, int Modo);

 protected:
  QString BancoDados() const override { return sPbBanco; }
  int RevendaConversao() const override { return 1; }

 private:
  // TestaParametroClassificacao with the names its lists are reported under.
  bool Testa(data::Connection &Conexao, int Cliente, int NroVeiculos, int Aquisicao, int Condicao,
             const QString &Marca, const QString &Modelo, const QString &Local, const QString &NovoUsado,
             const QString &BancoDados, const QString &DataProcessamento, const QString (&Nomes)[3]);
  void Liga(TSQLDataSet &DataSet, data::Connection &Conexao, const QString &BancoDados);
  // BuscaNroRevisoes; SoDevidas counts only the revisions done among those due.
  int ContaRevisoes(data::Connection &Conexao, const QString &Chassi, const QString &BancoDados,
                    const QString &DataProcessamento, int &TotalRevisoes, bool SoDevidas);
};
