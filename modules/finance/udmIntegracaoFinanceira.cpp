#include "modules/finance/udmIntegracaoFinanceira.h"

#include <QScopeGuard>

#include "common/zynutils/DataSetCopia.h"
#include "common/zynutils/Datas.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "core/ponte/PonteWeb.h"
#include "platform/siblings/QDFinanceiro01.h"

using UIntegracaoFinanceira::TLancamentoContabil;
using UIntegracaoFinanceira::TPedidoRefCruzada;

namespace UIntegracaoFinanceira {

int IDSessaoAtual() { return 0; }

}  // namespace UIntegracaoFinanceira

const QString TdmIntegracaoFinanceiraServer::CampoIntegracao = QStringLiteral("@CAMPO_INTEGRACAO@");
const QString TdmIntegracaoFinanceiraServer::ValorIntegracao = QStringLiteral("@VALOR_INTEGRACAO@");

TdmIntegracaoFinanceiraServer::TdmIntegracaoFinanceiraServer(QObject *Owner)
    // On SQL Server the parameters are written in only where there is a sub-select; the statement
    // as written goes back into the dataset after it closes; the rewriter works for dealership 1.
    : TModuloServidor(Owner, TOpcoesModuloServidor{.SegundoSelect = true, .CacheComandos = true,
                                                   .ReescreveNaCriacao = true, .RevendaFixa = 1}),
      sdsIntegraFinanceiro(CriaSQLDataSet(QStringLiteral("sdsIntegraFinanceiro"))),
      sdsInformacaoNota(CriaSQLDataSet(QStringLiteral("sdsInformacaoNota"))),
      sdsCondicoesNota(CriaSQLDataSet(QStringLiteral("sdsCondicoesNota"))),
      sdsCondicaoDias(CriaSQLDataSet(QStringLiteral("sdsCondicaoDias"))),
      sdsTaxaAdministradora(CriaSQLDataSet(QStringLiteral("sdsTaxaAdministradora"))),
      sdsTitulosLancados(CriaSQLDataSet(QStringLiteral("sdsTitulosLancados"))),
      sdsSaldoCaixa(CriaSQLDataSet(QStringLiteral("sdsSaldoCaixa"))),
      sdsDevolucoes(CriaSQLDataSet(QStringLiteral("sdsDevolucoes"))),
      sdsPagamentos(CriaSQLDataSet(QStringLiteral("sdsPagamentos"))),
      sdsVeiPagamento(CriaSQLDataSet(QStringLiteral("sdsVeiPagamento"))),
      sdsFormaPagamento(CriaSQLDataSet(QStringLiteral("sdsFormaPagamento"))),
      sdsAux(CriaSQLDataSet(QStringLiteral("sdsAux"))),
      sdsParametro(CriaSQLDataSet(QStringLiteral("sdsParametro"))),
      sdsInformacaoFormula(CriaSQLDataSet(QStringLiteral("sdsInformacaoFormula"))),
      sdsAuxA(CriaSQLDataSet(QStringLiteral("sdsAuxA"))),
      sdsAuxiliar(CriaSQLDataSet(QStringLiteral("sdsAuxiliar"))),
      dspAuxiliar(CriaProvider(QStringLiteral("dspAuxiliar"), sdsAuxiliar)),
      sdsAuxiliarA(CriaSQLDataSet(QStringLiteral("sdsAuxiliarA"))),
      dspAuxiliarA(CriaProvider(QStringLiteral("dspAuxiliarA"), sdsAuxiliarA)),
      sdsAuxiliarB(CriaSQLDataSet(QStringLiteral("sdsAuxiliarB"))),
      dspAuxiliarB(CriaProvider(QStringLiteral("dspAuxiliarB"), sdsAuxiliarB)),
      sdsInformacaoVeiculo(CriaSQLDataSet(QStringLiteral("sdsInformacaoVeiculo"))),
      sdsCondicaoDiasPolitica(CriaSQLDataSet(QStringLiteral("sdsCondicaoDiasPolitica"))),
      sdsPagamentoPorConta(CriaSQLDataSet(QStringLiteral("sdsPagamentoPorConta"))),
      sdsIcmsSTDif(CriaSQLDataSet(QStringLiteral("sdsIcmsSTDif"))),
      sdsFCP(CriaSQLDataSet(QStringLiteral("sdsFCP"))),
      sdsICMSANTEC(CriaSQLDataSet(QStringLiteral("sdsICMSANTEC"))),
      sdsICMSRAR(CriaSQLDataSet(QStringLiteral("sdsICMSRAR"))),
      sdsFunrural(CriaSQLDataSet(QStringLiteral("sdsFunrural"))) {
  DataModuleCreate();
}

TdmIntegracaoFinanceiraServer::~TdmIntegracaoFinanceiraServer() { DSServerModuleDestroy(); }

void TdmIntegracaoFinanceiraServer::DataModuleCreate() {
  if (udmConexao::dmConexao) SetaConexao(udmConexao::dmConexao->SQLConnection);
  bPvEhFrenteCaixa = false;
}

void TdmIntegracaoFinanceiraServer::DSServerModuleDestroy() {
  for (const auto &ds : SQLDataSets()) {
    try {
      if (ds->Active()) ds->Close();
    } catch (...) {
    }
  }
  try {
    siblings::CurrentQDFinanceiro01().FinalizaFinanceiro01(iPvIDSessao);
  } catch (...) {
  }
}

void TdmIntegracaoFinanceiraServer::FechaSds(const QString &pNomeSds) {
  if (TSQLDataSet *ds = FindSQLDataSet(pNomeSds)) ds->Close();
}

QString TdmIntegracaoFinanceiraServer::PreencheZerosEsquerda(int Numero, int Tamanho) {
  return QString::number(Numero).rightJustified(Tamanho, u'0');
}

int TdmIntegracaoFinanceiraServer::TipoDiaCalendario(int Empresa, int Revenda, const QString &BancoDados,
                                                     TDateTime Data) {
  // A dataset of its own: the day kinds are asked for while writers walk the module's datasets.
  TSQLDataSet ds(QStringLiteral("sdsTipoDia"));
  ds.SQLConnection = sdsAuxiliar.SQLConnection;
  ds.BeforeOpen = [this](TSQLDataSet &d) { sdsPadraoBeforeOpen(d); };
  ds.SetCommandText(QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = %1 and REVENDA = %2 "
                                   "and DTA_CALENDARIO = %3")
                        .arg(Empresa)
                        .arg(Revenda)
                        .arg(DataSQL(BancoDados, Data)));
  ds.Open();
  const bool temLinha = !ds.Dados().IsEmpty();
  const QString tipo = temLinha ? ds.Dados().Fields(0).AsString() : QString();
  ds.Close();
  if (!temLinha) return 0;
  const QString dia = ZynUtils::DiaDaSemana(1, Data);
  if (tipo == u"F") return dia == u"Domingo" ? 2 : 1;
  return dia == u"Sábado" || dia == u"Domingo" ? 2 : 0;
}

int TdmIntegracaoFinanceiraServer::TipoDiaNaoUtil(const QString &BancoDados, TDateTime Data) {
  const int tipo = TipoDiaCalendario(Aplicacao->Empresa(), Aplicacao->Revenda(), BancoDados, Data);
  if (tipo == 1) return 1;
  if (tipo == 2) return ZynUtils::DiaDaSemana(1, Data) == u"Domingo" ? 1 : 2;
  return 0;
}

int TdmIntegracaoFinanceiraServer::ShowModalQuor() { return UAplicacao::ShowModalWeb(*this); }

void TdmIntegracaoFinanceiraServer::CopiaPara(TSQLDataSet &Origem, data::ClientDataSet &Destino) {
  Origem.Open();
  const auto fecha = qScopeGuard([&Origem] { Origem.Close(); });
  ZynUtils::CopiaRegistros(Destino, Origem.Dados());
}

QString TdmIntegracaoFinanceiraServer::ValorSQL(double Valor) {
  return ZynUtils::FormataNumeroSQL(QStringLiteral("########0.00"), Valor);
}

QString TdmIntegracaoFinanceiraServer::DataSQL(const QString &BancoDados, TDateTime Data) {
  return ZynUtils::DataPSql(BancoDados, Data);
}

QString TdmIntegracaoFinanceiraServer::DataHoraSQL(const QString &BancoDados, TDateTime Data) {
  return ZynUtils::DataHoraPSql(BancoDados, Data);
}

QString TdmIntegracaoFinanceiraServer::TextoSQL(const QVariant &Texto) {
  data::Param p;
  if (!Texto.isNull()) p.SetAsString(Texto.toString());
  return UModuloDados::LiteralSQL(p);
}

QString TdmIntegracaoFinanceiraServer::RemoveMarcadoresIntegracao(const QString &Comando) {
  QString c = Comando;
  return c.replace(CampoIntegracao, QString()).replace(ValorIntegracao, QString());
}

QString TdmIntegracaoFinanceiraServer::PreencheMarcadoresIntegracao(const QString &Comando, int RevendaRefCruzada,
                                                                    int RefCruzada) {
  QString c = Comando;
  c.replace(CampoIntegracao, QStringLiteral(",REVENDA_REFCRUZADA,REFCRUZADA"));
  c.replace(ValorIntegracao, QStringLiteral(",@REVENDA_REFCRUZADA@,@REFCRUZADA@"));
  c.replace(QStringLiteral("@REVENDA_REFCRUZADA@"), QString::number(RevendaRefCruzada));
  c.replace(QStringLiteral("@REFCRUZADA@"), QString::number(RefCruzada));
  return c;
}

bool TdmIntegracaoFinanceiraServer::GravaTituloContabil(const QString &Comando, int Empresa, int Revenda,
                                                        const TPedidoRefCruzada *Pedido,
                                                        const TLancamentoContabil &Lancamento,
                                                        TDBXCallback *cbPfMensagem) {
  QString comando;
  if (Pedido) {
    int revendaRef = 0;
    QString texto;
    const int ref = dmIntegracaoContabil.BuscaRefCruzada(Empresa, Revenda, Pedido->Caixa, Pedido->Banco,
                                                         Pedido->Origem, Pedido->TipoTitulo, Pedido->Movimento,
                                                         Pedido->Codigo, revendaRef, texto, cbPfMensagem, true,
                                                         Pedido->PagarReceber);
    if (ref == -1) {
      Erro = true;
      return false;
    }
    comando = PreencheMarcadoresIntegracao(Comando, revendaRef, ref);
  } else {
    comando = RemoveMarcadoresIntegracao(Comando);
  }
  try {
    sdsIntegraFinanceiro.SetCommandText(comando);
    sdsIntegraFinanceiro.ExecSQL(true);
  } catch (const data::DataError &) {
    Erro = true;
    return false;
  }
  if (!Pedido) return true;
  const bool lancou = dmIntegracaoContabil.LancaContabilidade(
      Lancamento.Tipo, *sdsIntegraFinanceiro.SQLConnection, Empresa, Revenda, Lancamento.Operacao,
      Lancamento.OperacaoMovimento, Lancamento.Usuario, cbPfMensagem, QStringLiteral("null"),
      Lancamento.DataMovimento, 0, Lancamento.Duplicata, Lancamento.RefCruzada, Lancamento.Titulo);
  if (!lancou) Erro = true;
  return lancou;
}

bool TdmIntegracaoFinanceiraServer::IniciaSessaoFinanceiro() {
  iPvIDSessao = UIntegracaoFinanceira::IDSessaoAtual();
  return siblings::CurrentQDFinanceiro01().InicializaFinanceiro01(Aplicacao ? Aplicacao->VersaoBD() : QString(),
                                                                  iPvIDSessao);
}

bool TdmIntegracaoFinanceiraServer::CriadmServer(QString &pVersaoDll, bool pEhFrenteCaixa) {
  const bool ok = IniciaSessaoFinanceiro();
  pVersaoDll = siblings::CurrentQDFinanceiro01().VersaoFinanceiro01();
  bPvEhFrenteCaixa = pEhFrenteCaixa;
  return ok;
}

bool TdmIntegracaoFinanceiraServer::CriaAdiantamentoTEF(
    data::Connection *cPfConexao, int iPfEmpresa, int iPfRevenda, int iPfOperacao, int iPfCliente, int iPfBanco,
    int iPfUsuario, const QString &sPfNroLote, int iPfParcelas, int iPfOrigem, int iPfDepartamento, double dPfValor,
    const QString &sPfBancoDados, const QString &sPfHistorico, const QString &tPfDataOperacao, int &iPfTitulo,
    QString &vMensagemErro, TDBXCallback *cbPfMensagem, int iPfOrigemCartao, bool PixStoneBanking, int iPfGrupo,
    int iPfTransacao, int iPfCondPag, double dPfTaxaAdmin) {
  siblings::QDFinanceiro01 &dll = siblings::CurrentQDFinanceiro01();
  dll.AtualizaTAplicacaoFinanceiro01(Aplicacao, cPfConexao, 0);
  return dll.CriaAdiantamentoTEF(cPfConexao, iPfEmpresa, iPfRevenda, iPfOperacao, iPfCliente, iPfBanco, iPfUsuario,
                                 sPfNroLote, iPfParcelas, iPfOrigem, iPfDepartamento, dPfValor, sPfBancoDados,
                                 sPfHistorico, tPfDataOperacao, iPfTitulo, vMensagemErro, cbPfMensagem, iPvIDSessao,
                                 iPfOrigemCartao, PixStoneBanking, iPfGrupo, iPfTransacao, iPfCondPag, dPfTaxaAdmin);
}

bool TdmIntegracaoFinanceiraServer::CriaAdiantamentoTitulo(data::Connection *pConexao, int pEmpresa, int pRevenda,
                                                           int pOperacaoPagto, int pNroPagamento,
                                                           const QString &pBancoDados, const QString &pHistorico,
                                                           const QString &pTipo, int &vTitulo, QString &vDuplicata,
                                                           QString &vMensagemErro, TDBXCallback *cbPfMensagem) {
  siblings::QDFinanceiro01 &dll = siblings::CurrentQDFinanceiro01();
  dll.AtualizaTAplicacaoFinanceiro01(Aplicacao, pConexao, 0);
  return dll.CriaAdiantamentoTitulo(pConexao, pEmpresa, pRevenda, pOperacaoPagto, pNroPagamento, pBancoDados,
                                    pHistorico, pTipo, vTitulo, vDuplicata, vMensagemErro, cbPfMensagem,
                                    iPvIDSessao);
}
