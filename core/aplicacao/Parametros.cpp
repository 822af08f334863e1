// TAplicacao's per-dealership parameters (price policies, vehicles, PPSo, parts closing date,
// Ford SEIS), the periodic password change, the web-documents folder, the VW serial-revision
// windows and the memory report.
#include <QDir>
#include <QStringList>

#include <cmath>

#include "common/callback/MessageCallback.h"
#include "common/rewriter/ConverteSQL.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/aplicacao/Consulta.h"
#include "core/configuracao/Instalacao.h"
#include "platform/os/MemoryStatus.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Strings.h"

namespace UAplicacao {
namespace {

// Tolerance for calling a percentage zero. The comparisons are strict, so 0.00001 itself still
// counts as zero.
constexpr double kEpsilon = 0.00001;

// Takes negative values as non-zero too, unlike the test at the end of VerificaPolitica, which
// accepts only positive ones.
bool NaoZero(double v) { return v > kEpsilon || v < -kEpsilon; }

// The sale date of a chassis in the current company: the first sale when known, else the sale.
TDateTime DataVendaChassi(const QString &Chassi, int Empresa) {
  TConsultaAux q(QStringLiteral("  SELECT DTA_PRIMEIRA_VENDA,          DTA_VENDA   FROM OFI_FICHA_SEGUIMENTO OFS   "
                                "WHERE OFS.CHASSI    = ") +
                 runtime::QuotedStr(Chassi) + QStringLiteral("    AND OFS.EMPRESA = ") + QString::number(Empresa));
  // Without a row the answer is 0, which this code uses for no date. PeriodoValidoRevisaoSerieVW
  // then measures from day zero: a reference of 45000 gives 1478 months, outside its three
  // windows.
  if (q.Vazia()) return 0;
  const TDateTime primeira = q->FieldByName(QStringLiteral("DTA_PRIMEIRA_VENDA")).AsDateTime();
  return primeira != 0 ? primeira : q->FieldByName(QStringLiteral("DTA_VENDA")).AsDateTime();
}

// Compares the whole text, in capitals and without accents. Any other description, a blank one
// included, gives 0, meaning no revision.
int FaixaRevisao(const QString &Descricao) {
  if (Descricao == u"PRIMEIRA REVISAO") return 1;
  if (Descricao == u"SEGUNDA REVISAO") return 2;
  if (Descricao == u"TERCEIRA REVISAO") return 3;
  return 0;
}

}  // namespace

// Works on the current FEmpresa and FRevenda, so it has to run again whenever either of them
// changes.
void TAplicacao::VerificaDataEncerramento() {
  TConsultaAux q(QStringLiteral("select DATA_ENCERRAMENTO, PECA_MAIS_DE_UMA_TRIBUTACAO   from PEC_PARAMETRO where "
                                "EMPRESA = %1   and REVENDA = %2")
                     .arg(FEmpresa)
                     .arg(FRevenda));
  // A dealership without parts parameters has no closing date and no two-taxation batches: the
  // ones of the dealership loaded before it would decide its processing month and move the
  // two-taxation balances of its parts.
  FDataEncerramento = 0;
  FBitributacao = false;
  if (q.Vazia()) return;
  FDataEncerramento = q->FieldByName(QStringLiteral("DATA_ENCERRAMENTO")).AsDateTime();
  // Only an exact S turns the flag on; a blank or any other letter leaves it off.
  FBitributacao = q.Texto(QStringLiteral("PECA_MAIS_DE_UMA_TRIBUTACAO")) == u"S";
}

// Settles the price policy in three steps whose order matters: the user's own policy is read, the
// dealership's percentages decide whether policies are in use at all, and only then is
// FPolitica_Atual kept, cleared or replaced by the user's.
void TAplicacao::VerificaPolitica() {
  FUsa_Politica_Preco = false;
  FPolitica_Unica.clear();
  {
    TConsultaAux q(QStringLiteral("Select POLITICA_VENDAPC  from GER_USUARIO where USUARIO = ") +
                   QString::number(FUsuario));
    if (!q.Vazia()) FPolitica_Unica = q.Texto(QStringLiteral("POLITICA_VENDAPC"));
  }
  {
    // The coalesce calls make a missing percentage count as 0, so a policy that was never filled
    // in does not switch policies on.
    TConsultaAux q(QStringLiteral(
                       "SELECT coalesce(PCT_POLITICA_1, 0) PCT_POLITICA_1,  DES_POLITICA_1,        coalesce(PCT_POLITICA_2, "
                       "0) PCT_POLITICA_2,  DES_POLITICA_2,        coalesce(PCT_POLITICA_3, 0) PCT_POLITICA_3,  "
                       "DES_POLITICA_3,        coalesce(PCT_POLITICA_4, 0) PCT_POLITICA_4,  DES_POLITICA_4,         "
                       "coalesce(PCT_POLITICA1_GAR, 0) PCT_POLITICA1_GAR,        coalesce(PCT_POLITICA2_GAR, 0) "
                       "PCT_POLITICA2_GAR,        coalesce(PCT_POLITICA3_GAR, 0) PCT_POLITICA3_GAR,        "
                       "coalesce(PCT_POLITICA4_GAR, 0) PCT_POLITICA4_GAR   FROM PEC_PARAMETRO  WHERE EMPRESA = %1   "
                       "AND REVENDA = %2")
                       .arg(FEmpresa)
                       .arg(FRevenda));
    // Pointers to the members let one loop fill the four policies; index n goes with the columns
    // numbered n + 1, and both arrays must stay in that order.
    double *politicas[] = {&FPolitica_1, &FPolitica_2, &FPolitica_3, &FPolitica_4};
    QString *descricoes[] = {&FDes_Politica_1, &FDes_Politica_2, &FDes_Politica_3, &FDes_Politica_4};
    for (int n = 0; n < 4; ++n) {
      const QString sufixo = QString::number(n + 1);
      // With no parameters row the members are emptied, otherwise the percentages and descriptions
      // of the dealership loaded before would remain.
      if (q.Vazia()) {
        *politicas[n] = 0;
        descricoes[n]->clear();
        continue;
      }
      const double pct = q->FieldByName(QStringLiteral("PCT_POLITICA_") + sufixo).AsFloat();
      // The two column names differ in more than the suffix: policy 1 reads PCT_POLITICA_1 for the
      // sale and PCT_POLITICA1_GAR for the warranty, without the second underscore.
      const double garantia = q->FieldByName(QStringLiteral("PCT_POLITICA") + sufixo + QStringLiteral("_GAR")).AsFloat();
      *politicas[n] = pct;
      *descricoes[n] = q.Texto(QStringLiteral("DES_POLITICA_") + sufixo);
      // A warranty percentage alone is enough to put policies in use, although its value is not
      // kept in a member here.
      if (NaoZero(pct) || NaoZero(garantia)) FUsa_Politica_Preco = true;
    }
    // Done after the loop, so that NaoZero has judged the percentages as stored: 5 becomes 0.05
    // only now. Without a row the values are already 0.
    if (!q.Vazia())
      for (double *p : politicas) *p /= 100;  // a percentage becomes a fraction
  }
  // A policy chosen earlier survives a reload only while policies are in use and its number is 1
  // to 4; otherwise 0 stands for none.
  if (!FUsa_Politica_Preco || FPolitica_Atual < 1 || FPolitica_Atual > 4) FPolitica_Atual = 0;
  // The user's policy needs at least one positive sale percentage; a dealership with warranty
  // percentages alone does not reach it. The values are fractions by now, so 5 percent is compared
  // as 0.05.
  if (!runtime::Trim(FPolitica_Unica).isEmpty() &&
      (FPolitica_1 > kEpsilon || FPolitica_2 > kEpsilon || FPolitica_3 > kEpsilon || FPolitica_4 > kEpsilon)) {
    // Comes after the check above because the user's policy wins over the one selected before.
    FPolitica_Atual = runtime::StrToInt(FPolitica_Unica);
    FUsa_Politica_Preco = true;
  }
}

// The flag is cleared first, so a dealership without a row, or with anything but S, does not keep
// the answer of the previous one.
void TAplicacao::VerificaUsaPPSoJSON() {
  FUsaPPSoJSON = false;
  TConsultaAux q(QStringLiteral("select gpp.USA_PPSO_JSON from GER_PARAMETRO_PPS gpp where EMPRESA = %1   and REVENDA = %2")
                     .arg(FEmpresa)
                     .arg(FRevenda));
  if (!q.Vazia() && q.Texto(QStringLiteral("USA_PPSO_JSON")) == u"S") FUsaPPSoJSON = true;
}

// Both flags go down before the query, since the early return for a missing row would otherwise
// leave the previous dealership's values in force.
void TAplicacao::VerificaParametrosVeiculos() {
  FUsa_Preco_Pacote = false;
  FUsa_Preco_Edicao = false;
  TConsultaAux q(QStringLiteral(" select UTILIZA_PRECO_PACOTE, UTILIZA_PRECO_EDICAO    from VEI_PARAMETRO   where "
                                "EMPRESA = %1    and REVENDA = %2")
                     .arg(FEmpresa)
                     .arg(FRevenda));
  if (q.Vazia()) return;
  FUsa_Preco_Pacote = q.Texto(QStringLiteral("UTILIZA_PRECO_PACOTE")) == u"S";
  FUsa_Preco_Edicao = q.Texto(QStringLiteral("UTILIZA_PRECO_EDICAO")) == u"S";
}

bool TAplicacao::VerificaFordSEIS() {
  const QString sql = QStringLiteral("select coalesce(UTILIZA_FORDSEIS, 'N') AS \"UTILIZA_FORDSEIS\" from FOR_PARAMETRO "
                                     "where EMPRESA = %1  and REVENDA = %2")
                          .arg(FEmpresa)
                          .arg(FRevenda);
  TConsultaAux q(ZynUtils::ConverteSQLBancoDados(sql, FBancoDados, 1, false));
  // Any value other than N counts as in use, where the other parameters here ask for S. A null
  // column arrives as N through the coalesce, and a missing row gives false.
  return !q.Vazia() && q.Texto(QStringLiteral("UTILIZA_FORDSEIS")) != u"N";
}

// Returns true when the user was asked about the password. The answer is then in
// FUsuarioTrocaSenha, which the false returns leave untouched, so it means something only after
// true; FUsuarioSenhaExpirada tells an expired password from a mere warning.
bool TAplicacao::VerificaTrocaSenha() {
  QString troca;
  int dias = 0, aviso = 0;
  {
    // The password rule is read from company 1, dealership 1, whatever the current dealership is.
    // The block closes this query before a dialog can open.
    TConsultaAux q(QStringLiteral("select TROCA_SENHA_PERIODICA, QTDE_DIAS_TROCA_SENHA, QTDE_DIAS_AVISA_TROCA  from "
                                  "GER_REVENDA  where EMPRESA = 1  and   REVENDA = 1 "));
    if (!q.Vazia()) {
      troca = q.Texto(QStringLiteral("TROCA_SENHA_PERIODICA"));
      dias = q->FieldByName(QStringLiteral("QTDE_DIAS_TROCA_SENHA")).AsInteger();
      aviso = q->FieldByName(QStringLiteral("QTDE_DIAS_AVISA_TROCA")).AsInteger();
    }
  }
  FUsuarioSenhaExpirada = false;
  // A last change of 0 gives no day to count from, so nothing is asked; a missing parameters row
  // leaves troca empty and ends here too.
  if (troca != u"S" || FDtaUltTrocaSenha == 0) return false;

  using dialogs::Button;
  // The limit is a day, as the server's date it is compared with: a change recorded with its time
  // of day (14:30) put the limit at 14:30, so on its day the date (00:00) was not yet there and the
  // password expired "in [0] days", and every warning counted a day short.
  const TDateTime limite = std::floor(FDtaUltTrocaSenha) + dias;
  const TDateTime servidor = udmConexao::Conexao().DataServidor();
  // The limit day itself is already expired: a change at 45000.6 with 30 days gives 45030, and a
  // server date of 45030 enters here.
  if (servidor >= limite) {
    FUsuarioSenhaExpirada = true;
    FUsuarioTrocaSenha = MensagemDlg(QStringLiteral("Sua Senha expirou.\r\nDeseja alterá-la agora?"),
                                     dialogs::Kind::Warning, {Button::Yes, Button::No}, Button::No) == dialogs::mrYes;
    return true;
  }
  // The limit is still ahead here. With server date 45025 and limit 45030, 5 days remain: a
  // warning period of 5 asks the question, one of 4 stays silent.
  const qint64 faltam = runtime::DaysBetween(servidor, limite);
  if (faltam > aviso) return false;
  FUsuarioTrocaSenha =
      MensagemDlg(QStringLiteral("Sua Senha expira em [%1] dias.\r\nDeseja alterá-la agora?").arg(faltam),
                  dialogs::Kind::Confirmation, {Button::Yes, Button::No}, Button::No) == dialogs::mrYes;
  return true;
}

// Returns the dealership's folder relative to FDirArquivosWeb, with its final slash; a caller has
// to put the root in front to reach it on disk.
QString TAplicacao::VerificaDiretorioWeb() {
  // Stops before any folder is made: without the root, the paths below would consist of the
  // relative part alone.
  if (FDirArquivosWeb.isEmpty()) throw runtime::Exception(QStringLiteral("Não foi possível criar o diretório."));
  // A folder that cannot be made shows up when a document is written there, not here.
  QDir().mkpath(FDirArquivosWeb);
  QDir().mkpath(FDirArquivosWeb + FDirArquivosWebPadrao);
  // The parts are joined without adding a separator, so FDirArquivosWebPadrao must end in one.
  // Company 1 and dealership 2 add "1.2/".
  const QString sub = FDirArquivosWebPadrao + QStringLiteral("%1.%2/").arg(FEmpresa).arg(FRevenda);
  QDir().mkpath(FDirArquivosWeb + sub);
  return sub;
}

// Project P417 is asked first, so while it is not in force the vehicle is not looked up at all.
bool TAplicacao::VeiculoValidaRevisaoSerieVW(const QString &pChassi) {
  if (!ProjetoAtivo_GerProjetos(QStringLiteral("P417"))) return false;
  // The left join keeps a chassis whose edition has no row in VEI_MODELO_EDICAO; its own
  // PROG_REVISAO_SERIE can then still qualify it.
  TConsultaAux q(QStringLiteral("  SELECT OFS.MODELO   FROM OFI_FICHA_SEGUIMENTO OFS   LEFT JOIN VEI_MODELO_EDICAO VME  ON "
                                "(VME.EMPRESA = OFS.EMPRESA AND VME.MODELO = OFS.MODELO AND VME.ANO_MODELO = "
                                "OFS.ANO_MODELO  AND VME.EDICAO = OFS.EDICAO)   WHERE OFS.CHASSI    = ") +
                 runtime::QuotedStr(pChassi) +
                 QStringLiteral("  AND (  (OFS.PROG_REVISAO_SERIE = 'S')      OR  (VME.PROG_REVISAO_SERIE = 'S') ) "));
  return !q.Vazia();
}

bool TAplicacao::PeriodoValidoRevisaoSerieVW(const QString &pChassi, int pPeriodo, TDateTime pdtSolicitacao) {
  // A request date of 0 means not given, and the processing date takes its place.
  const TDateTime referencia = pdtSolicitacao != 0 ? pdtSolicitacao : FDataProcessamento;
  const TDateTime venda = DataVendaChassi(pChassi, FEmpresa);
  // Whole months of 365.25 / 12 days, with the fraction dropped: 486 days give 15 and still fall
  // in the first window, 487 give exactly 16 and open the second. Since the count is whole, no
  // value falls between 15 and 16 or between 30 and 31.
  const auto meses = static_cast<qint64>(std::trunc(std::fabs(referencia - venda) / 30.4375));
  switch (pPeriodo) {
    case 1: return meses <= 15;
    case 2: return meses >= 16 && meses <= 30;
    case 3: return meses >= 31 && meses <= 45;
    default: return false;
  }
}

QString TAplicacao::RetornaMsgPeriodoInvalidoRevisaoSerieVW(const QString &pChassi, int pPeriodo) {
  if (pPeriodo < 1 || pPeriodo > 3) return {};
  const TDateTime venda = DataVendaChassi(pChassi, FEmpresa);
  // The bounds are calendar months from the sale: revision 2 is announced as 15 to 30 months after
  // it, revision 3 as 30 to 45.
  const TDateTime inicio = pPeriodo == 1 ? venda : runtime::IncMonth(venda, 15 * (pPeriodo - 1));
  const TDateTime fim = runtime::IncMonth(venda, 15 * pPeriodo);
  return QStringLiteral("Data da %1º revisão não está dentro do período valido de ").arg(pPeriodo) +
         runtime::DateTimeToStr(inicio) + QStringLiteral(" a ") + runtime::DateTimeToStr(fim);
}

int TAplicacao::RetornaFaixaSolicitacaoRevisaoVW(int pContato, int pSolicitacao) {
  TdmConexao &dm = udmConexao::Conexao();
  // NRO_SOLICITACAO must stay the last condition, with its number at the very end, because the
  // text is extended below: request 7 followed by "-1" reads "= 7-1" and fetches request 6.
  const QString sql = QStringLiteral("SELECT DES_SOLICITACAO   FROM OFI_SOLICITACAO  WHERE EMPRESA = %1   AND REVENDA = "
                                     "%2   AND CONTATO = %3   AND NRO_SOLICITACAO = %4")
                          .arg(FEmpresa)
                          .arg(FRevenda)
                          .arg(pContato)
                          .arg(pSolicitacao);
  const QString descricao = dm.ExecutaSQLString(sql);
  // This description does not say which revision it belongs to, so the previous request is
  // consulted, one step back and no further.
  if (descricao == u"COMPONENTES DA REVISAO")
    return FaixaRevisao(dm.ExecutaSQLString(sql + QStringLiteral("-1")));  // the request before it
  return FaixaRevisao(descricao);
}

void TAplicacao::AtualizaMemoriaUsada(bool /*compheap*/) {
  const os::MemoryStatus m = os::ReadMemoryStatus();
  // The format groups the digits and shows no decimals. The value passes through a double, which
  // is exact up to 2 to the power of 53 bytes.
  auto bytes = [](const char *titulo, std::uint64_t valor) {
    return QString::fromUtf8(titulo) + runtime::Format(QStringLiteral("%.0n"), {double(valor)}) +
           QStringLiteral(" bytes");
  };
  // In the first line only %1 is replaced and the last percent sign stays: a load of 63 reads
  // "63%".
  FStrMensagem = QStringList{QStringLiteral("Current memory load: %1%").arg(m.loadPercent),
                             bytes("Total physical memory: ", m.totalPhys),
                             bytes("Total available physical memory: ", m.availPhys),
                             bytes("Total paging file size: ", m.totalPageFile),
                             bytes("Total available paging file memory: ", m.availPageFile),
                             bytes("Total virtual memory: ", m.totalVirtual),
                             bytes("Total available virtual memory: ", m.availVirtual)}
                     .join(u'\n');
  // The log name is built only while it is empty, so a name set earlier is kept.
  if (FNomeArquivoLog.isEmpty()) {
    QString pasta = Configuracao::DiretorioExecutavel();
    // Either kind of slash is accepted as an ending, so the separator is not doubled.
    if (!pasta.endsWith(u'/') && !pasta.endsWith(u'\\')) pasta += u'/';
    FNomeArquivoLog = pasta + QStringLiteral("logmemo.txt");
  }
  FPctMemoriaUsada = m.loadPercent;
}

}  // namespace UAplicacao
