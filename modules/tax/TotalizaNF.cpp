// Invoice header totals of the general functions module: the goods, ICMS, retained-ICMS and IPI
// totals of an invoice recomputed from its item lines.

#include "modules/tax/TotalizaNF.h"

#include "core/conexao/ContextoUnidade.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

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
  cdsPCapa.SetRecNo(posicao);

  const QString chave = QStringLiteral(
      " where EMPRESA = :E and REVENDA = :R and NUMERO_NOTA_FISCAL = :N and SERIE_NOTA_FISCAL = :S and "
      "TIPO_TRANSACAO = :T and CONTADOR = 0");
  auto parametros = [&](std::initializer_list<UConsultaValor::TParam> antes) {
    std::vector<UConsultaValor::TParam> p(antes);
    p.insert(p.end(), {{"E", empresa}, {"R", revenda}, {"N", numero}, {"S", serie}, {"T", transacao}});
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
  // Sums stay unrounded and bound as numbers, so no locale separator ever reaches the statement.
  auto soma = [&s](int i) { return QVariant(s.Fields(i).AsFloat()); };
  const double ipi = s.Fields(5).AsFloat();
  const auto Float = data::FieldType::Float;
  const auto valores = parametros({{"M", soma(0), Float},
                                   {"BI", soma(1), Float},
                                   {"VI", soma(2), Float},
                                   {"BR", soma(3), Float},
                                   {"VR", soma(4), Float},
                                   {"IPI", soma(5), Float},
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
