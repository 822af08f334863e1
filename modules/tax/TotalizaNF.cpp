// Invoice header totals of the general functions module: the goods, ICMS, retained-ICMS and IPI
// totals of an invoice recomputed from its item lines.

#include "modules/tax/TotalizaNF.h"

#include "core/conexao/ContextoUnidade.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"

namespace TotalizaNF {

void Totaliza(const TContextoUnidade &Ctx, data::ClientDataSet &cdsPCapa) {
  if (cdsPCapa.IsEmpty())
    throw runtime::Exception(QStringLiteral("Cabeçalho da nota fiscal sem registro para totalizar."));
  // The caller's cursor stays where it was: only the first record names the invoice.
  const int posicao = cdsPCapa.RecNo();
  cdsPCapa.First();
  const int empresa = cdsPCapa.FieldByName(QStringLiteral("EMPRESA")).AsInteger();
  const int revenda = cdsPCapa.FieldByName(QStringLiteral("REVENDA")).AsInteger();
  const int numero = cdsPCapa.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger();
  const QString serie = cdsPCapa.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).AsString();
  const QString transacao = cdsPCapa.FieldByName(QStringLiteral("TIPO_TRANSACAO")).AsString();
  // The counter is part of the invoice's key: a header packet that carries it names its own
  // invoice, whose lines and header are the ones totalled (without it, the counter-0 invoice).
  // Taken as 0 always, a packet of counter 1 rewrote the counter-0 invoice and left its own as it
  // was, without a word.
  const data::Field *campoContador = cdsPCapa.FindField(QStringLiteral("CONTADOR"));
  const int contador = campoContador && !campoContador->IsNull() ? campoContador->AsInteger() : 0;
  cdsPCapa.SetRecNo(posicao);

  const QString chave = QStringLiteral(
      " where EMPRESA = :E and REVENDA = :R and NUMERO_NOTA_FISCAL = :N and SERIE_NOTA_FISCAL = :S and "
      "TIPO_TRANSACAO = :T and CONTADOR = :CT");
  auto parametros = [&](std::initializer_list<UConsultaValor::TParam> antes) {
    std::vector<UConsultaValor::TParam> p(antes);
    p.insert(p.end(),
             {{"E", empresa}, {"R", revenda}, {"N", numero}, {"S", serie}, {"T", transacao}, {"CT", contador}});
    return p;
  };

  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  TConsultaUnidade sdsAuxClassificacao(Ctx, QStringLiteral("sdsAuxClassificacao"));
  const auto somas = parametros({});
  data::ClientDataSet &s = UConsultaUnidade::Abre(
      sdsAux,
      QStringLiteral("select sum(coalesce(VAL_TOTAL_REAL_ITEM, 0)), sum(coalesce(BASE_ICMS, 0)), "
                     "sum(coalesce(VAL_ICMS, 0)), sum(coalesce(VAL_BASE_ICM_RETIDO, 0)), "
                     "sum(coalesce(VAL_ICMS_RETIDO, 0)), sum(coalesce(VAL_IPI, 0)) from FAT_MOVIMENTO_ITEM") +
          chave,
      somas);
  // Each sum goes as its decimal text (15 significant digits, point, no grouping, no exponent), so
  // the header's two decimals round the decimal value: the item IPI keeps four, and a sum such as
  // 1.0050, held as the double 1.00499..., would otherwise lose its half cent.
  runtime::FormatSettings ponto;
  ponto.DecimalSeparator = u'.';
  auto soma = [&s, &ponto](int i) {
    return runtime::FloatToStrF(s.Fields(i).AsFloat(), runtime::TFloatFormat::ffFixed, 15, 18, ponto);
  };
  const double ipi = s.Fields(5).AsFloat();
  const auto valores = parametros({{"M", soma(0)},
                                   {"BI", soma(1)},
                                   {"VI", soma(2)},
                                   {"BR", soma(3)},
                                   {"VR", soma(4)},
                                   {"IPI", soma(5)},
                                   {"C", ipi > 0.001 ? QStringLiteral("S") : QStringLiteral("N")}});
  UConsultaUnidade::Executa(
      sdsAuxClassificacao,
      QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_MERCADORIA = :M, VAL_BASE_ICMS = :BI, "
                     "VAL_ICMS = :VI, VAL_BASE_ICM_RETIDO = :BR, VAL_ICMS_RETIDO = :VR, TOT_IPI = :IPI, "
                     "CALCULAR_IPI = :C") +
          chave,
      valores);
}

}  // namespace TotalizaNF
