// Import-content (FCI) quantities per part and code, and the parts integration log.
#include <QFile>
#include <algorithm>
#include <functional>
#include <vector>
#include <QtDebug>

#include "common/zynutils/SqlBuilders.h"
#include "common/zynutils/Textos.h"
#include "core/configuracao/Instalacao.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/data/Connection.h"
#include "platform/encoding/AnsiText.h"
#include "platform/os/WholeFile.h"

namespace {

// "1.234,5" as the invoice line holds it, read as a number: the first "." is a thousands mark,
// the first "," the decimal one. Anything that is then not a plain number is refused.
double NumeroDaLinha(QString Texto, bool RemovePonto) {
  if (RemovePonto) {
    const int ponto = Texto.indexOf(QLatin1Char('.'));
    if (ponto >= 0) Texto.remove(ponto, 1);
  }
  const int virgula = Texto.indexOf(QLatin1Char(','));
  if (virgula >= 0) Texto[virgula] = QLatin1Char('.');
  if (Texto.trimmed().isEmpty()) Texto = QStringLiteral("0");
  return ZynUtils::NumeroSQL(Texto).trimmed().toDouble();
}

void ExecutaLigado(data::Connection &Conexao, const QString &Sql, const std::function<void(data::Statement &)> &Liga) {
  auto st = Conexao.Prepare(Sql);
  Liga(*st);
  st->Execute();
}

}  // namespace

void TdmPecaServer::AtualizaFCIItem(data::Connection &Conexao, const QString &Operacao, int Empresa, int Revenda,
                                    const QString &TipoLetra, const QString &SubtipoLetra, int Item,
                                    const QString &CodigosFCI, const QString &PercentuaisImportacao,
                                    const QString &QuantidadesFCI, TDateTime DataHoraEntrada) {
  const int n = ZynUtils::ContaCampos(CodigosFCI, QStringLiteral(","));
  const int m = ZynUtils::ContaCampos(PercentuaisImportacao, QStringLiteral(";"));
  if (n == 1) {
    GravaQuantidadeFCI(Conexao, Operacao, Empresa, Revenda, TipoLetra, SubtipoLetra, Item, CodigosFCI,
                       PercentuaisImportacao, DataHoraEntrada, QuantidadesFCI);
    return;
  }
  for (int i = 1; i <= n; ++i) {
    const QString percentual =
        n < m ? QStringLiteral("0,00") : ZynUtils::ExtraiCampo(PercentuaisImportacao, i, QLatin1Char(';'));
    GravaQuantidadeFCI(Conexao, Operacao, Empresa, Revenda, TipoLetra, SubtipoLetra, Item,
                       ZynUtils::ExtraiCampo(CodigosFCI, i, QLatin1Char(',')), percentual, DataHoraEntrada,
                       ZynUtils::ExtraiCampo(QuantidadesFCI, i, QLatin1Char(';')));
  }
}

void TdmPecaServer::GravaQuantidadeFCI(data::Connection &Conexao, const QString &Operacao, int Empresa, int Revenda,
                                       const QString &TipoLetra, const QString &SubtipoLetra, int Item,
                                       const QString &CodigoFCI, const QString &PercentualImportacao,
                                       TDateTime DataHoraEntrada, const QString &Quantidade) {
  const double q = NumeroDaLinha(Quantidade, true);
  const double percentual = NumeroDaLinha(PercentualImportacao, false);
  const bool desfaz = Operacao == u"C" || Operacao == u"E";
  const bool devolucao = SubtipoLetra == u"D";
  const bool entrada = TipoLetra == u"E";
  const QString chave = QStringLiteral(" where EMPRESA = :E and REVENDA = :R and ITEM_ESTOQUE = :I");
  const QString chaveCodigo = chave + QStringLiteral(" and CODIGO_FCI = :C");
  auto liga = [&](data::Statement &st) {
    st.SetParam(QStringLiteral("E"), Empresa);
    st.SetParam(QStringLiteral("R"), Revenda);
    st.SetParam(QStringLiteral("I"), Item);
    if (st.HasParam(QStringLiteral("C"))) st.SetParam(QStringLiteral("C"), CodigoFCI);
    if (st.HasParam(QStringLiteral("Q"))) st.SetParam(QStringLiteral("Q"), q, data::FieldType::Float);
    if (st.HasParam(QStringLiteral("D"))) st.SetParam(QStringLiteral("D"), DataHoraEntrada, data::FieldType::DateTime);
    if (st.HasParam(QStringLiteral("P"))) st.SetParam(QStringLiteral("P"), percentual, data::FieldType::Float);
  };

  if (entrada && !devolucao && !desfaz) {
        // By code as well: the codes of one line share its date-time, and one code's row must not
    // take another's quantity.
    auto busca = Conexao.Prepare(QStringLiteral("select EMPRESA from PEC_ITEM_REVENDA_FCI") + chaveCodigo +
                                 QStringLiteral(" and DTA_ENTRADA = :D"));
    liga(*busca);
    busca->Execute();
    const bool existe = busca->Fetch() && !busca->IsNull(0) && busca->GetInt32(0) > 0;
    busca->CloseCursor();
    if (existe)
      ExecutaLigado(Conexao,
              QStringLiteral("update PEC_ITEM_REVENDA_FCI set QTD_ENTRADA = coalesce(QTD_ENTRADA, 0) + :Q") + chaveCodigo +
                  QStringLiteral(" and DTA_ENTRADA = :D"),
              liga);
    else
      ExecutaLigado(Conexao,
              QStringLiteral("insert into PEC_ITEM_REVENDA_FCI (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_ENTRADA, "
                             "QTD_ENTRADA, CODIGO_FCI, PRC_IMPORTACAO_CI) values (:E, :R, :I, :D, :Q, :C, :P)"),
              liga);
  } else if (desfaz && !devolucao && entrada) {
    // Rows of the code hold other invoices' entries too: take this quantity back from the newest
    // rows and drop only what it empties.
    auto linhas = Conexao.Prepare(QStringLiteral("select DTA_ENTRADA, coalesce(QTD_ENTRADA, 0) from "
                                                 "PEC_ITEM_REVENDA_FCI") +
                                  chaveCodigo + QStringLiteral(" order by DTA_ENTRADA desc"));
    liga(*linhas);
    linhas->Execute();
    std::vector<std::pair<TDateTime, double>> rows;
    while (linhas->Fetch()) rows.emplace_back(linhas->GetDateTime(0), linhas->GetValue(1).toDouble());
    double resta = q;
    for (const auto &[dta, qtd] : rows) {
      if (resta <= 0) break;
      // A row with nothing left to give was not emptied by this entry: it keeps its exits.
      if (qtd <= 1e-9) continue;
      const double tira = std::min(resta, qtd);
      resta -= tira;
      const bool zera = qtd - tira <= 1e-9;
      auto st = Conexao.Prepare(
          (zera ? QStringLiteral("delete from PEC_ITEM_REVENDA_FCI")
                : QStringLiteral("update PEC_ITEM_REVENDA_FCI set QTD_ENTRADA = coalesce(QTD_ENTRADA, 0) - :Q")) +
          chaveCodigo + QStringLiteral(" and DTA_ENTRADA = :D"));
      liga(*st);
      st->SetParam(QStringLiteral("D"), dta, data::FieldType::DateTime);
      if (!zera) st->SetParam(QStringLiteral("Q"), tira, data::FieldType::Float);
      st->Execute();
    }
  } else if (!devolucao && !entrada && (desfaz || TipoLetra == u"S")) {
    // A sale counts once over the code: it draws from the oldest entries first, each up to what
    // it has left, and what no entry has left stays on the newest. Cancelling it takes the exits
    // back from the newest rows first, so another sale's exits on older rows stay.
    auto linhas = Conexao.Prepare(QStringLiteral("select DTA_ENTRADA, coalesce(QTD_ENTRADA, 0), coalesce(QTD_SAIDA, 0) "
                                                 "from PEC_ITEM_REVENDA_FCI") +
                                  chaveCodigo + QStringLiteral(" order by DTA_ENTRADA") +
                                  (desfaz ? QStringLiteral(" desc") : QString()));
    liga(*linhas);
    linhas->Execute();
    struct Linha {
      TDateTime dta;
      double livre;
    };
    std::vector<Linha> rows;
    while (linhas->Fetch()) {
      const double qtdEntrada = linhas->GetValue(1).toDouble(), qtdSaida = linhas->GetValue(2).toDouble();
      rows.push_back({linhas->GetDateTime(0), desfaz ? qtdSaida : qtdEntrada - qtdSaida});
    }
    linhas->CloseCursor();
    double resta = q;
    for (std::size_t i = 0; i < rows.size() && resta > 1e-9; ++i) {
      const bool ultima = i + 1 == rows.size();
      const double move = !desfaz && ultima ? resta : std::min(resta, std::max(rows[i].livre, 0.0));
      if (move <= 1e-9) continue;
      resta -= move;
      auto st = Conexao.Prepare(QStringLiteral("update PEC_ITEM_REVENDA_FCI set QTD_SAIDA = coalesce(QTD_SAIDA, 0) ") +
                                (desfaz ? QStringLiteral("- :Q") : QStringLiteral("+ :Q")) + chaveCodigo +
                                QStringLiteral(" and DTA_ENTRADA = :D"));
      liga(*st);
      st->SetParam(QStringLiteral("D"), rows[i].dta, data::FieldType::DateTime);
      st->SetParam(QStringLiteral("Q"), move, data::FieldType::Float);
      st->Execute();
    }
  } else if (devolucao && (desfaz || entrada || TipoLetra == u"S")) {
    // A return counts once over the code, as a sale does, and moves the entries only: the
    // customer's return adds to them, the return to the supplier takes from them. Its
    // cancellation does the opposite and nothing more; moving the units to the exits as well
    // would count them twice (a customer's return cancelled left the code one unit short per
    // unit, a return to the supplier cancelled wiped sales' exits). What is taken comes from the
    // newest rows first, each up to what it holds; what is added, or what no row had left to
    // take, lands on the newest row.
    const bool tiraDasEntradas = entrada == desfaz;
    const QString tira = tiraDasEntradas ? QStringLiteral("QTD_ENTRADA") : QString();
    const QString soma = tiraDasEntradas ? QString() : QStringLiteral("QTD_ENTRADA");
    auto linhas = Conexao.Prepare(QStringLiteral("select DTA_ENTRADA, coalesce(") +
                                  (tira.isEmpty() ? QStringLiteral("0") : tira) +
                                  QStringLiteral(", 0) from PEC_ITEM_REVENDA_FCI") + chaveCodigo +
                                  QStringLiteral(" order by DTA_ENTRADA desc"));
    liga(*linhas);
    linhas->Execute();
    std::vector<std::pair<TDateTime, double>> rows;
    while (linhas->Fetch()) rows.emplace_back(linhas->GetDateTime(0), linhas->GetValue(1).toDouble());
    linhas->CloseCursor();
    const auto move = [&](const TDateTime &Dta, double Tira, double Soma) {
      QStringList sets;
      if (Tira > 0) sets << tira + QStringLiteral(" = coalesce(") + tira + QStringLiteral(", 0) - :T");
      if (Soma > 0) sets << soma + QStringLiteral(" = coalesce(") + soma + QStringLiteral(", 0) + :S");
      if (sets.isEmpty()) return;
      auto st = Conexao.Prepare(QStringLiteral("update PEC_ITEM_REVENDA_FCI set ") + sets.join(QStringLiteral(", ")) +
                                chaveCodigo + QStringLiteral(" and DTA_ENTRADA = :D"));
      liga(*st);
      st->SetParam(QStringLiteral("D"), Dta, data::FieldType::DateTime);
      if (Tira > 0) st->SetParam(QStringLiteral("T"), Tira, data::FieldType::Float);
      if (Soma > 0) st->SetParam(QStringLiteral("S"), Soma, data::FieldType::Float);
      st->Execute();
    };
    double resta = q;
    if (!tira.isEmpty())
      for (const auto &[dta, qtd] : rows) {
        if (resta <= 1e-9) break;
        const double tirada = std::min(resta, std::max(qtd, 0.0));
        if (tirada <= 1e-9) continue;
        resta -= tirada;
        move(dta, tirada, 0);
      }
    if (resta > 1e-9 && !soma.isEmpty() && !rows.empty()) move(rows.front().first, 0, resta);
  }

  ExecutaLigado(Conexao,
          QStringLiteral("update PEC_ITEM_REVENDA_FCI set QTD_SAIDA = 0") + chaveCodigo +
              QStringLiteral(" and coalesce(QTD_SAIDA, 0) < 0"),
          liga);
  ExecutaLigado(Conexao,
          QStringLiteral("update PEC_ITEM_REVENDA_FCI set QTD_ENTRADA = 0") + chaveCodigo +
              QStringLiteral(" and coalesce(QTD_ENTRADA, 0) < 0"),
          liga);
}

void TdmPecaServer::GravaLogIntegraPecas(const QString &PTexto) {
  const QString caminho = Configuracao::DiretorioExecutavel() + QStringLiteral("/integrapecas.txt");
  QString texto = PTexto;
  if (!texto.endsWith(QLatin1Char('\n'))) texto += QStringLiteral("\r\n");
  QString erro;
  if (!os::WriteWholeFile(caminho, encoding::ToWindows1252(texto), &erro))
    qWarning("integrapecas.txt não gravado (%s): %s", qPrintable(caminho), qPrintable(erro));
}
