/*
 * Decides whether an operation's ICMS is shared between the origin and destination states and
 * works out the rates, bases, poverty fund and shares. VeSeCalcICMSOperInter drives it: it clears
 * the outputs, reads the contact's delivery data and the customer, picks the destination state and
 * the calculation form, and stops early when nothing is to be shared. Otherwise the CFOP's rates
 * feed CalculaForma, whose Forma goes through a common end that splits the difference. Form P is
 * the exception, writing its share straight to the caller's outputs. The queries of one run reuse
 * a single dataset, so each helper copies its values out before closing it, and the steps depend
 * on their order.
 */
#include "modules/tax/PartilhaICMS.h"

#include <algorithm>
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "modules/tax/ValoresTexto.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

using UConsultaUnidade::Abre;
using UConsultaValor::PrimeiroValor;

using ValoresTexto::Inteiro;
using ValoresTexto::Numero;
using ValoresTexto::Texto;

namespace {
// Rounds to cents: 136.3636 becomes 136.36. Bases are rounded before a rate is applied to them, so
// moving a call to this can change the last cent of a result.
double R(double x) { return ZynUtils::Arredonda(-2, x); }

// The FAT_DADO_ADICIONAL column of the contact and origin in the context's company and dealership.
QString DadoAdicional(const char *Coluna, const char *Sufixo) {
  // The column name is joined into the text because a column cannot be a bound parameter; it must
  // stay a constant of the code. The suffix keeps aliases and parameters apart when several
  // fragments share one statement: suffix 1 needs E1, R1, C1 and O1 bound by the caller.
  return QStringLiteral(
             "(select FDA%2.%1 from FAT_DADO_ADICIONAL FDA%2 where FDA%2.EMPRESA = :E%2 and "
             "FDA%2.REVENDA = :R%2 and FDA%2.CONTATO = :C%2 and FDA%2.ORIGEM = :O%2)")
      .arg(QLatin1String(Coluna), QLatin1String(Sufixo));
}

// The presence indicator of the contact's form of contact.
QString PresencaDoContato(const char *Sufixo) {
  // Takes a suffix like DadoAdicional but binds no origin: suffix 4 needs E4, R4 and C4. It serves
  // as the fallback inside a coalesce, when the contact's additional data carries no indicator.
  return QStringLiteral(
             "(select CFC%1.INDICADOR_PRESENCA from CAC_CONTATO CC%1 join CAC_FORMA_CONTATO CFC%1 on "
             "CFC%1.EMPRESA = CC%1.EMPRESA and CFC%1.FORMA_CONTATO = CC%1.FORMA_CONTATO where "
             "CC%1.EMPRESA = :E%1 and CC%1.REVENDA = :R%1 and CC%1.CONTATO = :C%1)")
      .arg(QLatin1String(Sufixo));
}

// The outputs of one calculation form.
struct Forma {
  // CalculaForma fills this struct by position, so the order of the fields must match its brace
  // lists.
  double base = 0;     // PVBCUFDest
  double destino = 0;  // D
  double origem = 0;   // O
  double difal = 0;    // X
  double baseFCP = 0;
  bool calculou = false;  // a known letter whose bases could be made
};

// Base over (1 - aliquota/100); false when that divisor is not positive (a rate of 100 or more).
bool PorDentro(double valor, double aliquota, double &base) {
  // Grosses a value up so that the tax is contained in its own base: 800 at 20 % gives 800 / 0.8 =
  // 1000, and 20 % of 1000 is the 200 added. On false, base keeps what it held.
  const double divisor = 1 - aliquota / 100;
  if (divisor <= 0) return false;
  base = R(valor / divisor);
  return true;
}

// The delivery customer of the contact: its state counts only for a final consumer without a
// state registration who is not served in person.
struct Entrega {
  // May be filled while usa is false; the state is to be used only when usa is true.
  QString uf;
  bool usa = false;
};

// What the customer query answers for the decision.
struct Cliente {
  QString ufRevenda, ufContato, presenca, inscricao, fisjur, indicadorIE, consumidorFinal, ufEntrega, ufCobranca;
  // Kept as a variant so that EstadoDestino can tell a null from a number: 1 picks the delivery
  // state, 2 the billing state.
  QVariant mala;
  double partilha = 0;
};

// The rates of the CFOP in the destination state (all 0 without a row).
struct Aliquotas {
  // All five are percentages. diferimento belongs to the CFOP itself, the others to the CFOP in
  // one state; a pctBase of 0 means the whole value is the base.
  double destino = 0, envolvida = 0, pobreza = 0, diferimento = 0, pctBase = 0;
};

// What form P answers besides its Forma: the rates it cleared, its destination share and the
// origin ICMS the module keeps.
struct SaidasFormaP {
  // References, so that form P changes the caller's outputs directly. The other forms leave them
  // untouched.
  double &aliqEnvol;
  double &aliqDest;
  double &partilhaDestino;
  double &icmsNormal;
  PartilhaICMS::TEstado &estado;
};

// Contact numbers repeat across companies and dealerships and a contact keeps one row per origin:
// only the row of this item's own contact and origin names where its goods go, as the delivery
// customer's own data below is read from that row too.
Entrega EntregaDoContato(const TContextoUnidade &Ctx, TSQLDataSet &ds, int Empresa, int Revenda, int PContato,
                         const QString &origem) {
  Entrega r;
  data::ClientDataSet &c =
      Abre(ds,
           QStringLiteral("SELECT COD_LOCAL_ENTREGA,UF_ENTREGA  from FAT_DADO_ADICIONAL  WHERE EMPRESA = :E AND "
                          "REVENDA = :R AND CONTATO = :C AND ORIGEM = :O"),
           {{"E", Empresa}, {"R", Revenda}, {"C", PContato}, {"O", origem}});
  const QString localEntrega = c.IsEmpty() ? QString() : Texto(c.Fields(0).Value());
  r.uf = c.IsEmpty() ? QString() : Texto(c.Fields(1).Value());
  ds.Close();
  // ConfereEnderecoEntrega opens a dataset of its own, so the one used here is free for the next
  // query. If it does not find the customer, consumidor stays empty and usa stays false.
  if (!localEntrega.isEmpty()) {
    QString consumidor, inscricao, presenca;
    PartilhaICMS::ConfereEnderecoEntrega(Ctx, localEntrega, origem, PContato, r.uf, consumidor, inscricao, presenca);
    // A row that names the delivery customer but no state sends the goods nowhere known: the
    // customer's own state stands, rather than an empty one that finds no rates.
    r.usa = !r.uf.isEmpty() && consumidor == u"S" &&
            (inscricao.trimmed().isEmpty() || inscricao.trimmed() == u"ISENTO") && presenca != u"1";
  }
  return r;
}

// False when the customer is not found.
bool LeCliente(TSQLDataSet &ds, int e, int r, int cliente, int PContato, const QString &origem, Cliente &cli) {
  // The contact's own final consumer flag and presence indicator win over the category's flag and
  // the form of contact's indicator. The delivery code is stored as text, so the customer number
  // is cast to text for the comparison. The left joins keep a customer without a company record or
  // category, whose columns then come back null.
  const QString sql =
      QStringLiteral(
          "Select FC.UF_ENTREGA, FC.UF_COBRANCA,FC.INDICADOR_IE, FC.FISJUR, FC.ENDERECO_MALA, GR.UF, "
          "FPJ.INSCRICAO_ESTADUAL, GR.PCT_PARTILHA_ICMS_INTER, FCC.CONSUMIDOR_FINAL, coalesce(%1, "
          "FCC.CONSUMIDOR_FINAL) as CONSUMIDOR_FINAL_FDA, coalesce(%2, %3) as INDICADOR_PRESENCA, "
          "(select FCE.UF_ENTREGA from FAT_DADO_ADICIONAL FDAE join FAT_CLIENTE FCE on "
          "cast(FCE.CLIENTE as varchar(20)) = trim(FDAE.COD_LOCAL_ENTREGA) where FDAE.EMPRESA = :EE and "
          "FDAE.REVENDA = :RE and FDAE.CONTATO = :CE and FDAE.ORIGEM = :OE) as UF_ENTREGA_CONTATO "
          "from FAT_CLIENTE FC join GER_REVENDA GR on GR.EMPRESA = :EG and GR.REVENDA = :RG "
          "left join FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = FC.CLIENTE "
          "left join FAT_CATEGORIA_CLIENTE FCC on FCC.CATEGORIA = FC.CATEGORIA where FC.CLIENTE = :CLI")
          .arg(DadoAdicional("CONSUMIDOR_FINAL", "1"), DadoAdicional("INDICADOR_PRESENCA", "3"),
               PresencaDoContato("4"));
  data::ClientDataSet &c = Abre(ds, sql,
                                {{"E1", e},
                                 {"R1", r},
                                 {"C1", PContato},
                                 {"O1", origem},
                                 {"E3", e},
                                 {"R3", r},
                                 {"C3", PContato},
                                 {"O3", origem},
                                 {"E4", e},
                                 {"R4", r},
                                 {"C4", PContato},
                                 {"EE", e},
                                 {"RE", r},
                                 {"CE", PContato},
                                 {"OE", origem},
                                 {"EG", e},
                                 {"RG", r},
                                 {"CLI", cliente}});
  if (c.IsEmpty()) return false;
  const auto campo = [&c](const char *Nome) { return c.FieldByName(QLatin1String(Nome)).Value(); };
  cli.ufRevenda = Texto(campo("UF"));
  cli.ufContato = Texto(campo("UF_ENTREGA_CONTATO"));
  cli.presenca = Texto(campo("INDICADOR_PRESENCA"));
  cli.inscricao = Texto(campo("INSCRICAO_ESTADUAL"));
  cli.fisjur = Texto(campo("FISJUR"));
  cli.indicadorIE = Texto(campo("INDICADOR_IE"));
  cli.consumidorFinal = Texto(campo("CONSUMIDOR_FINAL_FDA"));
  cli.mala = campo("ENDERECO_MALA");
  cli.ufEntrega = Texto(campo("UF_ENTREGA"));
  cli.ufCobranca = Texto(campo("UF_COBRANCA"));
  cli.partilha = Numero(campo("PCT_PARTILHA_ICMS_INTER"));
  ds.Close();
  return true;
}

// The contact's delivery customer comes first, but only when its state differs from the
// dealership's and the presence indicator is 1. Then the customer's address choice decides between
// delivery and billing state, and with neither the operation counts as inside the dealership's
// state.
QString EstadoDestino(const Cliente &cli) {
  QString uf;
  if (cli.ufContato != cli.ufRevenda && cli.presenca == u"1" && !cli.ufContato.isEmpty())
    uf = cli.ufContato;
  else if (!cli.mala.isNull() && cli.mala.toInt() == 1)
    uf = cli.ufEntrega;
  else if (!cli.mala.isNull() && cli.mala.toInt() == 2)
    uf = cli.ufCobranca;
  else
    uf = cli.ufRevenda;
  // Covers a customer whose chosen address has no state, for example choice 1 with an empty
  // UF_ENTREGA.
  if (uf.isEmpty()) uf = cli.ufRevenda;
  return uf;
}

// A returned invoice shares by the rule of its own year.
double PartilhaDoAno(double partilha, int ano) {
  // A year before 2016, including 0, keeps the dealership's own percentage.
  if (ano == 2016) return 40;
  if (ano == 2017) return 60;
  if (ano == 2018) return 80;
  if (ano > 2018) return 100;
  return partilha;
}

// The destination state's setting wins, then the dealership's, then F. An empty text counts as not
// set at either level.
QString FormaDeCalculo(TSQLDataSet &ds, int e, int r, const QString &uf) {
  QString forma = Texto(PrimeiroValor(
      ds, QStringLiteral("select FORMA_CALC_IMPOSTOS_NT2015_03   from GER_ESTADO                     where UF = :U"),
      {{"U", uf}}));
  if (forma.isEmpty())
    forma = Texto(PrimeiroValor(ds,
                                QStringLiteral("select FORMA_CALC_IMPOSTOS_NT2015_03 from GER_REVENDA where EMPRESA = "
                                               ":E and REVENDA = :R"),
                                {{"E", e}, {"R", r}}));
  if (forma.isEmpty()) forma = QStringLiteral("F");
  return forma;
}

// Three separate ways lead to a shared operation. Outside forms S and P, a non-contributor or a
// final consumer is enough. Under S and P the customer must be both and not be served in person.
// An operation inside RJ passes whatever the customer or form.
bool Partilhada(const Cliente &cli, const QString &uf, const QString &ufRevenda, const QString &forma) {
  // A company with a state registration still counts as a non-contributor when its indicator is 9.
  const bool naoContribuinte =
      cli.inscricao == u"ISENTO" || cli.inscricao.isEmpty() || (cli.fisjur == u"J" && cli.indicadorIE == u"9");
  const bool final = cli.consumidorFinal == u"S";
  const bool presencial = cli.presenca == u"1";
  const bool SouP = forma == u"S" || forma == u"P";
  return ((naoContribuinte || final) && !SouP) || (uf == ufRevenda && uf == u"RJ") ||
         (naoContribuinte && final && !presencial && SouP);
}

// The inner join needs the CFOP both in the state table and in the operation table; if either row
// is absent, all rates stay 0 and the forms yield no ICMS.
Aliquotas LeAliquotas(TSQLDataSet &ds, int e, int r, int cfop, const QString &uf) {
  Aliquotas a;
  data::ClientDataSet &c =
      Abre(ds,
           QStringLiteral("select FCU.ALIQ_ICMS_UF_DESTINO, FCU.ALIQ_ICMS_UF_ENVOLVI, FCU.ALIQ_ICMS_COMB_POBRE, "
                          "FCO.ALIQ_DIFERIMENTO_ICMS, FCU.PCT_BASE from FAT_CFOP_UF FCU join FAT_CODFISCAL_OPERACAO "
                          "FCO on FCO.EMPRESA = FCU.EMPRESA and FCO.REVENDA = FCU.REVENDA and "
                          "FCO.CODFISCAL_OPERACAO = FCU.CODFISCAL_OPERACAO where FCU.EMPRESA = :E and FCU.REVENDA = "
                          ":R and FCU.CODFISCAL_OPERACAO = :C and FCU.UF = :U"),
           {{"E", e}, {"R", r}, {"C", cfop}, {"U", uf}});
  if (!c.IsEmpty()) {
    a.destino = Numero(c.Fields(0).Value());
    a.envolvida = Numero(c.Fields(1).Value());
    a.pobreza = Numero(c.Fields(2).Value());
    a.diferimento = Numero(c.Fields(3).Value());
    a.pctBase = Numero(c.Fields(4).Value());
  }
  ds.Close();
  return a;
}

// One calculation form over the base B0 with the destination, origin and poverty-fund rates.
Forma CalculaForma(QChar letra, double B0, double aD, double aO, double aF, SaidasFormaP p) {
  // A rate that is zero or negative gives an amount of 0, whatever the base.
  const auto se = [](double rate, double valor) { return rate > 0 ? valor : 0.0; };
  Forma f;
  if (letra == u'D') {
    // Each state gets its own base. With 1000, 20 % and 12 %: 1250.00 gives 250.00 to the
    // destination, 1136.36 gives 136.36 to the origin. The destination's base is the one reported.
    double Bd = 0, Bo = 0;
    if (PorDentro(B0, aD, Bd) && PorDentro(B0, aO, Bo))
      f = {Bd, se(aD, R(aD / 100 * Bd)), se(aO, R(aO / 100 * Bo)), 0, Bd, true};
  } else if (letra == u'U') {
    // One base, grossed up by the destination rate, serves both states: 800 at 20 % and 12 % gives
    // a base of 1000, then 200 and 120.
    double Bu = 0;
    if (PorDentro(B0, aD, Bu)) f = {Bu, se(aD, R(aD / 100 * Bu)), se(aO, R(aO / 100 * Bu)), 0, Bu, true};
  } else if (letra == u'F') {
    f = {B0, se(aD, R(aD / 100 * B0)), se(aO, R(aO / 100 * B0)), 0, B0, true};
  } else if (letra == u'S') {
    // The destination amount is already net of the origin's: 1000 at 20 % and 12 % gives 200 - 120
    // = 80. It is also handed over as the difference, and the common end must not subtract the
    // origin again.
    const double O = se(aO, R(aO / 100 * B0));
    const double D = se(aD, R(aD / 100 * B0) - O);
    f = {B0, D, O, D, B0, true};
  } else if (letra == u'M') {
    double Bm = 0;
    // The destination amount includes the fund: 800 at 18 % plus 2 % gives a base of 1000 and 200.
    // Without a destination rate the base stays 0 but the form still counts as calculated, so the
    // fund can be worked out over a base given by the caller.
    if (aD <= 0 || PorDentro(B0, aD + aF, Bm))
      f = {Bm, se(aD, R(Bm * (aD + aF) / 100)), se(aO, R(aO / 100 * Bm)), 0, Bm, true};
  } else if (letra == u'B') {
    double Bb = 0;
    if (PorDentro(B0, aD, Bb)) {
      // The difference comes from the rates, not from two rounded amounts. The origin is left at
      // 0, which keeps the common end from replacing this difference.
      const double D = se(aD, R((aD - aO) / 100 * Bb));
      f = {Bb, D, 0, D, Bb, true};
    }
  } else if (letra == u'N') {
    const double O = se(aO, R(aO / 100 * B0));
    // The origin's ICMS is taken out before the destination's is put in: 1000 at 12 % leaves 880,
    // and at 20 % that becomes a base of 1100 with 220 for the destination. PorDentro takes its
    // value by copy, so passing Bn as input and output works.
    double Bn = R((1 - aO / 100) * B0);
    if (aD <= 0 || PorDentro(Bn, aD, Bn)) f = {Bn, se(aD, R(aD / 100 * Bn)), O, 0, Bn, true};
  } else if (letra == u'P') {
    p.estado.FormaCalcImpostos = QStringLiteral("P");
    double Bp = 0, D = 0, O = 0;
    bool ok = true;
    // With either rate missing both are cleared and the base stays 0, yet the form counts as
    // calculated with zero amounts.
    if (!(aO > 0) || !(aD > 0)) {
      p.aliqEnvol = 0;
      p.aliqDest = 0;
    } else if (PorDentro(B0, aD, Bp)) {
      O = R(aO / 100 * Bp);
      D = R(aD / 100 * Bp);
      p.estado.ValICMSInterUFEnv = O;
    } else {
      ok = false;
    }
    if (ok) {
      // Uses the caller's rate, which may just have been cleared. With 800, 20 % and 12 % the base
      // is 1000, the origin ICMS 120 and the destination's share 200 - 120 = 80.
      p.icmsNormal = R(p.aliqEnvol / 100 * Bp);
      // A destination rate below the interstate one leaves nothing to the destination, not the
      // difference the other way round.
      D = std::max(D - p.icmsNormal, 0.0);
      p.partilhaDestino = D;
      f = {Bp, D, O, 0, Bp, true};
    }
  }
  return f;
}

}  // namespace

namespace PartilhaICMS {

// Company and dealership come from the context. The state is read from the contact's additional
// data alone and may be empty, while the final consumer flag and presence indicator have
// fallbacks.
void ConfereEnderecoEntrega(const TContextoUnidade &Ctx, const QString &PCliente, const QString &POrigem, int PContato,
                            QString &pUF_ClienteEntrega, QString &pConsumidorFinal_ClienteEntrega,
                            QString &pContribuinte_ClienteEntrega, QString &pIndicadorPresencao_ClienteEntrega) {
  const int cliente = Inteiro(PCliente, "cliente");
  TAplicacao &apl = Ctx.Contexto();
  TConsultaUnidade ds(Ctx, QStringLiteral("sdsAux"));
  const QString sql =
      QStringLiteral(
          " Select FPJ.INSCRICAO_ESTADUAL as IE_CLIENTE_ENTREGA, coalesce(%1, FCC.CONSUMIDOR_FINAL) "
          "as CONSUMIDOR_FINAL_ENTREGA, %2 as UF_CLIENTE_ENTREGA, coalesce(%3, %4) as INDICADOR_PRESENCA "
          "from FAT_CLIENTE FC join GER_REVENDA GR on GR.EMPRESA = :EG and GR.REVENDA = :RG "
          "left join FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = FC.CLIENTE "
          "left join FAT_CATEGORIA_CLIENTE FCC on FCC.CATEGORIA = FC.CATEGORIA where FC.CLIENTE = :CLI")
          .arg(DadoAdicional("CONSUMIDOR_FINAL", "1"), DadoAdicional("UF_ENTREGA", "2"),
               DadoAdicional("INDICADOR_PRESENCA", "3"), PresencaDoContato("4"));
  const int e = apl.Empresa(), r = apl.Revenda();
  data::ClientDataSet &c = Abre(ds, sql,
                                {{"E1", e},
                                 {"R1", r},
                                 {"C1", PContato},
                                 {"O1", POrigem},
                                 {"E2", e},
                                 {"R2", r},
                                 {"C2", PContato},
                                 {"O2", POrigem},
                                 {"E3", e},
                                 {"R3", r},
                                 {"C3", PContato},
                                 {"O3", POrigem},
                                 {"E4", e},
                                 {"R4", r},
                                 {"C4", PContato},
                                 {"EG", e},
                                 {"RG", r},
                                 {"CLI", cliente}});
  // An unknown customer leaves the four outputs as the caller passed them.
  if (c.IsEmpty()) return;
  pUF_ClienteEntrega = Texto(c.FieldByName(QStringLiteral("UF_CLIENTE_ENTREGA")).Value());
  pConsumidorFinal_ClienteEntrega = Texto(c.FieldByName(QStringLiteral("CONSUMIDOR_FINAL_ENTREGA")).Value());
  pContribuinte_ClienteEntrega = Texto(c.FieldByName(QStringLiteral("IE_CLIENTE_ENTREGA")).Value());
  pIndicadorPresencao_ClienteEntrega = Texto(c.FieldByName(QStringLiteral("INDICADOR_PRESENCA")).Value());
}

void VeSeCalcICMSOperInter(const TContextoUnidade &Ctx, TEstado Estado, const TOperacaoInter &P) {
  // Cleared before anything can return, so an early exit leaves no figures of a previous item.
  // PBCFCP is not cleared here because it also brings in the caller's fund base.
  P.PUFCliente.clear();
  P.PCalcICMSOperInter = false;
  P.PPctParilhaICMSInter = P.PAliqICMSUFDest = P.PAliqICMSUFEnvol = P.PAliqICMSCombPobre = 0;
  P.PValICMSPartilUFRem = P.PValICMSPartilUFDest = P.PValICMSCombPobreza = P.PVBCUFDest = 0;
  P.pPCT_FCP_DIFERIDO = P.pVAL_FCP_DIFERIDO = P.pVAL_FCP_EFETIVO = P.pVAL_ICMS_Normal = 0;
  Estado.FormaCalcImpostos.clear();
  Estado.ValICMSInterUFEnv = 0;

  const int cliente = Inteiro(P.PCliente, "cliente");
  const int cfop = Inteiro(P.PCodCFOP, "CFOP");
  // A service order type, when set, replaces the origin in every lookup of the contact's
  // additional data.
  const QString origem = Estado.TipoOS.isEmpty() ? P.Porigem : Estado.TipoOS;
  TAplicacao &apl = Ctx.Contexto();
  const int e = apl.Empresa(), r = apl.Revenda();
  TConsultaUnidade ds(Ctx, QStringLiteral("sdsAux"));

  const Entrega entrega = EntregaDoContato(Ctx, ds, e, r, P.PContato, origem);
  Cliente cli;
  if (!LeCliente(ds, e, r, cliente, P.PContato, origem, cli)) return;
  QString uf = EstadoDestino(cli);
  const double partilha = PartilhaDoAno(cli.partilha, Estado.AnoDevolucao);
  const QString forma = FormaDeCalculo(ds, e, r, uf);
  // The caller's fund base is kept only when the destination is the dealership's own state.
  // Otherwise it is dropped, and the form's base takes its place further down.
  if (uf != apl.UFRevenda()) P.PBCFCP = 0;
  if (!Partilhada(cli, uf, apl.UFRevenda(), forma)) {
    P.PUFCliente = uf;
    return;
  }

  P.PCalcICMSOperInter = true;
  P.PPctParilhaICMSInter = partilha;
  // Comes after the form and the decision to share, which rest on the state from EstadoDestino.
  // The delivery state changes the rates looked up next and the state reported at the end.
  if (entrega.usa) uf = entrega.uf;

  const Aliquotas a = LeAliquotas(ds, e, r, cfop, uf);
  P.PAliqICMSUFDest = a.destino;
  P.PAliqICMSUFEnvol = a.envolvida;
  P.PAliqICMSCombPobre = a.pobreza;
  if (P.PAliqICMSCombPobre > 0) P.pPCT_FCP_DIFERIDO = a.diferimento;

  const double aD = P.PAliqICMSUFDest, aO = P.PAliqICMSUFEnvol, aF = P.PAliqICMSCombPobre;
  const double V = P.PValorLiq + P.PValIPI;
  // IPI is part of the base. A value of 1000 plus 50 of IPI with a percentage of 60 gives 630.00.
  const double B0 = a.pctBase > 0 ? R(a.pctBase / 100 * V) : V;
  // A setting longer than one letter becomes a null character, which matches no form; the shares
  // then end up as 0.
  const QChar letra = forma.size() == 1 ? forma.at(0) : QChar();
  const Forma f =
      CalculaForma(letra, B0, aD, aO, aF,
                   {P.PAliqICMSUFEnvol, P.PAliqICMSUFDest, P.PValICMSPartilUFDest, P.pVAL_ICMS_Normal, Estado});

  // The poverty fund over the caller's base, or the form's when the caller gave none.
  double D = 0, O = 0, X = 0;
  // When the form could not be calculated, the amounts stay 0 and the common end clears the
  // shares.
  if (f.calculou) {
    P.PVBCUFDest = f.base;
    D = f.destino;
    O = f.origem;
    X = f.difal;
    // A base of 1000 at a fund rate of 2 % gives 20.00. Without a fund rate the base is cleared
    // too, so no base is reported for a fund that is not due.
    if (!(P.PBCFCP > 0)) P.PBCFCP = f.baseFCP;
    if (aF > 0) {
      P.PValICMSCombPobreza = R(aF / 100 * P.PBCFCP);
    } else {
      P.PBCFCP = 0;
      P.PValICMSCombPobreza = 0;
    }
  }

  // The common end: the deferred fund, the DIFAL and the two states' shares.
  const bool SouP = forma == u"S" || forma == u"P";
  if (P.pPCT_FCP_DIFERIDO > 0 && P.PValICMSCombPobreza > 0)
    P.pVAL_FCP_DIFERIDO = R(P.PValICMSCombPobreza * P.pPCT_FCP_DIFERIDO / 100);
  // With 20.00 of fund and 50 % deferred, 10.00 is deferred and 10.00 remains effective; without
  // deferral the whole fund is effective.
  P.pVAL_FCP_EFETIVO = P.PValICMSCombPobreza - P.pVAL_FCP_DIFERIDO;
  // The difference owed to the destination: none when its ICMS is below the origin's (a reduced
  // internal rate of 7 against an interstate 12 owed 5 % of the base as if it were the other way).
  if (D > 0 && O > 0 && !SouP) X = std::max(D - O, 0.0);
  // Form M's destination amount contains the fund, which is reported separately and must not be
  // shared as well. In the 800 example with an origin rate of 12 %, 200 - 120 = 80 less a fund of
  // 20 leaves 60, the 6 points between 18 % and 12 % of 1000.
  if (letra == u'M' && P.PValICMSCombPobreza > 0 && X > 0) X -= P.PValICMSCombPobreza;
  // Form P has already set its destination share and leaves X at 0, so passing through here would
  // wipe its results.
  if (letra != u'P') {
    // With no difference to share, the base and the percentage are cleared along with the amounts,
    // while PCalcICMSOperInter stays true.
    if (!(D > 0) || !(X > 0) || !(P.PPctParilhaICMSInter > 0)) {
      P.PVBCUFDest = P.PValICMSPartilUFRem = P.PValICMSPartilUFDest = P.PPctParilhaICMSInter = 0;
    } else {
      // A difference of 80 at 60 % gives 48.00 to the destination and the remaining 32.00 to the
      // origin. Taking the remainder instead of a second percentage keeps the two adding up to the
      // difference.
      P.PValICMSPartilUFDest = R(X * P.PPctParilhaICMSInter / 100);
      // Both are in cents: rounding the remainder only drops the noise of the subtraction.
      P.PValICMSPartilUFRem = P.PValICMSPartilUFDest == X ? 0 : R(std::fabs(X - P.PValICMSPartilUFDest));
    }
  }
  P.PUFCliente = uf;
}

}  // namespace PartilhaICMS
