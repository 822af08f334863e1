// The apportionment of a sale's additional values (freight, insurance, packaging, financial
// charges) over its item lines, to the cent.

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "platform/data/Connection.h"
#include "platform/data/RecordWalk.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Exceptions.h"

namespace {

double Centavos(double Valor) { return ZynUtils::Arredonda(-2, Valor); }

const char *const kCampos[] = {"VAL_FRETE", "VAL_SEGURO", "VAL_EMBALAGEM", "VAL_ENCARGOS_FINANCEIROS"};

int Codigo(const QString &Texto, const QString &Nome) {
  const double v = ZynUtils::NumeroSQL(Texto).trimmed().toDouble();
  if (v != std::trunc(v) || std::fabs(v) > 2147483647.0)
    throw runtime::Exception(QStringLiteral("Código de %1 inválido: [%2]").arg(Nome, Texto));
  return static_cast<int>(v);
}

}  // namespace

void TdmFuncoesGerais::RateioDadosAdicionais(data::ClientDataSet *dtsTabelaRateio, int PContato,
                                             const QString &POrigem, const QString &PEmpresa,
                                             const QString &PRevenda, double PTotalPecas,
                                             const QString &QuantidadeQTde) {
  try {
    if (!dtsTabelaRateio) throw runtime::Exception(QStringLiteral("Tabela do rateio não informada."));
    data::ClientDataSet &itens = *dtsTabelaRateio;
    // Company and dealership come as text from the screens: whole numbers only ("1.0" is 1). A
    // fraction would name no row, and the lines would quietly get nothing.
    const int empresa = Codigo(PEmpresa, QStringLiteral("empresa"));
    const int revenda = Codigo(PRevenda, QStringLiteral("revenda"));
    const bool parcial = QuantidadeQTde == u"QL";
    auto campo = [&itens](const char *nome) -> data::Field & { return itens.FieldByName(QString::fromLatin1(nome)); };

    double total = PTotalPecas;
    if (parcial) {
      total = 0;
      for (itens.First(); !itens.Eof(); itens.Next())
        total += Centavos(campo("QUANTIDADE").AsFloat() * campo("VAL_UNITARIO").AsFloat() -
                          campo("VAL_DESCONTO").AsFloat());
    }

    double valores[4] = {0, 0, 0, 0};
    cdsRateio.Close();
    cdsRateio.SetCommandText(QStringLiteral(
        "select VAL_FRETE, VAL_SEGURO, VAL_EMBALAGEM, VAL_ENCARGOS_FINANCEIROS from FAT_DADO_ADICIONAL where EMPRESA = "
        ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and ORIGEM = :ORIGEM"));
    cdsRateio.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    cdsRateio.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(revenda);
    cdsRateio.ParamByName(QStringLiteral("CONTATO")).SetAsInteger(PContato);
    cdsRateio.ParamByName(QStringLiteral("ORIGEM")).SetAsString(POrigem);
    cdsRateio.Open();
    if (!cdsRateio.IsEmpty()) {
      cdsRateio.First();
      for (int k = 0; k < 4; ++k) valores[k] = cdsRateio.FieldByName(QString::fromLatin1(kCampos[k])).AsFloat();
    }
    cdsRateio.Close();

    if (std::fabs(total) <= 0.001) return;
    if (parcial && total < PTotalPecas)
      for (double &v : valores)
        if (v > 0) v = Centavos(total * 100 / PTotalPecas / 100 * v);

    const bool porTotal = POrigem.contains(QLatin1Char('L'));
    const char *quantidade = QuantidadeQTde.startsWith(QLatin1Char('Q')) ? "QUANTIDADE" : "QTDE";
    double somas[4] = {0, 0, 0, 0};
    std::optional<data::Bookmark> primeiraComValor;
    // The screen's grid may sort or filter the lines on an apportioned column, which moves a line
    // at its post.
    data::ForEachRecord(itens, [&] {
      itens.Edit();
      const double base =
          porTotal ? Centavos(campo("VAL_TOTAL_NOTA_ITEM").AsFloat() - campo("VAL_DESCONTO").AsFloat())
                   : Centavos(campo(quantidade).AsFloat() * campo("VAL_UNITARIO").AsFloat() -
                              campo("VAL_DESCONTO").AsFloat());
      for (int k = 0; k < 4; ++k) {
        campo(kCampos[k]).SetAsFloat(Centavos(base * 100 / total / 100 * valores[k]));
        somas[k] += campo(kCampos[k]).AsFloat();
      }
      itens.Post();
      if (base != 0 && !primeiraComValor) primeiraComValor = itens.GetBookmark();
    });

    double restos[4] = {0, 0, 0, 0};
    bool algum = false;
    for (int k = 0; k < 4; ++k)
      if (std::fabs(valores[k] - somas[k]) > 0.005) {
        restos[k] = valores[k] - somas[k];
        algum = true;
      }
    if (!algum) return;
    // A remainder goes to the first line that already carries that kind. A cent the lines must
    // give back takes no line from above zero to below it: what the first cannot give comes from
    // the next ones (their shares add up to more than the total, so they always can). A line
    // whose discount passes its value holds a negative share, which giving back only enlarges.
    data::ForEachRecord(itens, [&] {
      for (int k = 0; k < 4; ++k) {
        const double atual = campo(kCampos[k]).AsFloat();
        if (restos[k] == 0 || atual == 0) continue;
        const double parte = restos[k] > 0 || atual < 0 ? restos[k] : std::max(restos[k], -atual);
        itens.Edit();
        campo(kCampos[k]).SetAsFloat(Centavos(atual + parte));
        itens.Post();
        restos[k] = std::fabs(restos[k] - parte) > 0.005 ? restos[k] - parte : 0;
      }
    });
    // Shares too small to reach a cent on any line: the value would vanish from the invoice, so
    // it goes to the first line that has a value of its own.
    if (primeiraComValor && itens.BookmarkValid(*primeiraComValor)) {
      itens.GotoBookmark(*primeiraComValor);
      for (int k = 0; k < 4; ++k) {
        if (restos[k] <= 0) continue;
        itens.Edit();
        campo(kCampos[k]).SetAsFloat(Centavos(campo(kCampos[k]).AsFloat() + restos[k]));
        itens.Post();
      }
    }
  } catch (const std::exception &e) {
    // The row being edited when it failed goes back; the rows posted before keep their shares.
    if (dtsTabelaRateio && dtsTabelaRateio->State() != data::DataSetState::Browse &&
        dtsTabelaRateio->State() != data::DataSetState::Inactive) {
      try {
        dtsTabelaRateio->Cancel();
      } catch (...) {
      }
    }
    UAplicacao::MensagemDlg(QStringLiteral("Erro ao realizar o rateio dos dados adicionais - ") + data::ErrorText(e),
                            dialogs::Kind::Error, dialogs::Button::Ok);
  }
}
