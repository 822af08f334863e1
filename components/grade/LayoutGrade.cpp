#include "components/grade/LayoutGrade.h"

#include "common/json/Json.h"

namespace ULayoutGrade {

namespace {
constexpr char kInicio[] = "<LAYOUT-GRADE>";
constexpr char kFim[] = "</LAYOUT-GRADE>";
}  // namespace

QByteArray Escreve(const TLayout &Layout) {
  ZynUtils::Json colunas = ZynUtils::Json::array();
  for (const TColuna &c : Layout.Colunas) {
    ZynUtils::Json coluna = {{"campo", c.Campo.toStdString()}};
    if (c.Largura) coluna["largura"] = *c.Largura;
    colunas.push_back(std::move(coluna));
  }
  ZynUtils::Json j;
  j["colunas"] = std::move(colunas);
  j["ordem"] = {{"campo", Layout.OrdemCampo.toStdString()}, {"decrescente", Layout.OrdemDecrescente}};
  return QByteArray(kInicio) +
         QByteArray::fromStdString(j.dump(-1, ' ', true, ZynUtils::Json::error_handler_t::replace)) + QByteArray(kFim);
}

std::optional<TLayout> Le(const QByteArray &Valor, QByteArray *Trecho) {
  const qsizetype a = Valor.indexOf(kInicio);
  const qsizetype b = Valor.indexOf(kFim);
  if (a < 0 || b < a) return std::nullopt;
  const qsizetype inicio = a + qsizetype(sizeof kInicio - 1);
  ZynUtils::Json j;
  if (!ZynUtils::ParseJSON(std::string_view(Valor.constData() + inicio, size_t(b - inicio)), j)) return std::nullopt;
  if (!j.is_object() || !j.contains("colunas") || !j["colunas"].is_array()) return std::nullopt;
  TLayout layout;
  for (const auto &col : j["colunas"]) {
    if (!col.is_object() || !col.contains("campo") || !col["campo"].is_string()) continue;
    TColuna c{QString::fromStdString(col["campo"].get<std::string>()), std::nullopt};
    if (col.contains("largura") && col["largura"].is_number_integer()) {
      const auto largura = col["largura"].get<long long>();
      if (largura >= 0 && largura <= std::numeric_limits<int>::max()) c.Largura = int(largura);
    }
    layout.Colunas.push_back(std::move(c));
  }
  if (j.contains("ordem") && j["ordem"].is_object()) {
    const auto &o = j["ordem"];
    if (o.contains("campo") && o["campo"].is_string()) layout.OrdemCampo = QString::fromStdString(o["campo"].get<std::string>());
    if (o.contains("decrescente") && o["decrescente"].is_boolean()) layout.OrdemDecrescente = o["decrescente"].get<bool>();
  }
  if (Trecho) *Trecho = Valor.mid(a, b + qsizetype(sizeof kFim - 1) - a);
  return layout;
}

}  // namespace ULayoutGrade
