// Parameter lookups and small rules of the general functions module: how often the scheduled
// integrations run, the leasing form models, a user's group, the Autopart and Simova switches,
// the register of Ford sales contacts, the reopening of a cancelled invoice's work order, the
// periodicity rule, the dealership's time zone and the classification forwards.

#include <QDateTime>
#include <QScopeGuard>
#include <QTimeZone>
#include <memory>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/functions/udmIntegracaoQuorDMSFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"

namespace {

using udmGeral::Abre;
using udmGeral::Contexto;
using UConsultaValor::PrimeiroValor;
using UConsultaValor::TParam;

// One integer column of a parameter table, always of the context's company and dealership.
int ParametroInteiro(TSQLDataSet &ds, const QString &Tabela, const QString &Coluna) {
  TAplicacao &apl = Contexto();
  return UTabelaParametro::Le(ds, Tabela, Coluna, apl.Empresa(), apl.Revenda()).Inteiro();
}

// Gives the form model only when every invoice header of the contact for that transaction shares
// one modality and it is "O". The distinct select collapses equal headers into one row: three
// invoices with "O" give one row and go on, while "O" plus another value gives two rows and
// returns 0.
int FormularioLocacao(TSQLDataSet &ds, const QString &PTransacao, int PContato, const QString &Coluna) {
  try {
    TAplicacao &apl = Contexto();
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    data::ClientDataSet &d = Abre(ds,
                                  QStringLiteral("select distinct MODALIDADE from FAT_MOVIMENTO_CAPA where EMPRESA = :E "
                                                 "and REVENDA = :R and TIPO_TRANSACAO = :T and CONTATO = :C"),
                                  {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"T", PTransacao}, {"C", PContato}});
    if (d.RecordCount() != 1) return 0;
    d.First();
    if (d.Fields(0).AsString() != u"O") return 0;
    // The parameter lookup runs on the same dataset, so the modality query is closed first. The
    // guard closes it again on the way out, which also covers the early returns and an exception.
    ds.Close();
    return ParametroInteiro(ds, QStringLiteral("LOC_PARAMETRO"), Coluna);
  } catch (const std::exception &) {
    // A failed read gives the same 0 as a contact without a leasing form, so the caller cannot
    // tell the two apart.
    return 0;
  }
}

// Keeps an absent value absent: AsInteger alone would turn a null into 0, and the insert below
// would then store a link to record 0 instead of NULL.
QVariant NuloSeVazio(const data::Field &f) { return f.IsNull() ? QVariant() : QVariant(f.AsInteger()); }

}  // namespace

// --- server ---------------------------------------------------------------------------------

int TdmFuncoesGeraisServer::BuscaFrequenciaFordFacil(int, int) {
  // The two arguments are unnamed and unused here and in the other frequency lookups: the company
  // and dealership come from the context, whatever the caller passes.
  return ParametroInteiro(sdsAux, QStringLiteral("FOR_PARAMETRO"), QStringLiteral("FREQUENCIA_LEADS"));
}

int TdmFuncoesGeraisServer::BuscaFrequenciaFordSEIS(int, int) {
  return ParametroInteiro(sdsAux, QStringLiteral("FOR_PARAMETRO"), QStringLiteral("FREQUENCIA_SEIS"));
}

int TdmFuncoesGeraisServer::BuscaFrequenciaAgendaFord(int, int) {
  // The brand picks the table and the column name stays the same, so both tables must carry
  // FREQUENCIA_AGENDA.
  const QString tabela = ContextoAplicacao().Marca() == u"TROL" ? QStringLiteral("TRO_PARAMETRO") : QStringLiteral("FOR_PARAMETRO");
  return ParametroInteiro(sdsAux, tabela, QStringLiteral("FREQUENCIA_AGENDA"));
}

int TdmFuncoesGeraisServer::BuscaFrequenciaAgendaRemessa(int, int) {
  return ParametroInteiro(sdsAux, QStringLiteral("FIN_PARAMETRO"), QStringLiteral("FREQUENCIA_AGENDA"));
}

int TdmFuncoesGeraisServer::BuscaFrequenciaPartnet(int iPfTipo, int, int) {
  // Type 0 reads FREQUENCIA_IMP; any other value, negative ones included, reads FREQUENCIA_ENV.
  return ParametroInteiro(sdsAux, QStringLiteral("CUM_PARAMETRO"),
                          iPfTipo == 0 ? QStringLiteral("FREQUENCIA_IMP") : QStringLiteral("FREQUENCIA_ENV"));
}

int TdmFuncoesGeraisServer::BuscaFormularioNotaLocacao(const QString &PTransacao, int PContato) {
  return FormularioLocacao(sdsAux, PTransacao, PContato, QStringLiteral("MODELO_NFLOCACAO"));
}

int TdmFuncoesGeraisServer::BuscaFormularioBloquetoLocacao(const QString &PTransacao, int PContato) {
  return FormularioLocacao(sdsAux, PTransacao, PContato, QStringLiteral("MODELO_BLOQUETO"));
}

int TdmFuncoesGeraisServer::BuscaGrupo(int PUsuario) {
  const QVariant v =
      PrimeiroValor(sdsBuscaGrupo, QStringLiteral("select GRUPO from GER_USUARIO where USUARIO = :U"), {{"U", PUsuario}});
  // Both an invalid value and a null group become 0, so 0 stands for "no group" and not for a
  // group of that number.
  return v.isValid() && !v.isNull() ? v.toInt() : 0;
}

// Each -1 is replaced on its own: company -1 with dealership 3 checks dealership 3 of the
// context's company. A failed read is swallowed and ends like a switch that is off, with the
// warning (if asked for) and false.
bool TdmFuncoesGeraisServer::AutopartLiberado(TDBXCallback *cbPfMensagem, int PEmpresa, int PRevenda,
                                              bool ExibirMensagem) {
  try {
    TAplicacao &apl = ContextoAplicacao();
    if (UTabelaParametro::Ligado(sdsAux, QStringLiteral("VWB_PARAMETRO"), QStringLiteral("AUTOPART"),
                    PEmpresa == -1 ? apl.Empresa() : PEmpresa, PRevenda == -1 ? apl.Revenda() : PRevenda))
      return true;
  } catch (const std::exception &) {
  }
  if (ExibirMensagem) UEnviaCallback::Aviso(cbPfMensagem, QStringLiteral("Autopart não liberado para uso nesta revenda."));
  return false;
}

// Takes the company and dealership as given, with no -1 shortcut as in AutopartLiberado. A failed
// read counts as switched off, and no message is sent.
bool TdmFuncoesGeraisServer::UsaIntegracaoSimova(int iPfEmpresa, int iPfRevenda) {
  try {
    return UTabelaParametro::Ligado(sdsAux, QStringLiteral("SIM_PARAMETRO"), QStringLiteral("USA_INTEGRACAO"), iPfEmpresa,
                       iPfRevenda);
  } catch (const std::exception &) {
    return false;
  }
}

// Reads the recent contacts of the departments identified as 'V', gives each row a type from its
// proposal, interest or origin, and adds to FOR_FORD_FACIL those whose contact and PROVIDENCIA are
// not there yet. Running it again over the same days adds no second row for a pair already
// registered.
void TdmFuncoesGeraisServer::PesquisaContatosFordFacil() {
  TAplicacao &apl = ContextoAplicacao();
  // The window opens one day before the processing date: on the 10th it starts at the 9th.
  // Successive runs therefore overlap, and the existence check in the loop is what keeps the
  // overlap from registering a contact twice.
  const QString desde = ZynUtils::DataPSql(apl.BancoDados(), apl.DataProcessamento() - 1);
  TSQLDataSet &ds = sdsAuxiliar;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  // A proposal decides the type before an interest does. When its SITUACAO is in none of the
  // lists, the inner case yields null and the outer one does not fall through to 'FL', so the row
  // ends without a type. The left joins multiply rows: two interests and two proposals give four
  // rows per PROVIDENCIA, of which the first usable one in the order by is registered.
  data::ClientDataSet &d = Abre(
      ds,
      QStringLiteral(
          "select case when VP.PROPOSTA is not null then "
          "              case when VP.SITUACAO in ('2', '5') then 'AP' "
          "                   when VP.SITUACAO in ('7', '9') then 'NF' "
          "                   when VP.SITUACAO = '8' then 'CA' end "
          "            when CI.INTERESSE is not null then 'FL' "
          "            when CC.DES_CONTATO = 'RECEBIMENTO VEICULO' then 'RB' "
          "            when NVL(CC.ORIGEM, ' ') <> 'E' then 'FL' end TIPO, "
          "       CC.EMPRESA, CC.REVENDA, CC.CONTATO, CC.CONTATO_FORD, CI.INTERESSE, VP.PROPOSTA, VP.VEICULO, "
          "       VP.PEDIDO_FORD, CP.PROVIDENCIA "
          "  from CAC_CONTATO CC "
          "  join GER_DEPARTAMENTO GD on GD.EMPRESA = CC.EMPRESA and GD.REVENDA = CC.REVENDA "
          "                          and GD.DEPARTAMENTO = CC.DEPARTAMENTO and GD.IDENTIFICACAO = 'V' "
          "  left join CAC_INTERESSE CI on CI.EMPRESA = CC.EMPRESA and CI.REVENDA = CC.REVENDA and CI.CONTATO = CC.CONTATO "
          "  left join VEI_PROPOSTA VP on VP.EMPRESA = CC.EMPRESA and VP.REVENDA = CC.REVENDA and VP.CONTATO = CC.CONTATO "
          "  left join CAC_PROVIDENCIA CP on CP.EMPRESA = CC.EMPRESA and CP.REVENDA = CC.REVENDA "
          "                              and CP.CONTATO = CC.CONTATO "
          " where CC.EMPRESA = :E and CC.REVENDA = :R "
          "   and (CC.DTA_CONTATO >= %1 or CP.DTA_PROVIDENCIA >= %1) "
          " order by CC.CONTATO, CP.PROVIDENCIA, CI.INTERESSE, VP.PROPOSTA")
          .arg(desde),
      {{"E", apl.Empresa()}, {"R", apl.Revenda()}});
  for (d.First(); !d.Eof(); d.Next()) {
    const QString tipo = d.FieldByName(QStringLiteral("TIPO")).AsString().trimmed();
    // Rows that no branch of the case could name are left out, such as a contact of origin 'E'
    // without proposal, interest or vehicle receipt.
    if (tipo.isEmpty()) continue;
    // 'CA' and 'NF' need the Ford order number, while 'AP' passes without it. Nothing is written
    // for a skipped row, so a later run can still register it once the number is filled, as long
    // as the contact is inside the date window.
    if ((tipo == u"CA" || tipo == u"NF") && d.FieldByName(QStringLiteral("PEDIDO_FORD")).AsString().trimmed().isEmpty())
      continue;
    const int contato = d.FieldByName(QStringLiteral("CONTATO")).AsInteger();
    const int providencia = d.FieldByName(QStringLiteral("PROVIDENCIA")).AsInteger();  // 0 when absent
    // The type is not part of the key. A contact stored as 'FL' with PROVIDENCIA 0 is not stored
    // again when its proposal becomes 'AP'; it gets a new row once it has a PROVIDENCIA of its
    // own, say 3.
    const QVariant existe = PrimeiroValor(sdsFordAux,
                                          QStringLiteral("select CONTATO from FOR_FORD_FACIL where EMPRESA = :E and "
                                                         "REVENDA = :R and CONTATO = :C and PROVIDENCIA = :P"),
                                          {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"C", contato}, {"P", providencia}});
    if (existe.isValid()) continue;
    // The check and the insert use sdsFordAux because the loop is still reading its rows from
    // sdsAuxiliar.
    udmGeral::Executa(
        sdsFordAux,
        QStringLiteral("insert into FOR_FORD_FACIL (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, INTERESSE, PROPOSTA, "
                       "VEICULO, TIPO_REMESSA, SITUACAO) values (:E, :R, :C, :P, :I, :PR, :V, :T, 0)"),
        {{"E", d.FieldByName(QStringLiteral("EMPRESA")).AsInteger()},
         {"R", d.FieldByName(QStringLiteral("REVENDA")).AsInteger()},
         {"C", contato},
         {"P", providencia},
         {"I", NuloSeVazio(d.FieldByName(QStringLiteral("INTERESSE"))), data::FieldType::Integer},
         {"PR", NuloSeVazio(d.FieldByName(QStringLiteral("PROPOSTA"))), data::FieldType::Integer},
         {"V", NuloSeVazio(d.FieldByName(QStringLiteral("VEICULO"))), data::FieldType::Integer},
         {"T", tipo}});
  }
}

bool TdmFuncoesGeraisServer::DeveReabrirOS(int iPfFatOperacaoOri, QString &sPfTipoOS, QString &sPfTipoNFOS,
                                           int &iPfContatoOS, QString &sPfSolicitacoesOs) {
  // The outputs are cleared before any test and filled just before the final true, so each false
  // return leaves empty texts and contact 0.
  sPfTipoOS.clear();
  sPfTipoNFOS.clear();
  iPfContatoOS = 0;
  sPfSolicitacoesOs.clear();
  TAplicacao &apl = ContextoAplicacao();
  // Decides whether SOLICITACOES_OS is both selected and read. The two uses must stay in step,
  // since reading the field without selecting it would ask for a column the result lacks.
  const bool solicitacoes = TdmGeralServer::EncerrarOSPorSolicitacaoScania();
  TSQLDataSet &ds = sdsAuxiliar;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });

  data::ClientDataSet &capa =
      Abre(ds,
           QStringLiteral("select CONTATO, TIPO_OS, TIPO_NF_OS%1 from FAT_MOVIMENTO_CAPA where EMPRESA = :E and "
                          "REVENDA = :R and FATOPERACAO = :O and STATUS = 'F'")
               .arg(solicitacoes ? QStringLiteral(", SOLICITACOES_OS") : QString()),
           {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"O", iPfFatOperacaoOri}});
  if (capa.IsEmpty()) return false;
  capa.First();
  const int contato = capa.FieldByName(QStringLiteral("CONTATO")).AsInteger();
  const QString tipoOS = capa.FieldByName(QStringLiteral("TIPO_OS")).AsString();
  const QString tipoNFOS = capa.FieldByName(QStringLiteral("TIPO_NF_OS")).AsString();
  const QString pedidos = solicitacoes ? capa.FieldByName(QStringLiteral("SOLICITACOES_OS")).AsString() : QString();
  // The header's values are already copied into locals, because the same dataset serves the next
  // two queries and capa must not be read after this.
  ds.Close();
  // Without a type no letter below would match, the condition would stay empty and any order of
  // the contact would be accepted.
  if (tipoOS.isEmpty()) return false;

  QString condicao;
  // The first letter found in the order E, G, R, I, C decides, and just one flag is tested: a type
  // "GR" checks SERVICO_GARANTIA and ignores SERVICO_REVISAO. 'C' counts for brand SCA alone. A
  // type with none of these letters adds no condition, so the contact by itself identifies the
  // order.
  if (tipoOS.contains(u'E'))
    condicao = QStringLiteral(" and SERVICO_EXTERNO = 9");
  else if (tipoOS.contains(u'G'))
    condicao = QStringLiteral(" and SERVICO_GARANTIA = 9");
  else if (tipoOS.contains(u'R'))
    condicao = QStringLiteral(" and SERVICO_REVISAO = 9");
  else if (tipoOS.contains(u'I'))
    condicao = QStringLiteral(" and SERVICO_INTERNO = 9");
  else if (apl.Marca() == u"SCA" && tipoOS.contains(u'C'))
    condicao = QStringLiteral(" and SERVICO_PMS_SCANIA = 9");
  const QVariant contatoOS = PrimeiroValor(
      ds, QStringLiteral("select CONTATO from OFI_ORDEM_SERVICO where EMPRESA = :E and REVENDA = :R and CONTATO = :C") +
              condicao,
      {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"C", contato}});
  if (!contatoOS.isValid()) return false;

  // The service lines of the order's invoices, latest processed first: the order is reopened
  // when that latest invoice was cancelled.
  data::ClientDataSet &notas = Abre(
      ds,
      QStringLiteral("select FMC.STATUS from FAT_MOVIMENTO_SERVICO FMS "
                     "  join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = FMS.EMPRESA and FMC.REVENDA = FMS.REVENDA "
                     "   and FMC.NUMERO_NOTA_FISCAL = FMS.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL = FMS.SERIE_NOTA_FISCAL "
                     "   and FMC.TIPO_TRANSACAO = FMS.TIPO_TRANSACAO and FMC.CONTADOR = FMS.CONTADOR "
                     " where FMC.EMPRESA = :E and FMC.REVENDA = :R and FMC.CONTATO = :C and FMC.TIPO_OS = :T "
                     " order by FMC.DTA_PROCESSAMENTO desc"),
      {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"C", contatoOS.toInt()}, {"T", tipoOS}});
  const bool semNotas = notas.IsEmpty();
  if (!semNotas) {
    notas.First();
    // Only the first row counts. With one invoice cancelled on the 5th and another processed on
    // the 8th that still stands, the answer is false; if the one of the 8th is the cancelled one,
    // it is true whatever the earlier status.
    if (notas.Fields(0).AsString() != u"C") return false;
  }
  // Without service invoices the order was never billed after the cancellation: reopen it with
  // every output filled, so the caller knows which order it is.
  sPfTipoOS = tipoOS;
  sPfTipoNFOS = tipoNFOS;
  iPfContatoOS = contatoOS.toInt();
  sPfSolicitacoesOs = pedidos;
  return true;
}

int TdmFuncoesGeraisServer::ClassificaCliente(data::Connection &Conexao, int Empresa, int Revenda, int Cliente,
                                              const QString &BancoDados, const QString &DataProcessamento, int Opcao) {
  // The module lives for this call alone: the unique_ptr frees it on return and also when the call
  // throws. The two methods below do the same.
  auto modulo = std::make_unique<TdmIntegracaoQuorDMSFuncoesGerais>();
  return modulo->ClassificaCliente(Conexao, Empresa, Revenda, Cliente, BancoDados, DataProcessamento, Opcao);
}

bool TdmFuncoesGeraisServer::TestaParametroClassificacao(data::Connection &Conexao, int Empresa, int Cliente,
                                                         int NroVeiculos, int Aquisicao, int Condicao,
                                                         const QString &Marca, const QString &Modelo,
                                                         const QString &Local, const QString &NovoUsado,
                                                         const QString &BancoDados, const QString &DataProcessamento) {
  auto modulo = std::make_unique<TdmIntegracaoQuorDMSFuncoesGerais>();
  return modulo->TestaParametroClassificacao(Conexao, Empresa, Cliente, NroVeiculos, Aquisicao, Condicao, Marca,
                                             Modelo, Local, NovoUsado, BancoDados, DataProcessamento);
}

int TdmFuncoesGeraisServer::BuscaNroRevisoes(data::Connection &Conexao, const QString &Chassi, int Empresa,
                                             const QString &DataProcessamento, int &TotalRevisoes) {
  auto modulo = std::make_unique<TdmIntegracaoQuorDMSFuncoesGerais>();
  // The database kind is taken from the context here, while the two forwards above receive it from
  // the caller. TotalRevisoes is passed on by reference, for the module to fill.
  return modulo->BuscaNroRevisoes(Conexao, Chassi, ContextoAplicacao().BancoDados(), Empresa, DataProcessamento, TotalRevisoes);
}

// --- client ---------------------------------------------------------------------------------

void TdmFuncoesGerais::CalculaTempo(TDateTime PDtaInclusao, TDateTime PDtaExclusao, bool BAlteraPeriodicidade,
                                    QString &SPeriodicidade, QString &SQtdPeriodicidade, TDateTime &PDtaExclusaoAlt) {
  // With the flag set, unit and quantity are derived from the two dates; otherwise the caller's
  // values are used as they came. Either way the end date is then rebuilt from the start, so it
  // can differ from PDtaExclusao: 45 days give 45 / 30 = 1.5, cut to 1 month.
  if (BAlteraPeriodicidade) {
    const double dias = PDtaExclusao - PDtaInclusao;
    double quantidade;
    // Exactly 1 day still counts in hours and exactly 30 days still in days. An end before the
    // start also lands here and gives negative hours.
    if (dias <= 1) {
      SPeriodicidade = QStringLiteral("H");
      // Rounded before the decimals are cut below, as date arithmetic can turn 5 hours into
      // 4.9999999, which the cut would make 4.
      quantidade = ZynUtils::Arredonda(-2, dias * 24);
    } else if (dias > 30) {
      SPeriodicidade = QStringLiteral("M");
      quantidade = dias / 30;
    } else {
      SPeriodicidade = QStringLiteral("D");
      quantidade = dias;
    }
    SQtdPeriodicidade = runtime::FloatToStr(quantidade);
    // Cuts the decimals instead of rounding: "1,5" becomes "1". It relies on FloatToStr writing a
    // comma; a text such as "1.5" would pass uncut and toInt below would read it as 0.
    const qsizetype virgula = SQtdPeriodicidade.indexOf(u',');
    if (virgula >= 0) SQtdPeriodicidade.truncate(virgula);
    // A full day arrives as 24 hours and is shown as 1 day; the end date is the same either way.
    if (SPeriodicidade == u"H" && SQtdPeriodicidade == u"24") {
      SPeriodicidade = QStringLiteral("D");
      SQtdPeriodicidade = QStringLiteral("1");
    }
  }
  // Empty or non-numeric text becomes 0, which puts the altered end at the start itself.
  const int quantidade = SQtdPeriodicidade.trimmed().toInt();
  // Months are calendar months here, though the quantity came from blocks of 30 days: 1 January to
  // 2 March of a common year is 60 days, so 2 months, and the altered end is 1 March. A unit other
  // than H, D or M leaves PDtaExclusaoAlt untouched.
  if (SPeriodicidade == u"H")
    PDtaExclusaoAlt = runtime::IncMinute(PDtaInclusao, qint64(quantidade) * 60);
  else if (SPeriodicidade == u"D")
    PDtaExclusaoAlt = runtime::IncHour(PDtaInclusao, qint64(quantidade) * 24);
  else if (SPeriodicidade == u"M")
    PDtaExclusaoAlt = runtime::IncMonth(PDtaInclusao, quantidade);
}

int TdmFuncoesGerais::BuscaFusoHorario() {
  TAplicacao &apl = ContextoAplicacao();
  return FusoHorarioRevenda(apl.Empresa(), apl.Revenda());
}

int TdmFuncoesGerais::FusoHorarioRevenda(int pEmpresa, int pRevenda) {
  int fuso = udmGeral::Conexao().ExecutaSQLInteger(
      QStringLiteral("select NVL(FUSO_HORARIO, 0) from GER_REVENDA where EMPRESA = %1 and REVENDA = %2")
          .arg(pEmpresa)
          .arg(pRevenda));
  // 0 means "not set", whether the column is null or holds 0, and the machine's own zone is used
  // instead. A dealership meant to be at UTC therefore cannot be told from one without a setting.
  if (fuso == 0) BuscaFusoHorarioWindows(fuso);
  return fuso;
}

void TdmFuncoesGerais::BuscaFusoHorarioWindows(int &Bias) {
  const QTimeZone zona = QTimeZone::systemTimeZone();
  // Bias keeps the value it came with, so FusoHorarioRevenda returns its 0 in that case.
  if (!zona.isValid()) return;
  // Minutes to add to local time to reach UTC, hence the changed sign: UTC-3 has an offset of
  // -10800 seconds and gives 180. The offset is the one in force now, daylight saving included, so
  // the result can change during the year.
  Bias = -zona.offsetFromUtc(QDateTime::currentDateTimeUtc()) / 60;
}
