// The periodic revision schedule of the vehicles the dealership follows: the rows come from the
// maintenance cycle of the vehicle's model, year and sale date, follow its km and the revisions
// done in the workshop, and the vehicle is classified as driven by km ("K") or by time ("T").
// The statements are written for the database kind of the context; all but three steps are
// set-based over the whole scope.

#include <QCoreApplication>
#include <QScopeGuard>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Calculos.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Strings.h"

namespace {

using udmGeral::Abre;

// The statement pieces of one run, for one database kind.
class TPeriodicos {
 public:
  TPeriodicos(QString Banco, const QString &Chassi, const QString &Marca, const QString &Familia,
              const QString &Modelo, const QString &Tabela)
      : banco_(std::move(Banco)), chassi_(Chassi) {
    if (Chassi.isEmpty()) {
      if (!Marca.isEmpty()) selecao_ += QStringLiteral(" and OCM.MARCA = ") + runtime::QuotedStr(Marca);
      if (!Familia.isEmpty()) selecao_ += QStringLiteral(" and OCM.DES_FAMILIA = ") + runtime::QuotedStr(Familia);
      if (!Modelo.isEmpty()) selecao_ += QStringLiteral(" and OCM.MODELO = ") + runtime::QuotedStr(Modelo);
      if (!Tabela.isEmpty()) selecao_ += QStringLiteral(" and OCMA.ID_PERIODICO = ") + ZynUtils::NumeroSQL(Tabela);
    } else {
      selecao_ = QStringLiteral(" and B.CHASSI = ") + runtime::QuotedStr(Chassi);
    }
  }

  bool Oracle() const { return banco_ == u"ORACLE"; }
  bool InterBase() const { return banco_ == u"INTERBASE"; }
  QString Data(TDateTime d) const { return ZynUtils::DataPSql(banco_, d); }

  // The sale date of vehicle alias b as stored (for the cycle match) or as a date to compute from.
  QString Venda(const QString &b = QStringLiteral("B")) const {
    return Coalesce(b + QStringLiteral(".DTA_PRIMEIRA_VENDA"), b + QStringLiteral(".DTA_VENDA"));
  }
  // On InterBase the date is computed from the day of the sale: the whole choice is cast, as
  // Firebird compares no TIMESTAMP with a DATE inside one coalesce.
  QString VendaCalculo(const QString &b = QStringLiteral("B")) const {
    return InterBase() ? QStringLiteral("cast(coalesce(%1.DTA_PRIMEIRA_VENDA, %1.DTA_VENDA) as date)").arg(b)
                       : Venda(b);
  }
  QString DataCalculo(const QString &Coluna) const {
    return InterBase() ? QStringLiteral("cast(%1 as date)").arg(Coluna) : Coluna;
  }
  QString Coalesce(const QString &a, const QString &b) const {
    return (Oracle() ? QStringLiteral("nvl(") : QStringLiteral("coalesce(")) + a + QStringLiteral(", ") + b + u')';
  }
  QString SomaMeses(const QString &Meses, const QString &Data) const {
    if (Oracle()) return QStringLiteral("add_months(%1, %2)").arg(Data, Meses);
    if (InterBase()) return QStringLiteral("cast(dateadd(month, %1, %2) as date)").arg(Meses, Data);
    return QStringLiteral("dateadd(month, %1, %2)").arg(Meses, Data);
  }
  // D0: the months of the item (or row) after the sale date.
  QString D0(const QString &Meses) const { return SomaMeses(Meses, VendaCalculo()); }
  // D1: the months still due after the last revision, else after the sale.
  QString D1() const {
    return SomaMeses(QStringLiteral("PER.QTD_MESES - ") + Coalesce(QStringLiteral("B.QTD_MESES_ULTIMA_REVISAO"), QStringLiteral("0")),
                     Coalesce(DataCalculo(QStringLiteral("B.DTA_ULTIMA_REVISAO")), VendaCalculo()));
  }
  // D2: the sale date plus the days the vehicle takes to run the row's km; null without an average.
  QString D2(bool Truncado) const {
    // Multiplied before dividing: the average is a decimal column, and a quotient cut to its
    // scale first (10000 / 3000 = 3.33) would lose a day once times 30.
    const QString dias = QStringLiteral("PER.KILOMETRAGEM * 30 / B.KM_MEDIA");
    QString data;
    if (Oracle())
      data = QStringLiteral("to_date(%1 + %2, 'dd-mm-yy')").arg(VendaCalculo(), dias);
    else if (InterBase())
      data = QStringLiteral("cast(cast(%1 as timestamp) + %2 as date)").arg(VendaCalculo(), dias);
    else
      data = QStringLiteral("cast(%1 + %2 as DATETIME)")
                 .arg(VendaCalculo(), Truncado ? QStringLiteral("round(%1, 0, 1)").arg(dias) : dias);
    // Nested so that no database divides by a zero average.
    return QStringLiteral("case when B.KM_MEDIA > 0 then case when %1 < 10000 then %2 end end").arg(dias, data);
  }
  // A value of the row's vehicle, inside a statement over OFI_FICHA_PERIODICOS PER.
  static QString DoVeiculo(const QString &Expressao) {
    return QStringLiteral("(select %1 from OFI_FICHA_SEGUIMENTO B where B.CHASSI = PER.CHASSI)").arg(Expressao);
  }

  // C1 over vehicle B: model, family, cycle and year range; with the items of the matched table
  // and the vehicle's maintenance group.
  QString Ciclo(bool Itens) const {
    QString r = QStringLiteral(
        " from OFI_FICHA_SEGUIMENTO B"
        " join VEI_MODELO MO on B.EMPRESA = MO.EMPRESA and B.MODELO = MO.MODELO"
        " join VEI_FAMILIA FAM on MO.EMPRESA = FAM.EMPRESA and MO.FAMILIA = FAM.FAMILIA"
        " join OFI_CICLO_MODELO OCM on OCM.MARCA = FAM.MARCA and OCM.MODELO = MO.MODELO"
        " join OFI_CICLO_MODELO_ANO OCMA on OCMA.ID_CICLO_MODELO = OCM.ID");
    if (Itens)
      r += QStringLiteral(" join OFI_CICLO_TAB_PERIODICOS_ITENS ITENS on ITENS.ID_CICLO_TAB_PERIODICO = "
                          "OCMA.ID_PERIODICO and ITENS.GRUPO_MANUTENCAO = ") +
           Coalesce(QStringLiteral("B.GRUPO_MANUTENCAO"), QStringLiteral("2"));
    return r + QStringLiteral(" where ") + CondicaoCiclo(Venda());
  }
  QString CondicaoCiclo(const QString &DataVenda) const {
    // The sale's day against the range's dates: a sale at 14:00 of the last day is inside it.
    return QStringLiteral("B.ANO_MODELO between OCMA.ANO_INI and OCMA.ANO_FIM and cast(%1 as date) between %2 and %3 and "
                          "%1 is not null")
        .arg(DataVenda, Coalesce(QStringLiteral("OCMA.DTA_VENDA_INI"), Data(runtime::EncodeDate(1900, 1, 1))),
             Coalesce(QStringLiteral("OCMA.DTA_VENDA_FIM"), Data(runtime::EncodeDate(2999, 12, 31))));
  }
  // The selection applied directly to B, OCM and OCMA.
  const QString &Selecao() const { return selecao_; }

  // C2 for schedule rows PER.
  QString EscopoPeriodicos() const {
    if (!chassi_.isEmpty()) return QStringLiteral("PER.CHASSI = ") + runtime::QuotedStr(chassi_);
    return QStringLiteral("PER.CHASSI in (select B.CHASSI") + Ciclo(false) + selecao_ + u')';
  }
  // C2 for vehicle rows B: an exists over the vehicle's own model, where a last revision counts
  // as a date too.
  QString EscopoVeiculos() const {
    if (!chassi_.isEmpty()) return QStringLiteral("B.CHASSI = ") + runtime::QuotedStr(chassi_);
    const QString data = Coalesce(QStringLiteral("B.DTA_ULTIMA_REVISAO"), Venda());
    return QStringLiteral(
               "exists (select 1 from VEI_MODELO MO"
               " join VEI_FAMILIA FAM on MO.EMPRESA = FAM.EMPRESA and MO.FAMILIA = FAM.FAMILIA"
               " join OFI_CICLO_MODELO OCM on OCM.MARCA = FAM.MARCA and OCM.MODELO = MO.MODELO"
               " join OFI_CICLO_MODELO_ANO OCMA on OCMA.ID_CICLO_MODELO = OCM.ID"
               " where B.EMPRESA = MO.EMPRESA and B.MODELO = MO.MODELO and ") +
           CondicaoCiclo(Venda()).replace(QStringLiteral(" and ") + Venda() + QStringLiteral(" is not null"),
                                          QStringLiteral(" and ") + data + QStringLiteral(" is not null")) +
           selecao_ + u')';
  }

 private:
  QString banco_;
  QString chassi_;
  QString selecao_;
};

const char kUsoVeiculo[] =
    "PER.TIPO_REVISAO in (select ORS.TIPO_REVISAO_SERVICO from OFI_REVISAO_SERVICO ORS where "
    "ORS.CONSIDERA_CLASSIFICAO_VEICULO = '%1')";

QString Uso(const char *SN) { return QString::fromLatin1(kUsoVeiculo).arg(QString::fromLatin1(SN)); }

// One run of the schedule: the module (its row-by-row statement runner), the work dataset, the
// statement pieces and the callback. The steps run in the order of CalculaPeriodicos.
struct TCalculoPeriodicos {
  TdmFuncoesGeraisServer &S;
  TSQLDataSet &ds;
  const TPeriodicos &p;
  TDBXCallback *cbPfMensagem;
  const QString escopo = p.EscopoPeriodicos();

  void executa(const QString &sql) { udmGeral::Executa(ds, sql); }

  // Steps 7 and 11: the rows read (chassis, kind, km) get that km one by one; a failure is told
  // (naming the km, or after a restart the kind) and the loop goes on.
  void atualizaKm(data::ClientDataSet &r, bool Reinicio) {
    QList<std::tuple<QString, int, int>> linhas;
    for (r.First(); !r.Eof(); r.Next())
      linhas.append({r.Fields(0).AsString(), r.Fields(1).AsInteger(), r.Fields(2).AsInteger()});
    ds.Close();
    for (const auto &[chassi, tipo, km] : linhas)
      if (!S.ExecutaDML(*S.Conexao(), QStringLiteral("update OFI_FICHA_PERIODICOS set KILOMETRAGEM = %1 where CHASSI = %2 "
                                                 "and TIPO_REVISAO = %3")
                                      .arg(km)
                                      .arg(runtime::QuotedStr(chassi))
                                      .arg(tipo)))
        UEnviaCallback::Erro(cbPfMensagem,
                             Reinicio ? QStringLiteral("Erro na atualização de quilometragem.\r- CHASSI: ") + chassi +
                                            QStringLiteral("\r- TIPO REVISAO: ") + QString::number(tipo)
                                      : QStringLiteral("Erro na atualização de tipo de revisão.\r- CHASSI: ") + chassi +
                                            QStringLiteral("\r- KM: ") + QString::number(km));
  }

  // 3 to 5: pending rows no contact holds, kinds that left the cycle and, when asked, the realized
  // rows of this operation.
  void ApagaLinhas(bool pRecalcularRealizados) {
    // 3. Pending rows written here that no contact holds are built again.
    executa(QStringLiteral("delete from OFI_FICHA_PERIODICOS PER where PER.STATUS = 'P' and PER.CONTATO is null and "
                           "PER.TIPO_LCTO = 'A' and ") +
            escopo);
    // 4. Rows of revision kinds that left the vehicle's cycle. A revision entered by hand as done
    // stays: it is the vehicle's history, which no cycle gives back, and every other step keeps it
    // as the user wrote it.
    executa(QStringLiteral("delete from OFI_FICHA_PERIODICOS PER where ") + escopo +
            QStringLiteral(" and not (coalesce(PER.TIPO_LCTO, '') = 'M' and coalesce(PER.STATUS, '') = 'R')") +
            QStringLiteral(" and not exists (select 1") + p.Ciclo(true) +
            QStringLiteral(" and B.CHASSI = PER.CHASSI and ITENS.TIPO_REVISAO_SERVICO = PER.TIPO_REVISAO)"));
    // 5. Realized rows of this operation, and the vehicle's last revision, recalculated.
    if (pRecalcularRealizados) {
      executa(QStringLiteral("delete from OFI_FICHA_PERIODICOS PER where PER.STATUS = 'R' and PER.TIPO_LCTO = 'A' and ") +
              escopo);
      executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO B set DTA_ULTIMA_REVISAO = null, DIF_KM_REVISAO = null, "
                             "QTD_MESES_ULTIMA_REVISAO = null where ") +
              p.EscopoVeiculos());
    }
  }

  // 6. The items that have no row yet.
  void InsereItens() {
    try {
      executa(QStringLiteral("insert into OFI_FICHA_PERIODICOS (CHASSI, KILOMETRAGEM, QTD_MESES, STATUS, TIPO_REVISAO, "
                             "DTA_PREVISTA, TIPO_LCTO) select B.CHASSI, ITENS.KM, ITENS.QTD_MESES, 'P', "
                             "ITENS.TIPO_REVISAO_SERVICO, ") +
              p.D0(QStringLiteral("ITENS.QTD_MESES")) + QStringLiteral(", 'A'") + p.Ciclo(true) + p.Selecao() +
              QStringLiteral(" and not exists (select 1 from OFI_FICHA_PERIODICOS PER where PER.CHASSI = B.CHASSI and "
                             "PER.TIPO_REVISAO = ITENS.TIPO_REVISAO_SERVICO)"));
    } catch (const std::exception &e) {
      UEnviaCallback::Erro(cbPfMensagem,
                           QStringLiteral("Erro ao gravar o Serviço Periódico\r\nErro ocorrido: \r\n") + data::ErrorText(e));
    }
  }

  // 7. The km of pending rows follows the item; an item without km has none to give (a 0 there
  // would date the row at the sale by km).
  void AtualizaKmPendentes() {
    data::ClientDataSet &r = Abre(ds, QStringLiteral("select B.CHASSI, ITENS.TIPO_REVISAO_SERVICO, ITENS.KM") +
                                          p.Ciclo(true) + p.Selecao() +
                                          QStringLiteral(" and exists (select 1 from OFI_FICHA_PERIODICOS PER where "
                                                         "PER.CHASSI = B.CHASSI and PER.TIPO_REVISAO = "
                                                         "ITENS.TIPO_REVISAO_SERVICO and PER.STATUS = 'P' and "
                                                         "(PER.KILOMETRAGEM <> ITENS.KM or (PER.KILOMETRAGEM is null "
                                                         "and ITENS.KM is not null)))"));
    atualizaKm(r, false);
  }

  // 8. Revisions done in the workshop.
  void MarcaRevisoesFeitas() {
    data::ClientDataSet &r = Abre(
        ds, QStringLiteral("select CC.EMPRESA, CC.REVENDA, CC.CONTATO, B.CHASSI, ITENS.TIPO_REVISAO_SERVICO, ITENS.KM, "
                           "ITENS.QTD_MESES, TAB.REVISAO_RESETA_DATA, OS.DTA_EMISSAO, OS.KILOMETRAGEM") +
                p.Ciclo(true).replace(QStringLiteral(" where "),
                                      QStringLiteral(" join OFI_CICLO_TAB_PERIODICOS TAB on TAB.ID = "
                                                     "ITENS.ID_CICLO_TAB_PERIODICO"
                                                     " join CAC_CONTATO CC on CC.CHASSI = B.CHASSI and "
                                                     "CC.TIPO_REVISAO_SERVICO = ITENS.TIPO_REVISAO_SERVICO"
                                                     " join OFI_ORDEM_SERVICO OS on OS.EMPRESA = CC.EMPRESA and "
                                                     "OS.REVENDA = CC.REVENDA and OS.CONTATO = CC.CONTATO where ")) +
                p.Selecao() +
                // The order that did the revision is the one whose service line has its labour: a
                // contact may hold several orders, and another one's date and km are not the revision's.
                QStringLiteral(" and exists (select 1 from OFI_SERVICO_OS OFO join OFI_SERVICO S on S.EMPRESA = "
                               "OFO.EMPRESA and S.SERVICO = OFO.SERVICO where OFO.EMPRESA = CC.EMPRESA and "
                               "OFO.REVENDA = CC.REVENDA and OFO.CONTATO = CC.CONTATO and OFO.NRO_OS = OS.NRO_OS and "
                               "OFO.SITUACAO = 'N' and S.MAODEOBRA = ITENS.MAODEOBRA)"
                               " and not exists (select 1 from OFI_FICHA_PERIODICOS PER where PER.CHASSI = B.CHASSI "
                               "and PER.TIPO_REVISAO = ITENS.TIPO_REVISAO_SERVICO and PER.TIPO_LCTO = 'A' and "
                               "PER.STATUS = 'R')"));
    // An order without km (or an item without km) gives the row no km and the vehicle no km
    // difference: a 0 there would move the later items by minus the item's km.
    struct TFeita {
      int empresa, revenda, contato;
      QString chassi;
      int tipo, meses;
      bool reseta;
      TDateTime data;
      QString km, diferenca;  // SQL literals, "null" when unknown
    };
    const auto numero = [](const data::Field &f) {
      return f.IsNull() ? QStringLiteral("null") : QString::number(f.AsInteger());
    };
    QList<TFeita> feitas;
    for (r.First(); !r.Eof(); r.Next())
      feitas.append({r.Fields(0).AsInteger(), r.Fields(1).AsInteger(), r.Fields(2).AsInteger(), r.Fields(3).AsString(),
                     r.Fields(4).AsInteger(), r.Fields(6).AsInteger(), r.Fields(7).AsString() == u"S",
                     r.Fields(8).AsDateTime(), numero(r.Fields(9)),
                     r.Fields(9).IsNull() || r.Fields(5).IsNull()
                         ? QStringLiteral("null")
                         : QString::number(r.Fields(9).AsInteger() - r.Fields(5).AsInteger())});
    ds.Close();
    for (const TFeita &f : feitas) {
      const QString data = p.Data(runtime::DateOf(f.data));
      QString sql = QStringLiteral("update OFI_FICHA_PERIODICOS set STATUS = 'R', EMPRESA_CONTATO = %1, "
                                   "REVENDA_CONTATO = %2, CONTATO = %3, DTA_REALIZACAO = %4, TIPO_LCTO = 'A'")
                        .arg(f.empresa)
                        .arg(f.revenda)
                        .arg(f.contato)
                        .arg(data);
      if (f.reseta) sql += QStringLiteral(", DTA_PREVISTA = %1, KILOMETRAGEM = %2").arg(data).arg(f.km);
      sql += QStringLiteral(" where CHASSI = %1 and TIPO_REVISAO = %2").arg(runtime::QuotedStr(f.chassi)).arg(f.tipo);
      if (!S.ExecutaDML(*S.Conexao(), sql))
        UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("Erro na atualização de contato.\r- CHASSI: ") + f.chassi +
                                               QStringLiteral("\r- TIPO REVISAO: ") + QString::number(f.tipo));
      if (f.reseta &&
          !S.ExecutaDML(*S.Conexao(),
                      QStringLiteral("update OFI_FICHA_SEGUIMENTO set DIF_KM_REVISAO = %1, DTA_ULTIMA_REVISAO = %2, "
                                     "QTD_MESES_ULTIMA_REVISAO = %3 where CHASSI = %4 and (QTD_MESES_ULTIMA_REVISAO "
                                     "is null or QTD_MESES_ULTIMA_REVISAO < %3)")
                          .arg(f.diferenca)
                          .arg(data)
                          .arg(f.meses)
                          .arg(runtime::QuotedStr(f.chassi))))
        UEnviaCallback::Erro(cbPfMensagem,
                             QStringLiteral("Erro na atualização da km da última revisão: \r- CHASSI: ") + f.chassi);
    }
  }

  // 9 and 10: the dates by time, of use-dependent kinds and of time-only kinds.
  void DatasPorTempo() {
    // 9. Use-dependent kinds by time.
    const QString d1 = TPeriodicos::DoVeiculo(p.D1());
    executa(QStringLiteral("update OFI_FICHA_PERIODICOS PER set DTA_PREVISTA = ") + d1 +
            QStringLiteral(" where PER.STATUS = 'P' and ") + escopo + QStringLiteral(" and ") + Uso("S") +
            QStringLiteral(" and (PER.DTA_PREVISTA is null or (PER.DTA_PREVISTA <> ") + d1 +
            QStringLiteral(" and PER.QTD_MESES > ") +
            TPeriodicos::DoVeiculo(p.Coalesce(QStringLiteral("B.QTD_MESES_ULTIMA_REVISAO"), QStringLiteral("0"))) +
            QStringLiteral("))"));
    // 10. Time-only kinds.
    const QString d0 = TPeriodicos::DoVeiculo(p.D0(QStringLiteral("PER.QTD_MESES")));
    executa(QStringLiteral("update OFI_FICHA_PERIODICOS PER set DTA_PREVISTA = ") + d0 +
            QStringLiteral(" where PER.STATUS = 'P' and ") + escopo + QStringLiteral(" and ") + Uso("N") +
            QStringLiteral(" and (PER.DTA_PREVISTA is null or PER.DTA_PREVISTA <> ") + d0 + u')');
  }

  // 11. After a restarted count the later use-dependent items move by the km difference.
  void AtualizaKmReinicio() {
    data::ClientDataSet &r = Abre(
        ds, QStringLiteral("select B.CHASSI, PER.TIPO_REVISAO, ITENS.KM + B.DIF_KM_REVISAO") +
                p.Ciclo(true).replace(QStringLiteral(" where "),
                                      QStringLiteral(" join OFI_CICLO_TAB_PERIODICOS TAB on TAB.ID = OCMA.ID_PERIODICO"
                                                     " join OFI_FICHA_PERIODICOS PER on PER.CHASSI = B.CHASSI and "
                                                     "PER.TIPO_REVISAO = ITENS.TIPO_REVISAO_SERVICO where ")) +
                p.Selecao() + QStringLiteral(" and TAB.REVISAO_RESETA_DATA = 'S' and B.DIF_KM_REVISAO is not null and "
                                             "PER.STATUS = 'P' and ") +
                Uso("S") + QStringLiteral(" and PER.QTD_MESES > ") +
                p.Coalesce(QStringLiteral("B.QTD_MESES_ULTIMA_REVISAO"), QStringLiteral("0")) +
                QStringLiteral(" and ITENS.KM + B.DIF_KM_REVISAO > 0 and (PER.KILOMETRAGEM is null or "
                               "PER.KILOMETRAGEM <> ITENS.KM + B.DIF_KM_REVISAO)"));
    atualizaKm(r, true);
  }

  // 12 and 13: the dates by km.
  void DatasPorKm() {
    // 12. The km brings the date forward, except on realized rows entered by hand.
    const QString d2t = TPeriodicos::DoVeiculo(p.D2(true));
    executa(QStringLiteral("update OFI_FICHA_PERIODICOS PER set DTA_PREVISTA = ") + d2t + QStringLiteral(" where ") +
            escopo + QStringLiteral(" and ") + Uso("S") +
            QStringLiteral(" and not (PER.TIPO_LCTO = 'M' and PER.STATUS = 'R') and ") + d2t +
            QStringLiteral(" is not null and ") + p.Coalesce(d2t, p.Data(runtime::EncodeDate(2099, 1, 1))) +
            QStringLiteral(" <= PER.DTA_PREVISTA and ") + d2t + QStringLiteral(" <> PER.DTA_PREVISTA"));
    // 13. Km-only items.
    const QString d2 = TPeriodicos::DoVeiculo(p.D2(false));
    executa(QStringLiteral("update OFI_FICHA_PERIODICOS PER set DTA_PREVISTA = ") + d2 +
            QStringLiteral(" where PER.STATUS = 'P' and ") + escopo +
            QStringLiteral(" and PER.QTD_MESES is null and (PER.DTA_PREVISTA is null or PER.DTA_PREVISTA <> ") + d2 +
            u')');
  }

  // 14. Classification: "K" where a pending use-dependent row falls due before its time-based
  // date, then "T" where one falls on or after it (so a vehicle with both ends "T").
  void ClassificaVeiculos() {
    for (const auto &[tipo, comparacao] : {std::pair{"K", "<"}, std::pair{"T", ">="}})
      executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO B set TIPO_PERIODICO = '%1' where ").arg(QLatin1String(tipo)) +
              p.EscopoVeiculos() + QStringLiteral(" and ") +
              p.Coalesce(QStringLiteral("B.TIPO_PERIODICO"), QStringLiteral("' '")) +
              QStringLiteral(" <> '%1' and exists (select 1 from OFI_FICHA_PERIODICOS PER where PER.CHASSI = B.CHASSI "
                             "and PER.STATUS = 'P' and ")
                  .arg(QLatin1String(tipo)) +
              Uso("S") + QStringLiteral(" and PER.DTA_PREVISTA %1 ").arg(QLatin1String(comparacao)) + p.D1() + u')');
  }
};

}  // namespace

void TdmFuncoesGeraisServer::CalculaPeriodicos(data::Connection &, const QString &pChassi, int pKM_Atual,
                                               TDBXCallback *cbPfMensagem, bool, const QString &pMarca,
                                               const QString &pFamilia, const QString &pModelo,
                                               const QString &pCodigoTabelaPeriodico, bool pRecalcularRealizados,
                                               bool) {
  TAplicacao &apl = ContextoAplicacao();
  TSQLDataSet &ds = sdsAux2;
  ds.SQLConnection = Conexao();
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  const TPeriodicos p(apl.BancoDados(), pChassi, pMarca, pFamilia, pModelo, pCodigoTabelaPeriodico);
  TCalculoPeriodicos R{*this, ds, p, cbPfMensagem};

  // 1. The delivery-date switch.
  QCoreApplication::processEvents();
  const bool usaEntrega = UTabelaParametro::Ligado(ds, QStringLiteral("OFI_PARAMETRO"),
                                                   QStringLiteral("USAR_DTAENTREGA_CICLODEVIDA"), apl.Empresa(),
                                                   apl.Revenda());

  // 2. A new km reading.
  if (pKM_Atual > 0) {
    int kmGravado = 0;
    TDateTime venda = 0;
    {
      data::ClientDataSet &v = Abre(ds,
                                    QStringLiteral("select KM_ATUAL, DTA_ENTREGA, DTA_PRIMEIRA_VENDA, DTA_VENDA from "
                                                   "OFI_FICHA_SEGUIMENTO where CHASSI = :CH"),
                                    {{"CH", pChassi}});
      if (!v.IsEmpty()) {
        v.First();
        kmGravado = v.FieldByName(QStringLiteral("KM_ATUAL")).AsInteger();
        for (const char *c : {"DTA_ENTREGA", "DTA_PRIMEIRA_VENDA", "DTA_VENDA"}) {
          if (c[4] == 'E' && !usaEntrega) continue;
          const data::Field &f = v.FieldByName(QString::fromLatin1(c));
          if (!f.IsNull()) {
            venda = f.AsDateTime();
            if (c[4] == 'V' && p.InterBase()) venda = runtime::DateOf(venda);
            break;
          }
        }
      }
      ds.Close();
    }
    if (pKM_Atual != kmGravado) {
      const TDateTime agora = udmGeral::dmGeralServer
                                  ? runtime::StrToDateTime(udmGeral::dmGeralServer->DataHoraBD(true, true))
                                  : apl.DataHora(true, true);
      R.executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO set KM_MEDIA = %1, KM_ATUAL = %2, DTA_ATUALIZACAO_KM = %3 "
                             "where CHASSI = %4")
                  .arg(CalculaKmMedia(pKM_Atual, venda))
                  .arg(pKM_Atual)
                  .arg(ZynUtils::DataHoraPSql(apl.BancoDados(), agora), runtime::QuotedStr(pChassi)));
    }
  }

  R.ApagaLinhas(pRecalcularRealizados);
  R.InsereItens();
  R.AtualizaKmPendentes();
  R.MarcaRevisoesFeitas();
  R.DatasPorTempo();
  R.AtualizaKmReinicio();
  R.DatasPorKm();
  R.ClassificaVeiculos();
  // 15.
  if (pChassi.isEmpty()) UEnviaCallback::Informacao(cbPfMensagem, QStringLiteral("Atualização Efetuada com Sucesso."));
}

void TdmFuncoesGeraisServer::AtualizaTipoRevisaoContatos(data::Connection &Conexao,
                                                         const QString &pCodigoTabelaPeriodico,
                                                         TDBXCallback *cbPfMensagem) {
  TAplicacao &apl = ContextoAplicacao();
  TSQLDataSet &ds = sdsAux2;
  ds.SQLConnection = &Conexao;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  const TPeriodicos p(apl.BancoDados(), {}, {}, {}, {}, {});
  const QString tabela = ZynUtils::NumeroSQL(pCodigoTabelaPeriodico);
  QCoreApplication::processEvents();
  data::ClientDataSet &r = Abre(
      ds, QStringLiteral("select CC.EMPRESA, CC.REVENDA, CC.CONTATO, ITENS.TIPO_REVISAO_SERVICO, ITENS.KM, B.CHASSI") +
              p.Ciclo(true).replace(QStringLiteral(" where "),
                                    QStringLiteral(" join CAC_CONTATO CC on CC.CHASSI = B.CHASSI"
                                                   " join OFI_SERVICO_OS OFO on OFO.EMPRESA = CC.EMPRESA and "
                                                   "OFO.REVENDA = CC.REVENDA and OFO.CONTATO = CC.CONTATO"
                                                   " join OFI_SERVICO S on S.EMPRESA = OFO.EMPRESA and S.SERVICO = "
                                                   "OFO.SERVICO and S.MAODEOBRA = ITENS.MAODEOBRA where ")) +
              QStringLiteral(" and exists (select 1 from OFI_CICLO_MODELO_ANO A2 join OFI_CICLO_MODELO M2 on M2.ID = "
                             "A2.ID_CICLO_MODELO where M2.MARCA = FAM.MARCA and M2.MODELO = MO.MODELO and "
                             "A2.ID_PERIODICO = ") +
              tabela + QStringLiteral(" and B.ANO_MODELO between A2.ANO_INI and A2.ANO_FIM and cast(") + p.Venda() +
              QStringLiteral(" as date) between ") +
              p.Coalesce(QStringLiteral("A2.DTA_VENDA_INI"), p.Data(runtime::EncodeDate(1900, 1, 1))) +
              QStringLiteral(" and ") +
              p.Coalesce(QStringLiteral("A2.DTA_VENDA_FIM"), p.Data(runtime::EncodeDate(2999, 12, 31))) + u')');
  struct TLinha {
    int empresa, revenda, contato, tipo, km;
    QString chassi;
  };
  QList<TLinha> linhas;
  for (r.First(); !r.Eof(); r.Next())
    linhas.append({r.Fields(0).AsInteger(), r.Fields(1).AsInteger(), r.Fields(2).AsInteger(), r.Fields(3).AsInteger(),
                   r.Fields(4).AsInteger(), r.Fields(5).AsString()});
  ds.Close();
  for (const TLinha &l : linhas) {
    // The two updates stand apart: a contact that refuses its kind does not keep the schedule row
    // of that kind from being linked to it, and each refusal is reported.
    const QString comandos[] = {
        QStringLiteral("update CAC_CONTATO set TIPO_REVISAO_SERVICO = %1 where EMPRESA = %2 and REVENDA = %3 and "
                       "CONTATO = %4")
            .arg(l.tipo)
            .arg(l.empresa)
            .arg(l.revenda)
            .arg(l.contato),
        QStringLiteral("update OFI_FICHA_PERIODICOS set EMPRESA_CONTATO = %1, REVENDA_CONTATO = %2, CONTATO = %3 "
                       "where CHASSI = %4 and TIPO_REVISAO = %5")
            .arg(l.empresa)
            .arg(l.revenda)
            .arg(l.contato)
            .arg(runtime::QuotedStr(l.chassi))
            .arg(l.tipo),
    };
    for (const QString &comando : comandos)
      if (!ExecutaDML(Conexao, comando))
        UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("Erro na atualização de contato.\r- CHASSI: ") + l.chassi +
                                               QStringLiteral("\r- KM: ") + QString::number(l.km));
  }
}

