/*
 * Turns a grid layout into marked JSON text and back. Escreve builds one JSON object from a
 * TLayout and wraps it in the two markers; Le finds the markers in a longer text, parses what lies
 * between them and fills a new TLayout. The name tables are shared by both directions, so an enum
 * value is stored as a word and found again by its position. Reading is lenient: apart from the
 * column list, which has to be there, a part that is absent or of the wrong type is skipped and
 * its default stays.
 */
#include "components/grade/LayoutGrade.h"

#include "common/json/Json.h"

namespace ULayoutGrade {

namespace {
constexpr char kInicio[] = "<LAYOUT-GRADE>";
constexpr char kFim[] = "</LAYOUT-GRADE>";

using cxDBGridZyn::TFiltroColuna;
using cxDBGridZyn::TSumario;
using cxDBGridZyn::TTipoSumario;

// Indexed by the numeric value of TTipoSumario when writing, and by position when reading, so the
// order must follow the enum. LeSumarios counts to 5, the length of this table.
const char *const kTipos[] = {"contagem", "soma", "minimo", "maximo", "media"};
// Same rule for TFiltroColuna::TModo: position is the enum value, and the loop in Le runs over
// these 4 entries.
const char *const kModos[] = {"valores", "vazios", "naovazios", "personalizado"};

std::string Texto(const QString &s) { return s.toStdString(); }
// Gives an empty string both for a missing key and for a value that is not a string, so callers
// need a single isEmpty test.
QString Texto(const ZynUtils::Json &j, const char *nome) {
  return j.contains(nome) && j[nome].is_string() ? QString::fromStdString(j[nome].get<std::string>()) : QString();
}

ZynUtils::Json Sumarios(const std::vector<TSumario> &s) {
  ZynUtils::Json a = ZynUtils::Json::array();
  for (const TSumario &x : s) a.push_back({{"campo", Texto(x.Campo)}, {"tipo", kTipos[int(x.Tipo)]}});
  return a;
}

// Entries that are not objects, name no field or have an unknown type are left out one by one; the
// good ones around them are kept in order.
std::vector<TSumario> LeSumarios(const ZynUtils::Json &j) {
  std::vector<TSumario> r;
  if (!j.is_array()) return r;
  for (const auto &x : j) {
    if (!x.is_object()) continue;
    const QString tipo = Texto(x, "tipo");
    for (int t = 0; t < 5; ++t)
      if (tipo == QLatin1String(kTipos[t]) && !Texto(x, "campo").isEmpty())
        r.push_back({Texto(x, "campo"), TTipoSumario(t)});
  }
  return r;
}

}  // namespace

QByteArray Escreve(const TLayout &Layout) {
  ZynUtils::Json colunas = ZynUtils::Json::array();
  for (const TColuna &c : Layout.Colunas) {
    // The JSON library turns a list made only of pairs led by a string into an object, so the
    // inner braces yield {"campo": ...} and not an array.
    ZynUtils::Json coluna = {{"campo", c.Campo.toStdString()}};
    if (c.Largura) coluna["largura"] = *c.Largura;
    colunas.push_back(std::move(coluna));
  }
  ZynUtils::Json j;
  j["colunas"] = std::move(colunas);
  j["ordem"] = {{"campo", Layout.OrdemCampo.toStdString()}, {"decrescente", Layout.OrdemDecrescente}};
  ZynUtils::Json grupos = ZynUtils::Json::array();
  for (const QString &c : Layout.Agrupamento) grupos.push_back(Texto(c));
  j["agrupamento"] = std::move(grupos);
  j["caixaAgrupamento"] = Layout.CaixaAgrupamento;
  // The key is written only when the optional is set, so that an empty list (nothing hidden) and
  // no list at all remain different after reading back.
  if (Layout.Ocultas) {
    ZynUtils::Json ocultas = ZynUtils::Json::array();
    for (const QString &c : *Layout.Ocultas) ocultas.push_back(Texto(c));
    j["ocultas"] = std::move(ocultas);
  }
  ZynUtils::Json filtros = ZynUtils::Json::array();
  for (const TFiltroColuna &f : Layout.Filtros) {
    ZynUtils::Json valores = ZynUtils::Json::array();
    for (const QString &v : f.Valores) valores.push_back(Texto(v));
    filtros.push_back({{"campo", Texto(f.Campo)}, {"modo", kModos[int(f.Modo)]}, {"valores", std::move(valores)},
                       {"operador", Texto(f.Operador)}, {"valor", Texto(f.Valor)}});
  }
  j["filtros"] = std::move(filtros);
  j["sumarios"] = {{"rodape", Sumarios(Layout.SumariosRodape)}, {"grupo", Sumarios(Layout.SumariosGrupo)}};
  return QByteArray(kInicio) +
         QByteArray::fromStdString(j.dump(-1, ' ', true, ZynUtils::Json::error_handler_t::replace)) + QByteArray(kFim);
}

std::optional<TLayout> Le(const QByteArray &Valor, QByteArray *Trecho) {
  const qsizetype a = Valor.indexOf(kInicio);
  const qsizetype b = Valor.indexOf(kFim);
  // Either marker missing, or the first end marker standing before the start marker, means no
  // layout.
  if (a < 0 || b < a) return std::nullopt;
  // sizeof counts the terminating zero, hence the minus 1: with the start marker at 2, its 14
  // characters put the JSON at 16. The end marker cannot begin inside the start marker, so b -
  // inicio is never negative.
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
      // A width outside 0 to the int maximum, such as -1 or 3000000000, is dropped while the
      // column itself stays, with its width absent.
      if (largura >= 0 && largura <= std::numeric_limits<int>::max()) c.Largura = int(largura);
    }
    layout.Colunas.push_back(std::move(c));
  }
  if (j.contains("ordem") && j["ordem"].is_object()) {
    const auto &o = j["ordem"];
    if (o.contains("campo") && o["campo"].is_string()) layout.OrdemCampo = QString::fromStdString(o["campo"].get<std::string>());
    if (o.contains("decrescente") && o["decrescente"].is_boolean()) layout.OrdemDecrescente = o["decrescente"].get<bool>();
  }
  if (j.contains("agrupamento") && j["agrupamento"].is_array())
    for (const auto &c : j["agrupamento"])
      if (c.is_string()) layout.Agrupamento << QString::fromStdString(c.get<std::string>());
  if (j.contains("ocultas") && j["ocultas"].is_array()) {
    // Set before the loop, so an empty stored list still gives a present, empty Ocultas.
    layout.Ocultas.emplace();
    for (const auto &c : j["ocultas"])
      if (c.is_string()) *layout.Ocultas << QString::fromStdString(c.get<std::string>());
  }
  if (j.contains("caixaAgrupamento") && j["caixaAgrupamento"].is_boolean())
    layout.CaixaAgrupamento = j["caixaAgrupamento"].get<bool>();
  if (j.contains("filtros") && j["filtros"].is_array())
    for (const auto &f : j["filtros"]) {
      if (!f.is_object() || Texto(f, "campo").isEmpty()) continue;
      TFiltroColuna filtro;
      filtro.Campo = Texto(f, "campo");
      const QString modo = Texto(f, "modo");
      bool conhecido = false;
      for (int m = 0; m < 4; ++m)
        if (modo == QLatin1String(kModos[m])) {
          filtro.Modo = TFiltroColuna::TModo(m);
          conhecido = true;
        }
      // Without a known mode the whole filter is dropped; kept, it would act with whatever mode a
      // new TFiltroColuna starts with.
      if (!conhecido) continue;
      if (f.contains("valores") && f["valores"].is_array())
        for (const auto &v : f["valores"])
          if (v.is_string()) filtro.Valores << QString::fromStdString(v.get<std::string>());
      filtro.Operador = Texto(f, "operador");
      filtro.Valor = Texto(f, "valor");
      layout.Filtros.push_back(std::move(filtro));
    }
  if (j.contains("sumarios") && j["sumarios"].is_object()) {
    const auto &s = j["sumarios"];
    if (s.contains("rodape")) layout.SumariosRodape = LeSumarios(s["rodape"]);
    if (s.contains("grupo")) layout.SumariosGrupo = LeSumarios(s["grupo"]);
  }
  // Filled only on success; on each failing return above, the caller's Trecho is left untouched.
  // The length runs from the start marker through the end of the end marker.
  if (Trecho) *Trecho = Valor.mid(a, b + qsizetype(sizeof kFim - 1) - a);
  return layout;
}

}  // namespace ULayoutGrade
