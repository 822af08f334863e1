/*
 * Sorts a customer into one of three special classes by the vehicles held and their maintenance,
 * writes the class to the customer's record, and counts revisions done and due for a chassis.
 * ClassificaCliente copies the dealership's criteria, lets the credit rules veto, then runs Testa
 * class by class until one is met. Testa turns one class's criteria into a query over the
 * customer's vehicles and passes the chassis found to ContaRevisoes. The two datasets are members
 * reused by successive statements, so scope guards close each cursor, and what is needed later is
 * copied out first. Liga has to run before a dataset is used, since it supplies the connection,
 * the database kind and the statement hook.
 */
#include "modules/functions/udmIntegracaoQuorDMSFuncoesGerais.h"

#include <QScopeGuard>

#include "common/zynutils/QDUtils01.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmIntegracaoQuorDMSGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

using udmGeral::Abre;
using UConsultaValor::PrimeiroValor;

namespace {

QString N(int v) { return QString::number(v); }

// Builds the exception without throwing it, so the call sites keep their own throw. Nome is the
// label the caller reports the list under: MARCA_C2 when it comes from ClassificaCliente, plain
// Marca from TestaParametroClassificacao.
runtime::Exception ListaInvalida(const QString &Nome, const QString &Texto) {
  return runtime::Exception(
      QStringLiteral("Lista inválida no parâmetro de classificação %1: [%2]").arg(Nome, Texto.trimmed()));
}

// The classification lists are typed by users and pasted into statements: each value must be a
// quoted literal, and the list is written again value by value through the one literal builder.
QString ListaAspas(const QString &Texto, const QString &Nome) {
  // An unfinished value at the end is dropped rather than refused: 'A','B is read as 'A'. Faults
  // before that point are still caught by the parser below.
  const QString lista = TdmIntegracaoQuorDMSFuncoesGerais::AjustaListaAspas(Texto);
  if (lista.isEmpty()) {
    // Blank text means no filter, while text without one complete quoted value, such as FIAT, is
    // cut down to nothing and has to raise. Returning an empty list for it would silently widen
    // the class to all brands or models.
    if (!runtime::Trim(Texto).isEmpty()) throw ListaInvalida(Nome, Texto);
    return {};
  }
  QStringList valores;
  qsizetype i = 0;
  const qsizetype n = lista.size();
  const auto brancos = [&] {
    while (i < n && lista.at(i).isSpace()) ++i;
  };
  // Each turn takes one quoted value, then expects a comma or the end, with blanks allowed around
  // both. So 'A' , 'B' comes out as 'A','B', while 'A' 'B' fails at the comma test and 'A',,'B' at
  // the opening quote.
  while (true) {
    brancos();
    if (i >= n || lista.at(i) != u'\'') throw ListaInvalida(Nome, Texto);
    QString valor;
    for (++i;; ++i) {
      if (i >= n) throw ListaInvalida(Nome, Texto);
      if (lista.at(i) == u'\'') {
        // Two quotes in a row stand for one quote inside the value, not for its end: 'D''AGUA' is
        // collected as D'AGUA, and QuotedStr makes it a literal again.
        if (i + 1 < n && lista.at(i + 1) == u'\'') {
          valor += u'\'';
          ++i;
          continue;
        }
        ++i;
        break;
      }
      valor += lista.at(i);
    }
    valores << runtime::QuotedStr(valor);
    brancos();
    if (i >= n) break;
    if (lista.at(i) != u',') throw ListaInvalida(Nome, Texto);
    ++i;
  }
  return valores.join(u',');
}

// Whole months from De to Ate (a month is complete once its day of the month is reached).
// A month is whole on the day one month after the sale, the day clamped to the month's length:
// sold on 31/01, the first month is whole on 29/02 of a leap year (the day of the month alone
// would wait for 01/03, and a revision due at one month came a day late at every month's end).
int MesesInteiros(TDateTime De, TDateTime Ate) {
  int y1, m1, d1, y2, m2, d2;
  runtime::DecodeDate(De, y1, m1, d1);
  runtime::DecodeDate(Ate, y2, m2, d2);
  int meses = (y2 - y1) * 12 + (m2 - m1);
  // The subtraction above counts calendar months, so from the 20th of January to the 10th of March
  // it gives 2; two months after the sale is the 20th of March, still ahead, so the answer is 1.
  // Times of day are dropped before comparing. Zero or a negative difference, when De is not in an
  // earlier month, is returned as it stands.
  if (meses > 0 && runtime::IncMonth(runtime::DateOf(De), meses) > runtime::DateOf(Ate)) --meses;
  return meses;
}

}  // namespace

// Members are initialised in the order of their declaration, and dspAux is built on sdsAux, so
// sdsAux must stay declared before it.
TdmIntegracaoQuorDMSFuncoesGerais::TdmIntegracaoQuorDMSFuncoesGerais(QObject *Owner)
    : TModuloServidor(Owner, TOpcoesModuloServidor{.SegundoSelect = false, .RevendaFixa = 1}),
      sdsAux(CriaSQLDataSet(QStringLiteral("sdsAux"))),
      dspAux(CriaProvider(QStringLiteral("dspAux"), sdsAux)),
      sdsAuxClassificacao(CriaSQLDataSet(QStringLiteral("sdsAuxClassificacao"))) {
  dspAux.Mode = data::UpdateMode::WhereKeyOnly;
}

TdmIntegracaoQuorDMSFuncoesGerais::~TdmIntegracaoQuorDMSFuncoesGerais() = default;

// Every call binds its dataset and the hook again: a fresh instance would otherwise send the
// statements of TestaParametroClassificacao unadapted.
void TdmIntegracaoQuorDMSFuncoesGerais::Liga(TSQLDataSet &DataSet, data::Connection &Conexao,
                                             const QString &BancoDados_) {
  // BancoDados() answers with this member, so it is set before a statement of the call is opened.
  sPbBanco = BancoDados_;
  DataSet.SQLConnection = &Conexao;
  // The provider sits on sdsAux alone, so it follows that dataset's connection and is left as it
  // is when the revision dataset is bound.
  if (&DataSet == &sdsAux) dspAux.SetConnection(&Conexao);
  DataSet.BeforeOpen = [this](TSQLDataSet &d) { sdsPadraoBeforeOpen(d); };
}

QString TdmIntegracaoQuorDMSFuncoesGerais::AjustaListaAspas(const QString &Lista) {
  QString l = Lista;
  const auto ateAspa = [&l] {
    while (!l.isEmpty() && l.back() != u'\'') l.chop(1);
  };
  ateAspa();
  // An odd number of quotes means the last one opens a value that was never closed. For 'A','B the
  // first cut leaves 'A',' with three quotes; that last quote goes, then the comma, and 'A'
  // remains. Text without quotes ends up empty.
  if (l.count(u'\'') % 2 != 0) {
    l.chop(1);
    ateAspa();
  }
  return l;
}

QString TdmIntegracaoQuorDMSFuncoesGerais::MontaCondicaoPares(const QString &Lista, const QString &Coluna1,
                                                              const QString &Coluna2, const QString &Separador,
                                                              int Modo) {
  return TdmFuncoesGeraisServer::SQLEmpresaRevenda(Lista, Coluna1, Coluna2, Modo, Separador);
}

// The returns ahead of the update leave TIPOCLI and DTA_INCLUSAO_ESPECIAL untouched, so a class
// given by an earlier run survives a credit restriction or a switched-off parameter. A caller
// cannot tell that 0 from the 0 of a customer who was tested and met no class.
int TdmIntegracaoQuorDMSFuncoesGerais::ClassificaCliente(data::Connection &Conexao, int Empresa, int Revenda,
                                                         int Cliente, const QString &BancoDados_,
                                                         const QString &DataProcessamento, int /*Opcao*/) {
  Liga(sdsAux, Conexao, BancoDados_);
  struct TClasse {
    int NroVeiculo = 0, Periodo = 0, Condicao = 0;
    QString Marca, Modelo, Local, Tipo, Revisao;
  } classes[3];
  {
    // Closes the parameter cursor on the early returns as well as at the end of the block. The
    // criteria live on in classes, because Testa and the update use sdsAux again.
    const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
    QString colunas = QStringLiteral("CLASSIFICA_CLIENTE_ESPECIAL");
    // The number replaces every %1 of the text, so n = 2 asks for NRO_VEICULO_C2 through
    // REVISAO_C2. The reading loop below builds the same names, and the two must change together.
    for (int n = 1; n <= 3; ++n)
      colunas += QStringLiteral(", NRO_VEICULO_C%1, PERIODO_AQUISICAO_C%1, CONDICAO_C%1, MARCA_C%1, MODELO_C%1, "
                                "LOCAL_COMPRA_C%1, TIPO_VEICULO_C%1, REVISAO_C%1")
                     .arg(n);
    data::ClientDataSet &p = UTabelaParametro::Abre(sdsAux, QStringLiteral("CAC_PARAMETRO"), colunas, Empresa, Revenda);
    if (p.IsEmpty()) return 0;
    p.First();
    if (p.FieldByName(QStringLiteral("CLASSIFICA_CLIENTE_ESPECIAL")).AsString().trimmed() != u"S") return 0;
    for (int n = 1; n <= 3; ++n) {
      const auto c = [&p, n](const char *Coluna) -> const data::Field & {
        return p.FieldByName(QString::fromLatin1(Coluna) + QStringLiteral("_C") + N(n));
      };
      TClasse &k = classes[n - 1];
      k.NroVeiculo = c("NRO_VEICULO").AsInteger();
      k.Periodo = c("PERIODO_AQUISICAO").AsInteger();
      k.Condicao = c("CONDICAO").AsInteger();
      k.Marca = c("MARCA").AsString();
      k.Modelo = c("MODELO").AsString();
      k.Local = c("LOCAL_COMPRA").AsString();
      k.Tipo = c("TIPO_VEICULO").AsString();
      k.Revisao = c("REVISAO").AsString().trimmed();
    }
  }

  // Credit gate: any restriction keeps the customer out of the classification.
  {
    // The credit rules run on an instance with datasets of its own. Contact, counter and order
    // number are 0 because no sale is at hand; status 1 bypasses the approval shortcut and, for a
    // customer with a credit block, has overdue titles checked even without a payment on term.
    TdmIntegracaoQuorDMSGeral credito;
    if (credito.VerificaCreditoClienteA(Conexao, Empresa, Revenda, 0, 0, 0, Cliente, 1, QString(), DataProcessamento,
                                        BancoDados_, QString()) > 0)
      return 0;
  }

  int classe = 0;
  // Stops at the first class met, so the lowest number wins: a customer who would meet classes 1
  // and 3 gets 1.
  for (int n = 1; n <= 3 && classe == 0; ++n) {
    const TClasse &k = classes[n - 1];
    // A class without a minimum of vehicles is taken as not set up, unless its REVISAO is S. Testa
    // asks for a count of at least NroVeiculos, so a minimum of 0 would let any customer past the
    // vehicle test.
    if (k.NroVeiculo <= 0 && k.Revisao != u"S") continue;
    const QString sufixo = QStringLiteral("_C") + N(n);
    // The order is fixed: Testa reports the brand list under index 0, the model list under 1 and
    // the places of purchase under 2.
    const QString nomes[3] = {QStringLiteral("MARCA") + sufixo, QStringLiteral("MODELO") + sufixo,
                              QStringLiteral("LOCAL_COMPRA") + sufixo};
    if (Testa(Conexao, Cliente, k.NroVeiculo, k.Periodo, k.Condicao, k.Marca, k.Modelo, k.Local, k.Tipo, BancoDados_,
              DataProcessamento, nomes))
      classe = n;
  }

  // Class 2 writes TIPOCLI '2' and the processing date, again on each run that finds a class, even
  // an unchanged one. Class 0 clears both columns, so a customer who no longer qualifies loses the
  // earlier class.
  const QString sql =
      classe > 0 ? QStringLiteral("Update FAT_CLIENTE set TIPOCLI = '") + N(classe) + QStringLiteral("',") +
                       QStringLiteral(" DTA_INCLUSAO_ESPECIAL = ") +
                       ZynUtils::DataPSql(BancoDados_, runtime::StrToDateTime(DataProcessamento))
                 : QStringLiteral("Update FAT_CLIENTE set TIPOCLI = 'N', DTA_INCLUSAO_ESPECIAL = null");
  udmGeral::Executa(sdsAux, sql + QStringLiteral(" where CLIENTE = ") + N(Cliente));
  return classe;
}

// Runs the same test as ClassificaCliente for a single set of criteria, but with no credit gate,
// no skipping of classes without a minimum and nothing written to the customer.
bool TdmIntegracaoQuorDMSFuncoesGerais::TestaParametroClassificacao(
    data::Connection &Conexao, int /*Empresa*/, int Cliente, int NroVeiculos, int Aquisicao, int Condicao,
    const QString &Marca, const QString &Modelo, const QString &Local, const QString &NovoUsado,
    const QString &BancoDados_, const QString &DataProcessamento) {
  static const QString nomes[3] = {QStringLiteral("Marca"), QStringLiteral("Modelo"), QStringLiteral("Local")};
  return Testa(Conexao, Cliente, NroVeiculos, Aquisicao, Condicao, Marca, Modelo, Local, NovoUsado, BancoDados_,
               DataProcessamento, nomes);
}

// Builds one from-and-where text for both the vehicle count and the chassis list, so the two see
// the same vehicles. Criteria left blank add no condition to it.
bool TdmIntegracaoQuorDMSFuncoesGerais::Testa(data::Connection &Conexao, int Cliente, int NroVeiculos,
                                              int Aquisicao, int Condicao, const QString &Marca,
                                              const QString &Modelo, const QString &Local,
                                              const QString &NovoUsado, const QString &BancoDados_,
                                              const QString &DataProcessamento, const QString (&Nomes)[3]) {
  Liga(sdsAux, Conexao, BancoDados_);
  const TDateTime data = runtime::StrToDateTime(DataProcessamento);

  QString filtro;
  const QString marcas = ListaAspas(Marca, Nomes[0]);
  if (!marcas.isEmpty()) filtro += QStringLiteral(" and FA.MARCA in (") + marcas + u')';
  const QString modelos = ListaAspas(Modelo, Nomes[1]);
  if (!modelos.isEmpty()) filtro += QStringLiteral(" and MO.MODELO in (") + modelos + u')';
  if (!Local.isEmpty()) {
    // Whatever the pair builder objects to is raised again under the list's reported name and with
    // its text, as happens for the brand and model lists.
    try {
      // The pairs come back joined by or, hence the parentheses: without them the second pair
      // would stand outside the and chain, and vehicles of other customers would be counted.
      filtro += QStringLiteral(" and (") +
                MontaCondicaoPares(Local, QStringLiteral("FS.EMPRESA"), QStringLiteral("FS.REVENDA"),
                                   QStringLiteral(","), 0) +
                u')';
    } catch (const runtime::Exception &) {
      throw ListaInvalida(Nomes[2], Local);
    }
  }
  // Only the first letter is looked at, and a value starting with anything other than N or U
  // leaves new and used vehicles both in.
  if (NovoUsado.startsWith(u'N')) filtro += QStringLiteral(" and VE.NOVO_USADO = 'N'");
  if (NovoUsado.startsWith(u'U')) filtro += QStringLiteral(" and VE.NOVO_USADO = 'U'");
  // Aquisicao is a number of months back from the processing date: 12 keeps sales of the last
  // twelve months, and 0 or less sets no limit.
  if (Aquisicao > 0)
    filtro += QStringLiteral(" and FS.DTA_VENDA >= ") + ZynUtils::DataPSql(BancoDados_, runtime::IncMonth(data, -Aquisicao));

  // Counts vehicles the customer owns now. A chassis can be in the vehicle table for more than one
  // sale, so the subquery keeps its latest; a row without a sale date never equals that maximum
  // and drops out.
  const QString corpo =
      QStringLiteral(" from OFI_FICHA_PROPRIETARIO FP "
                     "inner join OFI_FICHA_SEGUIMENTO FS on FS.CHASSI = FP.CHASSI "
                     "inner join VEI_MODELO MO on MO.EMPRESA = FS.EMPRESA and MO.MODELO = FS.MODELO "
                     "inner join VEI_FAMILIA FA on FA.EMPRESA = MO.EMPRESA and FA.FAMILIA = MO.FAMILIA "
                     "inner join VEI_VEICULO VE on VE.CHASSI = FP.CHASSI "
                     "where FP.CLIENTE = ") +
      N(Cliente) +
      QStringLiteral(" and FP.PROPRIETARIO_ATUAL = 'S' and VE.DTA_VENDA = (select max(VE2.DTA_VENDA) from "
                     "VEI_VEICULO VE2 where VE2.CHASSI = FP.CHASSI)") +
      filtro;

  // A vehicle is counted once: its chassis may have a follow-up card in more than one company
  // (the card's key is company and chassis), and each card is a row of the join.
  const bool veiculos =
      PrimeiroValor(sdsAux, QStringLiteral("select count(distinct FP.CHASSI) as NRO_VEICULOS") + corpo).toInt() >=
      NroVeiculos;

  // The revisions are looked at only for customers who passed the vehicle test; a customer who did
  // not pass it meets no class, whatever the condition.
  bool revisoes = false;
  if (veiculos) {
    // Starts true and can only be turned false by a chassis in the list. An empty list leaves it
    // true, which happens only when NroVeiculos is 0 or less, as the vehicle test would have
    // failed otherwise.
    revisoes = true;
    QStringList chassis;
    {
      // The list is read to its end and sdsAux closed before the revisions are counted;
      // ContaRevisoes works on the other dataset.
      const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
      data::ClientDataSet &c = Abre(sdsAux, QStringLiteral("select distinct FP.CHASSI") + corpo);
      for (c.First(); !c.Eof(); c.Next()) chassis << c.Fields(0).AsString();
    }
    // Up to date means every revision due was done: one done ahead of its time is no missing one.
    for (const QString &chassi : chassis) {
      int devidas = 0;
      if (ContaRevisoes(Conexao, chassi, BancoDados_, DataProcessamento, devidas, true) != devidas) {
        revisoes = false;
        break;
      }
    }
  }
  if (Condicao == 1) return veiculos && revisoes;
  // The revisions can be true only when the vehicles are, so this or gives the same answer as the
  // vehicle test alone. A condition other than 1 or 2, such as an unfilled 0, meets no class.
  if (Condicao == 2) return veiculos || revisoes;
  return false;
}

// Revisions done ahead of time are included in the result, so it can be larger than TotalRevisoes.
int TdmIntegracaoQuorDMSFuncoesGerais::BuscaNroRevisoes(data::Connection &Conexao, const QString &Chassi,
                                                        const QString &BancoDados_, int /*Empresa*/,
                                                        const QString &DataProcessamento, int &TotalRevisoes) {
  return ContaRevisoes(Conexao, Chassi, BancoDados_, DataProcessamento, TotalRevisoes, false);
}

// Estimates the chassis's age and mileage, then counts the items of its maintenance cycle twice:
// those due, into TotalRevisoes, and those done, as the result. An item is done when a contact of
// the chassis has its revision type and a service order line in status 'N' with its labour code.
// With three items due and a fourth done early, SoDevidas makes the result 3 instead of 4.
int TdmIntegracaoQuorDMSFuncoesGerais::ContaRevisoes(data::Connection &Conexao, const QString &Chassi,
                                                     const QString &BancoDados_, const QString &DataProcessamento,
                                                     int &TotalRevisoes, bool SoDevidas) {
  TotalRevisoes = 0;
  Liga(sdsAuxClassificacao, Conexao, BancoDados_);
  TSQLDataSet &ds = sdsAuxClassificacao;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  const TDateTime data = runtime::StrToDateTime(DataProcessamento);
  const QString chassi = runtime::QuotedStr(Chassi);

  double kmMedia = 0;
  int meses = 0;
  {
    data::ClientDataSet &f = Abre(ds, QStringLiteral("select KM_MEDIA, coalesce(DTA_PRIMEIRA_VENDA, DTA_VENDA) as "
                                                     "DTA_VENDA from OFI_FICHA_SEGUIMENTO where CHASSI = ") +
                                          chassi);
    if (!f.IsEmpty()) {
      f.First();
      kmMedia = f.Fields(0).AsFloat();
      // Without a card or a sale date the age stays 0, and the mileage with it.
      if (!f.Fields(1).IsNull()) meses = MesesInteiros(f.Fields(1).AsDateTime(), data);
    }
    ds.Close();
  }
  // The mileage is estimated, not read: an average of 1000 over 14 whole months gives 14000. Days
  // beyond the last whole month add nothing.
  const double km = kmMedia * meses;

  const QString primeiraVenda = QStringLiteral("coalesce(FICHA.DTA_PRIMEIRA_VENDA, FICHA.DTA_VENDA)");
  // Leads from the card to its cycle items: model, family for the brand, cycle of that brand and
  // model, then the range of model years and sale days. A range without a start or an end is
  // filled with the years 1900 and 2999, so it stays open on that side. A card without a
  // maintenance group takes the items of group 2.
  const QString ciclo =
      QStringLiteral(" from OFI_FICHA_SEGUIMENTO FICHA "
                     "inner join VEI_MODELO MO on MO.EMPRESA = FICHA.EMPRESA and MO.MODELO = FICHA.MODELO "
                     "inner join VEI_FAMILIA FAM on FAM.EMPRESA = MO.EMPRESA and FAM.FAMILIA = MO.FAMILIA "
                     "inner join OFI_CICLO_MODELO OCM on OCM.MARCA = FAM.MARCA and OCM.MODELO = MO.MODELO "
                     "inner join OFI_CICLO_MODELO_ANO OCMA on OCMA.ID_CICLO_MODELO = OCM.ID "
                     "and FICHA.ANO_MODELO between OCMA.ANO_INI and OCMA.ANO_FIM and ") +
      // The sale's day: a sale at 15:30 of the range's last day is inside it.
      QStringLiteral("cast(") + primeiraVenda + QStringLiteral(" as date) between coalesce(OCMA.DTA_VENDA_INI, ") +
      ZynUtils::DataPSql(BancoDados_, runtime::EncodeDate(1900, 1, 1)) +
      QStringLiteral(") and coalesce(OCMA.DTA_VENDA_FIM, ") +
      ZynUtils::DataPSql(BancoDados_, runtime::EncodeDate(2999, 12, 31)) +
      QStringLiteral(") inner join OFI_CICLO_TAB_PERIODICOS_ITENS ITENS on ITENS.ID_CICLO_TAB_PERIODICO = "
                     "OCMA.ID_PERIODICO and ITENS.GRUPO_MANUTENCAO = coalesce(FICHA.GRUPO_MANUTENCAO, 2)");
  // A card without either sale date yields no items, so both counts are 0 for it.
  const QString daFicha = QStringLiteral(" where FICHA.CHASSI = ") + chassi + QStringLiteral(" and ") + primeiraVenda +
                          QStringLiteral(" is not null");

  // Items, not rows: a chassis followed in two companies has two cards, and each would bring the
  // cycle's items once more.
  const QString devida = QStringLiteral(" and (ITENS.KM <= ") + QString::number(km, 'f', 2) +
                         QStringLiteral(" or ITENS.QTD_MESES <= ") + N(meses) + u')';
  // Mileage or age alone makes an item due: at 14000 km and 14 months, an item set for 15000 km or
  // 12 months is due by age. QString::number writes the decimal point whatever the locale, as the
  // statement needs.
  TotalRevisoes = PrimeiroValor(ds, QStringLiteral("select count(distinct ITENS.ID)") + ciclo + daFicha + devida).toInt();
  // An item counts once however many contacts of the chassis did its labour.
  return PrimeiroValor(ds, QStringLiteral("select count(distinct ITENS.ID)") + ciclo +
                               QStringLiteral(" inner join CAC_CONTATO CC on CC.CHASSI = FICHA.CHASSI and "
                                              "ITENS.TIPO_REVISAO_SERVICO = CC.TIPO_REVISAO_SERVICO") +
                               daFicha +
                               QStringLiteral(" and exists (select 1 from OFI_SERVICO_OS OFO inner join OFI_SERVICO OSS "
                                              "on OSS.EMPRESA = OFO.EMPRESA and OSS.SERVICO = OFO.SERVICO where "
                                              "OFO.EMPRESA = CC.EMPRESA and OFO.REVENDA = CC.REVENDA and OFO.CONTATO = "
                                              "CC.CONTATO and OSS.MAODEOBRA = ITENS.MAODEOBRA and OFO.SITUACAO = 'N')") +
                               (SoDevidas ? devida : QString()))
      .toInt();
}
