// Tax-reform and fiscal-document rules the general functions facade decides itself (the reform
// switch, the tax-calculation API of one item, the reform's classification codes, relief motives
// per CST, the DIFAL test, the EFD blocks and the SPED document model), and its forwards to the
// tax-rules seam.

#include <QScopeGuard>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/GravaBanco.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/RegrasImpostos.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace {

using udmGeral::Abre;
using udmGeral::Contexto;
using UConsultaValor::PrimeiroValor;

// The item calculation and the average-tax forward both reach the tax rules through this accessor,
// so the seam is named in one place.
RegrasImpostos::TRegrasImpostos &Regras() { return RegrasImpostos::Regras(); }

// Each item stands in its own quotes because NaLista searches for the value with quotes put round
// it. "1251" is looked up as '1251' and found, while "125" becomes '125' and is not. A new item
// must be quoted too, or it will not match.
const QString kListaC500Cfop = QStringLiteral(" '1251', '1252', '1253', '1254', '2251', '2252', '2253', '2254' ");
// Searched in two ways: VaiParaC500 looks for a quoted item, while fRetornaModeloNF looks for the
// bare text of the model. A change to this list therefore moves both the PIS/COFINS block and the
// models kept for the fiscal SPED.
const QString kListaC500Modelo = QStringLiteral(" '06','28','29','66' ");
const QString kListaC100 = QStringLiteral(" '01','1B','04','55','65' ");
// Used for the block choice and also by fRetornaModeloNF, which keeps these models as they are for
// callers other than "SpedFiscal".
const QString kListaD100 = QStringLiteral(" '07','08','8B','09','10','11','26','27','57','63','67' ");
// These are CFOPs, although the D100 list just above holds document models. They must be tested
// against the CFOP argument.
const QString kListaD500 = QStringLiteral(" '1301', '1302', '1303', '1304', '2301', '2302', '2303', '2304' ");

// The value in quotes is one of the list's items.
bool NaLista(const QString &Valor, const QString &Lista) { return Lista.contains(runtime::QuotedStr(Valor)); }
// The list's text holds the value as it stands (an empty value never matches).
bool NoTexto(const QString &Valor, const QString &Texto) { return !Valor.isEmpty() && Texto.contains(Valor); }

// Layout versions are numbers written with leading zeros ("017"): compared as text, "017" would
// come before "17" and "9" after it. Only a version that is no number is compared as text.
bool VersaoAPartirDe(const QString &Versao, int Minima) {
  bool numero = false;
  const int v = Versao.trimmed().toInt(&numero);
  // With Minima 17, "017" is read as 17 and passes, while "9" fails. An empty version is no
  // number, and as text it sorts before "17", so it fails as well.
  return numero ? v >= Minima : Versao >= QString::number(Minima);
}

// VALOR of a wildcard parameter read as a date; false when the row is missing or holds no date.
bool DataDoParametro(TSQLDataSet &ds, const QString &Parametro, bool DaRevenda, TDateTime &Data) {
  TAplicacao &apl = Contexto();
  // The dealership's row (level 'R') is found by company and dealership, whereas the level 'B' row
  // carries neither in its filter and so applies to every dealership.
  const QVariant v =
      DaRevenda ? PrimeiroValor(ds,
                                QStringLiteral("select VALOR from GER_PARAM_CORINGA where PARAMETRO = :P and NIVEL = 'R' "
                                               "and EMPRESA = :E and REVENDA = :R"),
                                {{"P", Parametro}, {"E", apl.Empresa()}, {"R", apl.Revenda()}})
                : PrimeiroValor(ds, QStringLiteral("select VALOR from GER_PARAM_CORINGA where PARAMETRO = :P and NIVEL = 'B'"),
                                {{"P", Parametro}});
  // Without a row the conversion is not tried and Data keeps what the caller put in it. Callers
  // must look at Data only after a true result.
  return v.isValid() && runtime::TryStrToDate(v.toString().trimmed(), Data);
}

struct Motivo {
  int numero;
  const char16_t *texto;
};

// The numbers have gaps (no 2, nothing between 12 and 90), so an entry is found by its number and
// not by its position. Reason 90 lies outside the 1 to 12 that MotivosDesoneracaoAceitos walks
// through: it can be described, but is not offered as accepted for a CST.
const Motivo kMotivos[] = {
    {1, u"1=Táxi"},
    {3, u"3=Produtor Agropecuário"},
    {4, u"4=Frotista/Locadora"},
    {5, u"5=Diplomático/Consular"},
    {6, u"6=Utilitários e Motocicletas da Amazônia Ocidental e Áreas de Livre Comércio (Resolução 714/88 e "
        u"790/94 - CONTRAN e suas alterações)"},
    {7, u"7=SUFRAMA"},
    {8, u"8=Venda a Órgão Público"},
    {9, u"9=Outros"},
    {10, u"10=Deficiente Condutor (Convênio ICMS 38/12)"},
    {11, u"11=Deficiente Não Condutor (Convênio ICMS 38/12)"},
    {12, u"12=Órgão de fomento e desenvolvimento agropecuário"},
    {90, u"90-Solicitado Pelo Fisco"},
};

// The number is compared as an integer, so "3", " 3 " and "03" give the same text. Anything that
// is no number, or is not in the table, gives an empty string, which DescricaoMotivosDesoneracao
// uses to leave the entry out.
QString DescricaoMotivo(const QString &Numero) {
  bool ok = false;
  const int n = Numero.trimmed().toInt(&ok);
  if (ok)
    for (const Motivo &m : kMotivos)
      if (m.numero == n) return QString::fromUtf16(m.texto);
  return {};
}

}  // namespace

// --- tax reform ---------------------------------------------------------------------------------

bool TdmFuncoesGerais::EnviaCBSIBSIS(const QString &ENQUADRADO_NO_SIMPLES, const QString &LUCRO_PRESUMIDO,
                                     int COD_REGIME_TRIBUTARIO) {
  // One of the three conditions is enough, and then no parameter is read. An empty
  // ENQUADRADO_NO_SIMPLES, as when the dealership has no client row, is not "N" and does not pass
  // by itself.
  if (ENQUADRADO_NO_SIMPLES == u"N" || LUCRO_PRESUMIDO == u"S" || COD_REGIME_TRIBUTARIO == 3) return true;
  try {
    TAplicacao &apl = ContextoAplicacao();
    // This reads through sdsAux2 because ConsiderarReformaTributaria2025 calls the method while
    // its own query is still open on sdsAux. Only the exact value "S" turns the sending on; a
    // missing row leaves it off.
    return PrimeiroValor(Servidor().sdsAux2,
                         QStringLiteral("select VALOR from GER_PARAM_CORINGA where PARAMETRO = "
                                        "'ENVIA_CBSIBSIS_SIMPLES_NACIONA' and NIVEL = 'R' and EMPRESA = :E and REVENDA = :R"),
                         {{"E", apl.Empresa()}, {"R", apl.Revenda()}})
               .toString() == u"S";
  } catch (const std::exception &) {
    // A parameter that cannot be read counts as switched off, so the error does not reach the
    // caller and the reform test then answers false.
    return false;
  }
}

// Decides in two stages: first whether the dealership's tax regime sends the new taxes at all,
// then whether the processing date has reached the optional or the mandatory start date. The
// dealership's invoice environment chooses which pair of date parameters is read.
bool TdmFuncoesGerais::ConsiderarReformaTributaria2025() {
  TAplicacao &apl = ContextoAplicacao();
  TSQLDataSet &ds = Servidor().sdsAux;
  // 0 means no dealership row or no environment filled in, 1 is production and 2 is any other
  // value. Both 0 and 2 lead to the REFORMA_HOM parameters further down.
  int ambiente = 0;
  {
    // The inner block closes the query before DataDoParametro reuses the same dataset. The guard
    // also covers the early return inside the block.
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    data::ClientDataSet &d =
        Abre(ds,
             QStringLiteral("select REV.NFE_AMBIENTE, REV.CLIENTE, REV.LUCRO_PRESUMIDO, REV.COD_REGIME_TRIBUTARIO, "
                            "CLI.ENQUADRADO_NO_SIMPLES from GER_REVENDA REV left join FAT_CLIENTE CLI on CLI.CLIENTE = "
                            "REV.CLIENTE where REV.EMPRESA = :E and REV.REVENDA = :R"),
             {{"E", apl.Empresa()}, {"R", apl.Revenda()}});
    if (!d.IsEmpty()) {
      const QVariant regime = d.FieldByName(QStringLiteral("COD_REGIME_TRIBUTARIO")).Value();
      // A null regime is passed as 0, which is not the 3 that EnviaCBSIBSIS accepts, so the
      // decision falls to the other two fields and the parameter.
      if (!EnviaCBSIBSIS(d.FieldByName(QStringLiteral("ENQUADRADO_NO_SIMPLES")).AsString(),
                         d.FieldByName(QStringLiteral("LUCRO_PRESUMIDO")).AsString(), regime.isNull() ? 0 : regime.toInt()))
        return false;
      const QVariant nfe = d.FieldByName(QStringLiteral("NFE_AMBIENTE")).Value();
      ambiente = nfe.isNull() ? 0 : (nfe.toInt() == 1 ? 1 : 2);
    }
  }
  const bool producao = ambiente == 1;
  // The application's processing date is used with its time cut off, so the reform is already on
  // for the whole of the start day.
  const TDateTime hoje = runtime::DateOf(apl.DataProcessamento());
  // The dealership's optional date lets it start before the mandatory one; it does not hold the
  // reform back once the mandatory date has come (an optional date set after it).
  TDateTime inicio = 0;
  // Say the optional date is the 10th and the mandatory one the 20th: on the 12th this test
  // already answers true. With the optional date on the 25th, the 21st fails here but passes the
  // mandatory test below.
  if (DataDoParametro(ds, producao ? QStringLiteral("REFORMA_PROD_FACULTATIVO") : QStringLiteral("REFORMA_HOM_FACULTATIVO"),
                      true, inicio) &&
      hoje >= inicio)
    return true;
  if (DataDoParametro(ds, producao ? QStringLiteral("REFORMA_PROD_OBRIGATORIO") : QStringLiteral("REFORMA_HOM_OBRIGATORIO"),
                      false, inicio))
    return hoje >= inicio;
  // With no readable mandatory date, and the optional one missing or still ahead, the reform stays
  // off.
  return false;
}

// Packs the arguments into one request, sends it to the tax rules as JSON and hands back the
// answer text unchanged. An empty result means the calculation failed and the user has already
// been shown the error, so a caller need not report it again.
QString TdmFuncoesGerais::ChamaAPICalculoMovimentoImpostos(
    int PEmpresa, int PRevenda, const QString &PTipoTransacao, const QString &POrigemDaTabelaImpostos,
    const QString &PRealizaGravacao, int PContato, int PCodigoCliente, const QString &PVeiculoServico, int PItemEstoque,
    int POrdemDoItem, const QString &PNCM, double PBaseCalculo, int PPropostaVeiculo, int PNegociacaoVeiculo,
    int PNroOs, int PNroLancamento, int PNroSolicitacao, int PNroLancamentoSol, double PNBSServico,
    double dPQuantidade, const QString &sPfUf, const QString &sPfMunicipio, int iPfCategoriaCliente) {
  RegrasImpostos::TRequest_RetornaMovimentoImpostos r;
  r.Empresa = PEmpresa;
  r.Revenda = PRevenda;
  r.OrigemDaTabelaImpostos = POrigemDaTabelaImpostos;
  r.RealizaGravacao = PRealizaGravacao;
  r.Contato = PContato;
  // The movement is dated with the current date, not with the processing date that
  // ConsiderarReformaTributaria2025 goes by.
  r.DataMovimentacao = runtime::Date();
  r.CodigoCliente = PCodigoCliente;
  r.UFCliente = sPfUf;
  r.CodMunicipioCliente = sPfMunicipio;
  r.CategoriaCliente = iPfCategoriaCliente;
  r.VeiculoServico = PVeiculoServico;
  r.NCM = PNCM;
  r.ItemEstoque = PItemEstoque;
  r.BaseCalculo = PBaseCalculo;
  r.TipoTransacao = PTipoTransacao;
  r.PropostaVeiculo = PPropostaVeiculo;
  r.NegociacaoVeiculo = PNegociacaoVeiculo;
  r.OrdemItem = POrdemDoItem;
  r.NroOs = PNroOs;
  r.NroLancamento = PNroLancamento;
  r.NroSolicitacao = PNroSolicitacao;
  r.NroLancamentoSol = PNroLancamentoSol;
  r.NBSServico = PNBSServico;
  r.Quantidade = dPQuantidade;

  // The log name is fetched once and kept, because the call, the comparison with the failure text
  // and the message must all speak of the same file.
  const QString log = RegrasImpostos::RetornaFileLogImpostos();
  const QString resposta = Regras().BuscaMovimentoImpostos(r.JSON(), log);
  // A failure can come back as text too: the answer is good only when it is not empty and differs
  // from the failure text built for this same log.
  if (!resposta.isEmpty() && resposta != RegrasImpostos::FalhaMovimentoImpostos(log)) return resposta;
  dialogs::Current().Show(dialogs::Kind::Error,
                          resposta + RegrasImpostos::kErro3801 + log,
                          dialogs::Button::Ok);
  return {};
}

// --- the reform's classification codes ------------------------------------------------------

TdmFuncoesGerais::TResultArray TdmFuncoesGerais::BuscaCOD_CLASSIF_CBSIBS(const QString &sPfImposto,
                                                                          const QString &sPfCOD_CLASSIF_CBSIBS_Atual,
                                                                          const QString &sPfFiltroGer_CST) {
  // Position 0 tells whether a new code was chosen ("S" or "N"). Positions 1 and 2, the code and
  // its CST, are filled only with "S", so the caller has to test position 0 first.
  TResultArray resultado;
  resultado[0] = QStringLiteral("N");
  // The filter goes as it is between the tax condition and the order by, so it must be empty or a
  // complete continuation such as one starting with "and".
  const QString sql = QStringLiteral("select ID_CST, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB "
                                     "from GER_CST where IMPOSTO = ") +
                      runtime::QuotedStr(sPfImposto) + u' ' + sPfFiltroGer_CST +
                      QStringLiteral(" order by COD_CST, COD_CLASSIF_TRIB");
  QStringList escolha;
  // The captions follow the five selected columns in order; a column added to the select needs its
  // caption at the same place.
  SelecionaRegistros(sql, QStringLiteral("Classif.Trib"), QStringLiteral("NOTMULTSeleção de CST e Cód.Classf.Tributária"),
                     QStringLiteral("ID|3;CST|4;Descr.CST|40;Classif.Trib|7;Descrição Classif.Trib|40"), escolha);
  const QString codigo = escolha.isEmpty() ? QString() : escolha.first();
  // Closing the selection without a choice and choosing the current code again are both treated as
  // no change.
  if (!codigo.isEmpty() && codigo != sPfCOD_CLASSIF_CBSIBS_Atual) {
    resultado[0] = QStringLiteral("S");
    resultado[1] = codigo;
    resultado[2] = BuscaStringNaGer_CST(sPfImposto, codigo, QStringLiteral("COD_CST"));
  }
  return resultado;
}

QString TdmFuncoesGerais::BuscaStringNaGer_CST(const QString &sPfImposto, const QString &sPfCOD_CLASSIF_CBSIBS_Atual,
                                               const QString &sPfField) {
  // An empty code is answered before the column is checked, so it gives an empty string even with
  // a column name that does not exist.
  if (sPfCOD_CLASSIF_CBSIBS_Atual.isEmpty()) return {};
  // The column name is pasted into the statement: only a column of GER_CST gets there.
  const QString coluna = sPfField.trimmed().toUpper();
  TSQLDataSet &ds = Servidor().sdsAux;
  // An unknown column raises an exception instead of returning empty, which keeps a wrong field
  // name apart from a code that has no row.
  if (!UGravaBanco::ColunaExiste(*ds.SQLConnection, ContextoAplicacao().BancoDados(), QStringLiteral("GER_CST"), coluna))
    throw runtime::Exception(QStringLiteral("Campo [%1] não existe em GER_CST").arg(coluna));
  // Quoted rather than bound: a code longer than the column then finds no row instead of failing.
  const QVariant v = PrimeiroValor(ds, QStringLiteral("select ") + coluna + QStringLiteral(" from GER_CST where IMPOSTO = ") +
                                           runtime::QuotedStr(sPfImposto) + QStringLiteral(" and COD_CLASSIF_TRIB = ") +
                                           runtime::QuotedStr(sPfCOD_CLASSIF_CBSIBS_Atual));
  return v.isValid() ? v.toString() : QString();
}

// --- motives of ICMS relief ------------------------------------------------------------------

QString TdmFuncoesGerais::MotivosDesoneracaoAceitos(const QString &sPCST) {
  // Ties a two-digit CST to the relief reasons it accepts. The method returns the reasons common
  // to all the groups found in sPCST, as a list with a comma on both sides of each number.
  struct Grupo {
    const char16_t *cst;
    QList<int> aceitos;
  };
  static const Grupo grupos[] = {
      {u"20", {3, 9, 12}},
      {u"30", {6, 7, 9}},
      {u"40", {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {u"70", {3, 9, 12}},
  };
  // The argument may name more than one CST, so several groups can apply. "020" alone gives
  // ",3,9,12,", while "020,030" leaves only the shared reason: ",9,".
  QList<const Grupo *> presentes;
  for (const Grupo &g : grupos)
    if (sPCST.contains(QStringView(g.cst))) presentes << &g;  // "020" holds "20"
  // Empty means that no group restricts the reason, and VerificaMotivoDesoneracaoPorCST then
  // accepts any. It differs from a lone ",", which would mean groups with nothing in common.
  if (presentes.isEmpty()) return {};
  QString lista = QStringLiteral(",");
  // The limit of 12 is the highest reason in the groups above; a group that accepts a higher
  // number needs this limit raised too.
  for (int motivo = 1; motivo <= 12; ++motivo) {
    bool todos = true;
    for (const Grupo *g : presentes) todos = todos && g->aceitos.contains(motivo);
    if (todos) lista += QString::number(motivo) + u',';
  }
  return lista;
}

QString TdmFuncoesGerais::DescricaoMotivosDesoneracao(const QString &sPMotivos) {
  QStringList textos;
  // Skipping empty parts lets the ",3,9," form of MotivosDesoneracaoAceitos come in directly,
  // without blank entries from its outer commas.
  for (const QString &numero : sPMotivos.split(u',', Qt::SkipEmptyParts)) {
    const QString texto = DescricaoMotivo(numero);
    // Unknown numbers and repeats are dropped, so "3,3,99" gives a single line.
    if (!texto.isEmpty() && !textos.contains(texto)) textos << texto;
  }
  return textos.join(QChar(13));
}

bool TdmFuncoesGerais::VerificaMotivoDesoneracaoPorCST(const QString &sPCST, const QString &sPMotivoDesoneracao,
                                                       QString &sPErro) {
  // Cleared first, so an accepted reason does not leave the message of an earlier check behind.
  sPErro.clear();
  const QString aceitos = MotivosDesoneracaoAceitos(sPCST);
  // The commas round the reason stop "1" from matching inside "12". The comparison is textual, so
  // the reason must come without spaces or leading zeros, and an empty one is refused whenever the
  // CST has a list.
  if (aceitos.isEmpty() || aceitos.contains(u',' + sPMotivoDesoneracao + u',')) return true;
  const QChar cr(13);
  sPErro = QStringLiteral("Motivo da Desoneração informada \"") + DescricaoMotivo(sPMotivoDesoneracao) +
           QStringLiteral("\" Incorreta.") + cr + cr +
           QStringLiteral("Informe os seguintes motivos aceitos para esta(s) CST(s) \"") + sPCST + QStringLiteral("\":") +
           cr + DescricaoMotivosDesoneracao(aceitos);
  return false;
}

// --- DIFAL, EFD blocks, SPED model ---------------------------------------------------------------

bool TdmFuncoesGerais::ClienteAptoParaDifal(int PCliente) {
  TSQLDataSet &ds = Servidor().sdsAux;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  // The left joins keep the client's row whether it has a natural person record, a company record
  // or neither; the absent side's registration reads as empty.
  data::ClientDataSet &d =
      Abre(ds,
           QStringLiteral("select CLI.FISJUR, CLI.PRODUTOR_RURAL, CLI.INDICADOR_IE, PF.IE_PRODUTOR, PJ.IE_JURIDICO "
                          "from FAT_CLIENTE CLI left join FAT_PESSOA_FISICA PF on PF.CLIENTE = CLI.CLIENTE "
                          "left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = CLI.CLIENTE where CLI.CLIENTE = :C"),
           {{"C", PCliente}});
  if (d.IsEmpty()) return false;
  const QString fisjur = d.FieldByName(QStringLiteral("FISJUR")).AsString();
  const QVariant indicadorIE = d.FieldByName(QStringLiteral("INDICADOR_IE")).Value();
  const QString indicador = indicadorIE.isNull() ? QString() : indicadorIE.toString().trimmed();
  const bool isento = indicador == u"9";  // "9": not a taxpayer of ICMS
  const bool fisica = fisjur == u"F", juridica = fisjur == u"J";
  const bool ieProdutor = !d.FieldByName(QStringLiteral("IE_PRODUTOR")).AsString().trimmed().isEmpty();
  const bool ieJuridico = !d.FieldByName(QStringLiteral("IE_JURIDICO")).AsString().trimmed().isEmpty();
  // A rural producer needs all of it: natural person, the producer flag, a state registration and
  // an indicator other than "9". A null indicator does not count as "9" here or in the company
  // test.
  if (fisica && d.FieldByName(QStringLiteral("PRODUTOR_RURAL")).AsString() == u"S" && ieProdutor && !isento) return true;
  if (juridica && !isento && ieJuridico) return true;
  if (indicador == u"1") return true;
  // What is left for a natural person is a filled indicator other than "9": "2" gives true, null
  // gives false. A company that reaches this line gets false.
  return fisica && !indicadorIE.isNull() && !isento;
}

QString TdmFuncoesGerais::RetornaNatBCCreditoPISCOFINSPorRegra(const QString &sPfCST) {
  // Tested apart because 70 lies outside both ranges below and has its own code.
  if (sPfCST == u"70") return QStringLiteral("13");
  const int cst = runtime::StrToInt(sPfCST);
  // "53" and "60" give "03"; "57" falls between the ranges and gives an empty string.
  if ((cst >= 50 && cst <= 56) || (cst >= 60 && cst <= 66)) return QStringLiteral("03");
  return {};
}

bool TdmFuncoesGerais::VaiParaC500(const QString &sPfModelo, const QString &sPfCFOP) {
  // Either one is enough: CFOP 1253 qualifies with any model, and model 06 with any CFOP.
  return NaLista(sPfCFOP, kListaC500Cfop) || NaLista(sPfModelo, kListaC500Modelo);
}

// The order of the tests settles documents that fit several blocks. Model 55 with CFOP 1253 stops
// at C100, while model 57 with the same CFOP gives C500, since that test comes before D100. "F"
// takes whatever matched nothing. The "SERVICO" tested first is the value fRetornaModeloNF returns
// for service invoices.
QString TdmFuncoesGerais::RetornaBlocoPisCofins(const QString &sPfModeloDoc, const QString &sPfCFOP) {
  if (sPfModeloDoc == u"SERVICO") return QStringLiteral("A100");
  if (NaLista(sPfModeloDoc, kListaC100)) return QStringLiteral("C100");
  if (VaiParaC500(sPfModeloDoc, sPfCFOP)) return QStringLiteral("C500");
  if (NaLista(sPfModeloDoc, kListaD100)) return QStringLiteral("D100");
  if (NaLista(sPfCFOP, kListaD500)) return QStringLiteral("D500");
  return QStringLiteral("F");
}

QString TdmFuncoesGerais::fRetornaModeloNF(const QString &sPfSERIE_NOTA_FISCAL, const QString &sPfCOD_MODELO_NF_USOFISCAL,
                                           const QString &sPfNFE_CHAVE_ACESSO, const QString &sPfNFSE_CHAVE_ACESSO,
                                           const QString &sPfCFOP, double dPfTOT_servicos, const QString &sPfChamadoDe,
                                           const QString &sPfVersaoLayOut) {
  if (sPfSERIE_NOTA_FISCAL == u"ECF") return QStringLiteral("2D");
  const QString &modelo = sPfCOD_MODELO_NF_USOFISCAL;
  // Answered before the access key is looked at, since a filled key would otherwise turn these
  // models into "55".
  if (modelo == u"65" || modelo == u"59") return modelo;
  if (sPfChamadoDe == u"SpedFiscal") {
    if (NoTexto(modelo, QStringLiteral(" '21', '22' "))) return modelo;
    // For a "SpedFiscal" caller this matters when there is an NF-e key: from layout 17 model 62 is
    // kept, and with "016" the key makes it "55". Without a key the model comes back unchanged
    // either way.
    if (NoTexto(modelo, QStringLiteral(" '62' ")) && VersaoAPartirDe(sPfVersaoLayOut, 17)) return modelo;
    if (NoTexto(modelo, kListaC500Modelo)) return modelo;
  } else {
    if (NaLista(modelo, kListaD100) || VaiParaC500(modelo, sPfCFOP) || NaLista(sPfCFOP, kListaD500)) return modelo;
  }
  const QString ouUm = modelo.isEmpty() ? QStringLiteral("01") : modelo;
  if (!sPfNFE_CHAVE_ACESSO.isEmpty()) return QStringLiteral("55");
  // A named caller gets the recorded model, or "01" when there is none, and does not receive
  // "SERVICO". With an empty model, no keys and services of 150, "SpedFiscal" gets "01" and an
  // unnamed caller gets "SERVICO".
  if (!sPfChamadoDe.isEmpty()) return ouUm;
  if (!sPfNFSE_CHAVE_ACESSO.isEmpty() || dPfTOT_servicos > 0) return QStringLiteral("SERVICO");
  return ouUm;
}

// --- forwards to the tax rules ---------------------------------------------------------------

void TdmFuncoesGerais::BuscaMediaImpostos(int pEmpresa, int pRevenda, int pItemestoque, TDateTime pDtaInicio,
                                          TDateTime pDtaFim, const QString &pPastaLog) {
  Regras().BuscaMediaImpostos(pEmpresa, pRevenda, pItemestoque, pDtaInicio, pDtaFim, pPastaLog);
}
