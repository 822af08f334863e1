#include "modules/tax/MediaMovelPonderada.h"

#include <QSaveFile>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "platform/data/Connection.h"
#include "platform/data/Transaction.h"
#include "platform/encoding/AnsiText.h"
#include "platform/os/WholeFile.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"

namespace MediaMovelPonderada {

namespace {

constexpr int kTamanhoHistorico = 400;  // EFD_MEDIA_MOVEL_PONDERADA.HISTORICO
const QString kMarcaCorte = QStringLiteral("...");

// The trail within the column: a longer one keeps its start and ends in a mark, so a reader
// sees that movements of the day are missing from it (a plain cut looked like the whole day).
QString CabeNoHistorico(const QString &Texto) {
  if (Texto.size() <= kTamanhoHistorico) return Texto;
  return Texto.left(kTamanhoHistorico - kMarcaCorte.size()) + kMarcaCorte;
}

// One working row: a part's end-of-day balance, averages and movement trail.
struct TLinha {
  QString ItemPub;
  double IcmsOp = 0, IcmsSt = 0, FcpSt = 0, BaseSt = 0;
  double Quantidade = 0;  // the running stock balance
  QString Historico;
  bool HistoricoCortado = false;  // the trail is full: later movements are left out of it
  void IniciaHistorico(const QString &Texto) {
    Historico = CabeNoHistorico(Texto);
    HistoricoCortado = Historico.size() != Texto.size();
  }
  void Acrescenta(const QString &Texto) {
    if (!HistoricoCortado) IniciaHistorico(Historico + Texto);
  }
};
using TChave = std::pair<int, int>;  // item, day (whole days since 30/12/1899)

// One group of item lines of the movement query, with its per-unit taxes.
struct TMovimento {
  int Item = 0;
  TDateTime Data = 0;
  QString Tipo, Subtipo, ItemPub, TipoTransacao;
  double Nota = 0, QtdContabil = 0, Quantidade = 0;
  double IcmsSt = 0, BaseSt = 0, FcpSt = 0, Icms = 0;
};

// The query's column list, grouped as the movement query groups invoice lines. The three
// candidate ST values (and their bases) and the three own-ICMS values are summed here and chosen
// in Le(): the first ST value above 0, the first own ICMS that is not 0.
const QString kColunas = QStringLiteral(
    "select FMI.ITEM_ESTOQUE, FMI.ORDEM_TRANSACAO, FMC.DTA_ENTRADA_SAIDA, FTT.TIPO, FTT.SUBTIPO_TRANSACAO, "
    "FMC.NUMERO_NOTA_FISCAL, PIE.ITEM_ESTOQUE_PUB, PEI.QTD_CONTABIL, FMC.FATOPERACAO_ORIGINAL, "
    "max(FMC.TIPO_TRANSACAO), sum(FMI.QUANTIDADE), "
    "sum(FMI.VAL_ICMS_RETIDO), sum(FMI.VALOR_ICMSRET_ARECOLHER), sum(FMI.VAL_ICMS_RET_ULT_COMPRA), "
    "sum(FMI.VAL_BASE_ICM_RETIDO), sum(FMI.BASE_ICMSRET_ARECOLHER), sum(FMI.BASE_ICMS_RET_ULT_COMPRA), "
    "sum(FMI.VAL_FCP_ST), sum(FMI.VAL_ICMS), sum(FMI.VALOR_ICMS_AUX_OUTROS), sum(FMI.VAL_ICMS_ULT_COMPRA) "
    "from FAT_MOVIMENTO_CAPA FMC "
    "join FAT_MOVIMENTO_ITEM FMI on FMI.EMPRESA = FMC.EMPRESA and FMI.REVENDA = FMC.REVENDA and "
    "FMI.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and FMI.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL and "
    "FMI.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and FMI.CONTADOR = FMC.CONTADOR "
    "join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO "
    "left join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE "
    "left join PEC_ESTOQUEINICIAL PEI on PEI.EMPRESA = FMI.EMPRESA and PEI.REVENDA = FMI.REVENDA and "
    "PEI.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE and PEI.ANO = :ANO and PEI.MES = :MES "
    "where FMC.EMPRESA = :EMPRESA and FMC.REVENDA = :REVENDA and FMC.STATUS = 'F' and FMI.QUANTIDADE > 0 ");
// The day of a date-time column on the database kind. Oracle's DATE keeps the time of day, so a
// cast to it compares instants; trunc drops the time there.
QString Dia(const QString &BancoDados, const QString &Coluna) {
  if (BancoDados.trimmed().toUpper() == u"ORACLE") return QStringLiteral("trunc(%1)").arg(Coluna);
  return QStringLiteral("cast(%1 as date)").arg(Coluna);
}
// The invoice found by Chave has, on the line's day, a finished line of the same part and
// quantity. Header first, then its lines: joined in one step the optimiser walks every invoice of
// the dealership for each line.
QString DevolucaoNoDia(const QString &BancoDados, const QString &Alias, const QString &Chave) {
  return QStringLiteral(
             "not exists (select 1 from FAT_MOVIMENTO_CAPA %1 where %1.EMPRESA = FMC.EMPRESA and %1.REVENDA = "
             "FMC.REVENDA and %2 and %1.STATUS = 'F' and %3 = %4 and exists (select 1 from FAT_MOVIMENTO_ITEM %1I "
             "where %1I.EMPRESA = %1.EMPRESA and %1I.REVENDA = %1.REVENDA and %1I.NUMERO_NOTA_FISCAL = "
             "%1.NUMERO_NOTA_FISCAL and %1I.SERIE_NOTA_FISCAL = %1.SERIE_NOTA_FISCAL and %1I.TIPO_TRANSACAO = "
             "%1.TIPO_TRANSACAO and %1I.CONTADOR = %1.CONTADOR and %1I.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE and "
             "%1I.QUANTIDADE = FMI.QUANTIDADE))")
      .arg(Alias, Chave, Dia(BancoDados, Alias + QStringLiteral(".DTA_ENTRADA_SAIDA")),
           Dia(BancoDados, QStringLiteral("FMC.DTA_ENTRADA_SAIDA")));
}
// A purchase returned in full on its own day, and that return, leave no trace in the stock. An
// invoice without the number is looked for no further: an index cannot find a null.
QString SemDevolucaoNoDia(const QString &BancoDados) {
  return QStringLiteral("and (FMC.FATOPERACAO is null or ") +
         DevolucaoNoDia(BancoDados, QStringLiteral("DV"), QStringLiteral("DV.FATOPERACAO_ORIGINAL = FMC.FATOPERACAO")) +
         QStringLiteral(") and (FMC.FATOPERACAO_ORIGINAL is null or ") +
         DevolucaoNoDia(BancoDados, QStringLiteral("CO"), QStringLiteral("CO.FATOPERACAO = FMC.FATOPERACAO_ORIGINAL")) +
         QStringLiteral(") ");
}
const QString kAgrupa = QStringLiteral(
    "group by FMI.ITEM_ESTOQUE, FMI.ORDEM_TRANSACAO, FMC.DTA_ENTRADA_SAIDA, FTT.TIPO, FTT.SUBTIPO_TRANSACAO, "
    "FMC.NUMERO_NOTA_FISCAL, PIE.ITEM_ESTOQUE_PUB, PEI.QTD_CONTABIL, FMC.FATOPERACAO_ORIGINAL ");

// The movement query of the period (every kind that moves the average, in movement order) or of
// the opening (the entries of one part before the range, newest first).
QString SqlMovimento(bool Abertura, bool UmItem, const QString &BancoDados) {
  QString s = kColunas;
  if (Abertura)
    s += QStringLiteral("and FTT.TIPO = 'E' and FTT.SUBTIPO_TRANSACAO in ('T', 'N', 'D') and "
                        "FMC.DTA_ENTRADA_SAIDA < :INICIO ");
  else
    s += QStringLiteral("and ((FTT.TIPO = 'E' and FTT.SUBTIPO_TRANSACAO in ('T', 'A', 'N', 'D')) or FTT.TIPO = 'S') "
                        "and FMC.DTA_ENTRADA_SAIDA >= :INICIO and FMC.DTA_ENTRADA_SAIDA < :FIM ");
  if (UmItem) s += QStringLiteral("and FMI.ITEM_ESTOQUE = :ITEM ");
  s += SemDevolucaoNoDia(BancoDados) + kAgrupa;
  const QString d = Abertura ? QStringLiteral(" desc") : QString();
  s += QStringLiteral("order by FMI.ITEM_ESTOQUE, FMI.ORDEM_TRANSACAO%1, FMC.DTA_ENTRADA_SAIDA%1, FTT.TIPO%1, "
                      "FTT.SUBTIPO_TRANSACAO%1, FMC.NUMERO_NOTA_FISCAL%1, FMC.FATOPERACAO_ORIGINAL%1")
           .arg(d);
  return s;
}

double Soma(const data::Statement &St, int Coluna) { return St.IsNull(Coluna) ? 0 : St.GetDouble(Coluna); }

TMovimento Le(const data::Statement &St) {
  TMovimento m;
  m.Item = int(St.GetInt64(0));
  m.Data = St.IsNull(2) ? 0 : St.GetDateTime(2);
  m.Tipo = QString::fromUtf8(St.GetText(3)).trimmed();
  m.Subtipo = QString::fromUtf8(St.GetText(4)).trimmed();
  m.Nota = Soma(St, 5);
  m.ItemPub = St.IsNull(6) ? QString() : QString::fromUtf8(St.GetText(6)).trimmed();
  m.QtdContabil = Soma(St, 7);
  m.TipoTransacao = QString::fromUtf8(St.GetText(9)).trimmed();
  m.Quantidade = Soma(St, 10);
  const double q = m.Quantidade;
  for (int i = 0; i < 3; ++i)
    if (Soma(St, 11 + i) > 0) {
      m.IcmsSt = Soma(St, 11 + i) / q;
      m.BaseSt = Soma(St, 14 + i) / q;
      break;
    }
  m.FcpSt = Soma(St, 17) / q;
  for (int i = 0; i < 3; ++i)
    if (Soma(St, 18 + i) != 0) {
      m.Icms = Soma(St, 18 + i) / q;
      break;
    }
  return m;
}

// The three ";" logs, written in Windows-1252 with CR LF line ends.
class TLogs {
 public:
  TLogs(const QString &Pasta, int Empresa, int Revenda) {
    const QString sufixo = QString::number(Empresa) + QString::number(Revenda) + QStringLiteral(".csv");
    Abre(PorNota_, Pasta + QStringLiteral("Log_MediaMovelPonderada_PorNota") + sufixo,
         QStringLiteral("Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Nota;Entrada/Saída;Quantidade Saldo;"
                        "Méd.ICMS;Méd.ICMS ST;Méd.Base ICMS ST;Méd.FCP;ICMS NF;ICMS ST NF;Base ICMS ST NF;FCP NF;NFs"));
    Abre(Geral_, Pasta + QStringLiteral("Log_MediaMovelPonderada") + sufixo,
         QStringLiteral("Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Saldo;Vlr. Unit. ICMS OP;"
                        "Vlr. Unit. ICMS ST;Vlr. Base Unit ICMS ST;Vlr. Unit FCP;NFs"));
    Abre(SaldoInic_, Pasta + QStringLiteral("Log_MediaMovelPonderada_SaldoInic") + sufixo,
         QStringLiteral("Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Nota;Entrada/Saída;Quantidade Saldo;"
                        "ICMS;ICMS ST;Base ICMS ST;FCP;NFs"));
  }
  void PorNota(const QStringList &Campos) { Escreve(PorNota_, Campos); }
  void Geral(const QStringList &Campos) { Escreve(Geral_, Campos); }
  void SaldoInic(const QStringList &Campos) { Escreve(SaldoInic_, Campos); }
  // The three new logs take the place of the earlier ones only once all were written whole; a run
  // that fails before this leaves the earlier logs as they were.
  void Conclui() {
    for (QSaveFile *f : {&PorNota_, &Geral_, &SaldoInic_}) {
      QString motivo;
      if (!os::CommitWhole(*f, &motivo))
        throw runtime::Exception(QStringLiteral("Falha ao gravar o arquivo %1: %2").arg(f->fileName(), motivo));
    }
  }

 private:
  static void Abre(QSaveFile &F, const QString &Nome, const QString &Cabecalho) {
    F.setFileName(Nome);
    if (!F.open(QIODevice::WriteOnly))
      throw runtime::Exception(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(Nome, F.errorString()));
    Escreve(F, {Cabecalho});
  }
  static void Escreve(QSaveFile &F, const QStringList &Campos) {
    QByteArray linha = encoding::ToWindows1252(Campos.join(QLatin1Char(';')));
    linha += "\r\n";
    if (F.write(linha) != linha.size())
      throw runtime::Exception(QStringLiteral("Falha ao gravar o arquivo %1: %2").arg(F.fileName(), F.errorString()));
  }
  QSaveFile PorNota_, Geral_, SaldoInic_;
};

QString Valor(double v) { return runtime::FormatFloat(QStringLiteral("#######0.00"), v); }
QString Texto(double v) { return runtime::FloatToStr(v); }
QString Aspas(const QString &s) { return runtime::AnsiQuotedStr(s, u'"'); }
double Centavos(double v) { return ZynUtils::ArredondaSimples(-2, v); }

// The marker of pPastaLog ("/*text*/folder"): the text between the brackets, trimmed, or empty.
QString Marcador(const QString &PastaLog) {
  const int abre = PastaLog.indexOf(QStringLiteral("/*")), fecha = PastaLog.indexOf(QStringLiteral("*/"));
  if (abre < 0 || fecha < abre) return {};
  QString m = PastaLog.mid(abre, fecha - abre);
  m.remove(QStringLiteral("*/"), Qt::CaseInsensitive);
  m.remove(QStringLiteral("/*"), Qt::CaseInsensitive);
  return m.trimmed();
}

// Whether the dealership's state keeps the moving weighted average.
bool UsaMediaMovel(const TContextoUnidade &Ctx, data::Connection &Conexao) {
  auto uf = Conexao.Prepare(QStringLiteral("select USA_MEDIA_MOVEL_PONDERADA from GER_ESTADO where UF = :UF"));
  uf->SetParam(QStringLiteral("UF"), Ctx.Contexto().UFRevenda());
  uf->Execute();
  const bool usa = uf->Fetch() && !uf->IsNull(0) && QString::fromUtf8(uf->GetText(0)).trimmed() == u"S";
  uf->CloseCursor();
  return usa;
}

// One rebuild of the averages, inside its transaction: the key and range, the marker, the logs,
// the working rows and the running balance and averages of the part being replayed. The steps
// run in the order of BuscaMediaImpostos.
struct TCalculoMedia {
  data::Connection &Conexao;
  const int pEmpresa, pRevenda, PItemEstoque;
  const TDateTime inicio, fimExclusivo;
  const QString &marcador;
  const bool reconstroi;
  const QString bancoDados;
  TLogs *logs;  // none without a log folder
  const bool umItem = PItemEstoque >= 1;
  const QString empresa = QString::number(pEmpresa), revenda = QString::number(pRevenda);

  std::map<TChave, TLinha> linhas;  // in IDX_TIPO order: the company and dealership are fixed
  std::unique_ptr<data::Statement> abertura, anterior;
  double saldo = 0, icmsOp = 0, icmsSt = 0, baseSt = 0, fcpSt = 0;

  void bindChave(data::Statement &St) {
    St.SetParam(QStringLiteral("EMPRESA"), pEmpresa);
    St.SetParam(QStringLiteral("REVENDA"), pRevenda);
    if (umItem) St.SetParam(QStringLiteral("ITEM"), PItemEstoque);
  }

  // The stored averages of the range go. The row of the day before it goes only where a rebuilt
  // opening row takes its place (GravaMedias): a part not moved in the range keeps its last row.
  void ApagaMedias() {
    auto apaga = Conexao.Prepare(
        QStringLiteral("delete from EFD_MEDIA_MOVEL_PONDERADA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                       "DTA_OPERACAO between :INICIO and :FIM") +
        (umItem ? QStringLiteral(" and ITEM_ESTOQUE = :ITEM") : QString()));
    bindChave(*apaga);
    apaga->SetParam(QStringLiteral("INICIO"), inicio, data::FieldType::Date);
    apaga->SetParam(QStringLiteral("FIM"), runtime::IncDay(fimExclusivo, -1), data::FieldType::Date);
    apaga->Execute();
  }

  // The part's opening averages rebuilt from its last entries before the range, each taking what
  // is still to cover of the opening balance, and the opening row of the day before the range.
  void ReconstroiAbertura(const TMovimento &m) {
    if (!abertura) abertura = Conexao.Prepare(SqlMovimento(true, true, bancoDados));
    abertura->SetParam(QStringLiteral("EMPRESA"), pEmpresa);
    abertura->SetParam(QStringLiteral("REVENDA"), pRevenda);
    abertura->SetParam(QStringLiteral("ITEM"), m.Item);
    abertura->SetParam(QStringLiteral("ANO"), runtime::YearOf(inicio));
    abertura->SetParam(QStringLiteral("MES"), runtime::MonthOf(inicio));
    abertura->SetParam(QStringLiteral("INICIO"), inicio, data::FieldType::DateTime);
    abertura->Execute();
    double falta = m.QtdContabil, tomadas = 0;
    QString trilha;
    while (falta > 0 && abertura->Fetch()) {
      const TMovimento e = Le(*abertura);
      const double agora = std::min(e.Quantidade, falta);
      icmsSt = Media(tomadas, icmsSt, agora, e.IcmsSt);
      baseSt = Media(tomadas, baseSt, agora, e.BaseSt);
      icmsOp = Media(tomadas, icmsOp, agora, e.Icms);
      fcpSt = Media(tomadas, fcpSt, agora, e.FcpSt);
      tomadas += e.Quantidade;
      falta -= agora;
      trilha += QStringLiteral(" NF:") + Texto(e.Nota) + QLatin1Char('=') + Texto(agora);
      if (logs)
        logs->SaldoInic({empresa, revenda, runtime::DateToStr(e.Data), e.ItemPub, QString::number(e.Item),
                         Valor(e.Quantidade), e.Tipo, Valor(agora), Valor(e.Icms), Valor(e.IcmsSt), Valor(e.BaseSt),
                         Valor(e.FcpSt), Aspas(trilha)});
    }
    abertura->CloseCursor();
    const int dia = int(runtime::IncDay(inicio, -1));
    TLinha &l = linhas[{m.Item, dia}];
    l.ItemPub = m.ItemPub;
    l.IcmsOp = icmsOp;
    l.IcmsSt = icmsSt;
    l.BaseSt = baseSt;
    l.FcpSt = fcpSt;
    l.Quantidade = m.QtdContabil;
    l.IniciaHistorico(marcador + QStringLiteral(" (") + Texto(m.QtdContabil) + trilha + QLatin1Char(')'));
    if (logs)
      logs->PorNota({empresa, revenda, runtime::DateToStr(dia), l.ItemPub, QString::number(m.Item),
                     Valor(m.QtdContabil), QStringLiteral("I"), Valor(l.Quantidade), Valor(l.IcmsOp),
                     Valor(l.IcmsSt), Valor(l.BaseSt), Valor(l.FcpSt), {}, {}, {}, {}, Aspas(l.Historico)});
  }

  // The part's opening averages as last stored before the range (0 without a row).
  void UltimaMediaGravada(const TMovimento &m) {
    if (!anterior)
      anterior = Conexao.Prepare(QStringLiteral(
          "select VL_UNIT_ICMS_OP_ESTOQUE, VL_UNIT_ICMS_ST_ESTOQUE, VL_BASE_ICMS_ST_ESTOQUE, "
          "VL_UNIT_FCP_ICMS_ST_ESTOQUE from EFD_MEDIA_MOVEL_PONDERADA where EMPRESA = :EMPRESA and REVENDA = "
          ":REVENDA and ITEM_ESTOQUE = :ITEM and DTA_OPERACAO < :INICIO order by DTA_OPERACAO desc"));
    anterior->SetParam(QStringLiteral("EMPRESA"), pEmpresa);
    anterior->SetParam(QStringLiteral("REVENDA"), pRevenda);
    anterior->SetParam(QStringLiteral("ITEM"), m.Item);
    anterior->SetParam(QStringLiteral("INICIO"), inicio, data::FieldType::Date);
    anterior->Execute();
    if (anterior->Fetch()) {
      icmsOp = Soma(*anterior, 0);
      icmsSt = Soma(*anterior, 1);
      baseSt = Soma(*anterior, 2);
      fcpSt = Soma(*anterior, 3);
    }
    anterior->CloseCursor();
  }

  // A new part: balance and averages from zero, or from its opening stock and opening averages.
  void IniciaItem(const TMovimento &m) {
    saldo = icmsOp = icmsSt = baseSt = fcpSt = 0;
    if (m.QtdContabil > 0) {
      saldo = m.QtdContabil;
      if (reconstroi)
        ReconstroiAbertura(m);
      else
        UltimaMediaGravada(m);
    }
    if (logs)
      logs->Geral({empresa, revenda, runtime::DateToStr(inicio), m.ItemPub,
                   QString::number(m.Item) + QStringLiteral(" SALDO INICIAL = "), Valor(m.QtdContabil)});
  }

  // One movement into the part's row of its day: an exit keeps the averages and lowers the
  // balance, an entry raises it and averages its values in; the row's trail grows. An exit beyond
  // the balance leaves it at 0, as the posting empties a part an exit takes beyond its stock: a
  // balance below 0 would hold the next entry's averages unset while its units are in stock (3
  // bought at 10.00 of ICMS each after 4 sold from none kept 0.00), and weigh the stock of later
  // entries short of what the stock holds.
  void AplicaMovimento(const TMovimento &m) {
    TLinha &l = linhas[{m.Item, int(runtime::DateOf(m.Data))}];
    if (l.ItemPub.isEmpty()) l.ItemPub = m.ItemPub;
    QString sinal;
    if (m.Tipo == u"S") {
      l.IcmsOp = icmsOp;
      l.IcmsSt = icmsSt;
      l.BaseSt = baseSt;
      l.FcpSt = fcpSt;
      saldo = std::max(saldo - m.Quantidade, 0.0);
      l.Quantidade = saldo;
      sinal = QStringLiteral("-");
    } else if (m.Quantidade > 0) {
      sinal = QStringLiteral("+");
      const double a = saldo, q = m.Quantidade;
      saldo += q;
      l.Quantidade = saldo;
      if (saldo > 0) {
        if (m.Subtipo == u"A" || m.Subtipo == u"D") {
          l.IcmsOp = icmsOp;
          l.IcmsSt = icmsSt;
          l.BaseSt = baseSt;
          l.FcpSt = fcpSt;
        } else {
          l.FcpSt = Media(a, fcpSt, q, m.FcpSt);
          if (m.IcmsSt > 0 || icmsSt > 0) {
            l.IcmsSt = Media(a, icmsSt, q, m.IcmsSt);
            if (m.BaseSt > 0 || baseSt > 0) l.BaseSt = Media(a, baseSt, q, m.BaseSt);
          }
          if (m.Icms > 0 || icmsOp > 0) l.IcmsOp = Media(a, icmsOp, q, m.Icms);
        }
      }
      icmsOp = l.IcmsOp;
      icmsSt = l.IcmsSt;
      baseSt = l.BaseSt;
      fcpSt = l.FcpSt;
    }
    l.Acrescenta(QLatin1Char(' ') + Texto(m.Nota) + QLatin1Char('(') + m.TipoTransacao + QLatin1Char(' ') + sinal +
                 Texto(m.Quantidade) + QStringLiteral(" Sld:") + Texto(l.Quantidade) + QLatin1Char(')'));
    if (logs) {
      const bool entrada = m.Tipo == u"E";
      logs->PorNota({empresa, revenda, runtime::DateToStr(m.Data), l.ItemPub, QString::number(m.Item),
                     Valor(m.Quantidade), m.Tipo, Valor(l.Quantidade), Valor(l.IcmsOp), Valor(l.IcmsSt),
                     Valor(l.BaseSt), Valor(l.FcpSt), entrada ? Valor(m.Icms) : QString(),
                     entrada ? Valor(m.IcmsSt) : QString(), entrada ? Valor(m.BaseSt) : QString(),
                     entrada ? Valor(m.FcpSt) : QString(), Aspas(l.Historico)});
    }
  }

  // The movements of the range in movement order, each part started at its first movement.
  void RepeteMovimentos() {
    auto mov = Conexao.Prepare(SqlMovimento(false, umItem, bancoDados));
    bindChave(*mov);
    mov->SetParam(QStringLiteral("ANO"), runtime::YearOf(inicio));
    mov->SetParam(QStringLiteral("MES"), runtime::MonthOf(inicio));
    mov->SetParam(QStringLiteral("INICIO"), inicio, data::FieldType::DateTime);
    mov->SetParam(QStringLiteral("FIM"), fimExclusivo, data::FieldType::DateTime);
    mov->Execute();
    bool primeiro = true;
    int itemAnterior = 0;
    while (mov->Fetch()) {
      const TMovimento m = Le(*mov);
      if (primeiro || m.Item != itemAnterior) {
        primeiro = false;
        itemAnterior = m.Item;
        IniciaItem(m);
      }
      AplicaMovimento(m);
    }
    mov->CloseCursor();
    abertura.reset();
    anterior.reset();
  }

  // The working rows worth storing, in key order, into EFD_MEDIA_MOVEL_PONDERADA: every row with
  // a value that is not 0. A rebuilt opening row replaces the row its part had on the day before
  // the range.
  void GravaMedias() {
    auto insere = Conexao.Prepare(QStringLiteral(
        "insert into EFD_MEDIA_MOVEL_PONDERADA (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_OPERACAO, VL_UNIT_ICMS_OP_ESTOQUE, "
        "VL_UNIT_ICMS_ST_ESTOQUE, VL_BASE_ICMS_ST_ESTOQUE, VL_UNIT_FCP_ICMS_ST_ESTOQUE, HISTORICO) values (:EMPRESA, "
        ":REVENDA, :ITEM, :DIA, :OP, :ST, :BASE, :FCP, :HISTORICO)"));
    std::unique_ptr<data::Statement> apagaAbertura;
    for (const auto &[chave, l] : linhas) {
      if (l.Quantidade == 0 && l.IcmsOp == 0 && l.IcmsSt == 0 && l.BaseSt == 0 && l.FcpSt == 0) continue;
      if (chave.second < int(inicio)) {
        if (!apagaAbertura)
          apagaAbertura = Conexao.Prepare(
              QStringLiteral("delete from EFD_MEDIA_MOVEL_PONDERADA where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                             "and ITEM_ESTOQUE = :ITEM and DTA_OPERACAO = :DIA"));
        apagaAbertura->SetParam(QStringLiteral("EMPRESA"), pEmpresa);
        apagaAbertura->SetParam(QStringLiteral("REVENDA"), pRevenda);
        apagaAbertura->SetParam(QStringLiteral("ITEM"), chave.first);
        apagaAbertura->SetParam(QStringLiteral("DIA"), double(chave.second), data::FieldType::Date);
        apagaAbertura->Execute();
      }
      insere->SetParam(QStringLiteral("EMPRESA"), pEmpresa);
      insere->SetParam(QStringLiteral("REVENDA"), pRevenda);
      insere->SetParam(QStringLiteral("ITEM"), chave.first);
      insere->SetParam(QStringLiteral("DIA"), double(chave.second), data::FieldType::Date);
      insere->SetParam(QStringLiteral("OP"), Centavos(l.IcmsOp), data::FieldType::Float);
      insere->SetParam(QStringLiteral("ST"), Centavos(l.IcmsSt), data::FieldType::Float);
      insere->SetParam(QStringLiteral("BASE"), Centavos(l.BaseSt), data::FieldType::Float);
      insere->SetParam(QStringLiteral("FCP"), Centavos(l.FcpSt), data::FieldType::Float);
      insere->SetParam(QStringLiteral("HISTORICO"), l.Historico);
      insere->Execute();
      if (logs)
        logs->Geral({empresa, revenda, runtime::DateToStr(chave.second), l.ItemPub, QString::number(chave.first),
                     Valor(l.Quantidade), Valor(l.IcmsOp), Valor(l.IcmsSt), Valor(l.BaseSt), Valor(l.FcpSt),
                     Aspas(l.Historico)});
    }
  }
};

}  // namespace

QString ConsultaMovimento(bool UmItem, const QString &BancoDados) { return SqlMovimento(false, UmItem, BancoDados); }

double Media(double A, double M, double Q, double U) {
  // An average lies between its inputs: below zero there is no stock left to carry the earlier
  // average, and weighing it by a negative balance would push the result outside them.
  const double a = std::max(A, 0.0);
  if (a + Q == 0) return 0;
  return ZynUtils::Arredonda(-2, (a * M + Q * U) / (a + Q));
}

void BuscaMediaImpostos(const TContextoUnidade &Ctx, data::Connection &Conexao, int pEmpresa, int pRevenda,
                        int PItemEstoque, TDateTime pDtaInicio, TDateTime pDtaFim, const QString &pPastaLog) {
  QString pasta = pPastaLog;
  const QString marcador = Marcador(pasta);
  const bool reconstroi = !marcador.isEmpty() && pasta.contains(marcador);
  if (reconstroi) pasta = pasta.mid(pasta.indexOf(QStringLiteral("*/")) + 2).trimmed();
  if (!UsaMediaMovel(Ctx, Conexao)) return;

  const TDateTime inicio = runtime::DateOf(ZynUtils::PrimeiroDiaTdt(pDtaInicio));
  // The range ends with the last day of its month, whatever the time of its movements.
  const TDateTime fimExclusivo = runtime::IncDay(runtime::DateOf(ZynUtils::UltimoDiaTdt(pDtaFim)), 1);
  std::unique_ptr<TLogs> logs;
  if (!pasta.isEmpty()) logs = std::make_unique<TLogs>(pasta, pEmpresa, pRevenda);

  data::InTransaction(Conexao, [&] {
    TCalculoMedia c{Conexao,  pEmpresa,   pRevenda,   PItemEstoque,
                    inicio,   fimExclusivo, marcador, reconstroi,
                    Ctx.Contexto().BancoDados(), logs.get()};
    c.ApagaMedias();
    c.RepeteMovimentos();
    c.GravaMedias();
    if (logs) logs->Conclui();
  });
}

}  // namespace MediaMovelPonderada
