// Datasets to JSON and back (the dataset half of the dataset JSON unit).
#include "common/json/DataSetJSON.h"

#include "common/json/ObjetoJSON.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/ExactValue.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Exceptions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace ZynUtils {

namespace {

// The member value of one field, or nothing for the types the wire never carried. A CHAR column
// (every fixed-width text the database hands back, the S/N flags among them) and a flag travel
// too: left out, they came back null wherever the rows were read again.
// The time of day of a TIME value: "08:05:09", with its milliseconds only when it has some.
QString HoraParaISO(TDateTime valor) {
  const qint64 ms = std::llround(std::fabs(valor - std::trunc(valor)) * 86400000.0) % 86400000;
  const QTime hora = QTime::fromMSecsSinceStartOfDay(int(ms));
  return hora.toString(hora.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

std::optional<Json> ValorDoCampo(const data::Field &f) {
  using data::FieldType;
  if (f.IsNull()) return Json(nullptr);
  auto textoOuBranco = [&f]() -> Json {
    const QString s = f.AsString();
    return (s.isEmpty() ? QStringLiteral(" ") : s).toStdString();
  };
  switch (f.DataType()) {
    case FieldType::String:
    case FieldType::FixedChar: return f.AsString().toStdString();
    case FieldType::Boolean: return f.AsBoolean();
    case FieldType::WideString:
    case FieldType::Memo: return textoOuBranco();
    case FieldType::SmallInt:
    case FieldType::Integer: return f.AsInteger();
    case FieldType::LargeInt: return f.AsLargeInt();
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return f.AsFloat();
    case FieldType::Date: return DataParaISO(f.AsDateTime()).toStdString();
    case FieldType::DateTime: return DataHoraParaISO(f.AsDateTime()).toStdString();
    // A TIME column (a workshop's opening hour, an appointment's time) travels as "hh:mm:ss", as the
    // time of a timestamp does; left out, it came back null wherever the rows were read again.
    case FieldType::Time: return HoraParaISO(f.AsDateTime()).toStdString();
    case FieldType::Blob: return QString::fromLatin1(BytesParaBase64(f.AsBytes())).toStdString();
    default: return std::nullopt;
  }
}

// Stores one member into a field: numbers and flags by value, ISO texts into date fields, Base64
// into blobs (what the writing side produces), any other text through the field's conversion.
void GravaNoCampo(data::Field &f, const Json &v) {
  using data::FieldType;
  // A text field takes the member's text as the JSON has it (45.9, true), never a local rendering.
  if (data::IsTextType(f.DataType()) && !v.is_string()) return f.SetAsString(TextoJSON(v));
  if (v.is_number_integer()) return f.SetAsLargeInt(v.get<qint64>());
  if (v.is_number()) return f.SetAsFloat(v.get<double>());
  if (v.is_boolean()) return f.SetAsBoolean(v.get<bool>());
  if (!v.is_string()) return f.SetAsString(TextoJSON(v));
  const QString s = QString::fromStdString(v.get_ref<const std::string &>());
  if (f.DataType() == FieldType::Time) {
    const QTime hora = QTime::fromString(s, Qt::ISODateWithMs);
    if (hora.isValid()) return f.SetAsDateTime(hora.msecsSinceStartOfDay() / 86400000.0);
  }
  if (data::IsDateType(f.DataType())) {
    const QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (iso.isValid()) return f.SetAsDateTime(runtime::FromQDateTime(iso.toLocalTime()));
  }
  if (f.DataType() == FieldType::Blob) return f.SetAsBytes(DecodificaBase64(s.toLatin1()));
  f.SetAsString(s);
}

data::Field *CampoSemCaixa(data::ClientDataSet &ds, const QString &nome) {
  for (int i = 0; i < ds.FieldCount(); ++i)
    if (ds.Fields(i).FieldName().compare(nome, Qt::CaseInsensitive) == 0) return &ds.Fields(i);
  return nullptr;
}

// Appends one record per element; a record that received no value is dropped.
void AcrescentaLinhas(data::ClientDataSet &ds, const Json &linhas) {
  for (const Json &linha : linhas) {
    ds.Append();
    bool algum = false;
    if (linha.is_object()) {
      for (auto it = linha.begin(); it != linha.end(); ++it) {
        if (it.value().is_null()) continue;
        data::Field *f = CampoSemCaixa(ds, QString::fromStdString(it.key()));
        if (!f || f->IsCalculated()) continue;
        GravaNoCampo(*f, it.value());
        algum = true;
      }
    }
    if (algum) ds.Post();
    else ds.Cancel();
  }
}

Json ListaDeTexto(const QString &Texto) {
  Json valor;
  QString erro;
  if (!ParseJSON(Texto, valor, &erro)) throw runtime::Exception(erro);
  if (!valor.is_array()) throw runtime::Exception(QStringLiteral("Conteúdo JSON inválido: lista de registros esperada."));
  return valor;
}

}  // namespace

int CamposParaJSON(const data::ClientDataSet &DataSet, Json *Objeto, bool IncluiNulos) {
  if (!Objeto) throw runtime::Exception(QStringLiteral("Error Message, not init JSONOject "));
  int naoNulos = 0;
  for (int i = 0; i < DataSet.FieldCount(); ++i) {
    const data::Field &f = DataSet.Fields(i);
    if (f.IsNull()) {
      if (IncluiNulos) (*Objeto)[f.FieldName().toLower().toStdString()] = nullptr;
      continue;
    }
    ++naoNulos;
    if (std::optional<Json> v = ValorDoCampo(f)) (*Objeto)[f.FieldName().toLower().toStdString()] = std::move(*v);
  }
  return naoNulos;
}

namespace {

// The rows of the dataset as Json, porLinha called on each row as it is written.
template <typename PorLinha>
Json PercorreLinhas(data::ClientDataSet &DataSet, const QString &Nome, bool SomenteLinhaDataSet, PorLinha porLinha) {
  Json linhas = Json::array();
  const data::Bookmark marca = DataSet.GetBookmark();
  DataSet.DisableControls();
  const auto restaura = qScopeGuard([&DataSet, &marca, SomenteLinhaDataSet] {
    DataSet.EnableControls();
    if (!SomenteLinhaDataSet && marca.IsValid() && DataSet.BookmarkValid(marca)) DataSet.GotoBookmark(marca);
  });
  if (SomenteLinhaDataSet) {
    if (!DataSet.IsEmpty()) {
      Json linha = Json::object();
      CamposParaJSON(DataSet, &linha, true);
      porLinha(DataSet);
      linhas.push_back(std::move(linha));
    }
  } else {
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
      Json linha = Json::object();
      CamposParaJSON(DataSet, &linha, true);
      porLinha(DataSet);
      linhas.push_back(std::move(linha));
    }
  }
  if (Nome.isEmpty()) return linhas;
  Json objeto = Json::object();
  objeto[Nome.toStdString()] = std::move(linhas);
  return objeto;
}

// A number in JSON text as sign, significant digits and power of ten, for comparing values
// whatever their form (45.90, 45.9, 4.59e1); nothing for text of another kind.
struct Decimal {
  bool negativo = false;
  std::string digitos;  // no leading nor trailing zeros; empty for zero
  int expoente = 0;
  bool operator==(const Decimal &) const = default;
};

std::optional<Decimal> LeDecimal(std::string_view t) {
  Decimal d;
  size_t i = 0;
  if (i < t.size() && t[i] == '-') d.negativo = true, ++i;
  std::string digitos;
  int casas = 0;
  bool ponto = false, algum = false;
  for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    if (t[i] == '.' && !ponto) ponto = true;
    else if (t[i] >= '0' && t[i] <= '9') {
      digitos += t[i];
      algum = true;
      if (ponto) ++casas;
    } else return std::nullopt;
  }
  if (!algum) return std::nullopt;
  int expoente = 0;
  if (i < t.size()) {
    const std::string_view e = t.substr(i + 1);
    size_t k = (!e.empty() && (e[0] == '+' || e[0] == '-')) ? 1 : 0;
    if (k == e.size() || e.size() - k > 4) return std::nullopt;
    for (; k < e.size(); ++k) {
      if (e[k] < '0' || e[k] > '9') return std::nullopt;
      expoente = expoente * 10 + (e[k] - '0');
    }
    if (e[0] == '-') expoente = -expoente;
  }
  const size_t inicio = digitos.find_first_not_of('0');
  if (inicio == std::string::npos) return Decimal{};  // zero, whatever its sign
  size_t fim = digitos.size();
  while (digitos[fim - 1] == '0') --fim, ++expoente;
  d.digitos = digitos.substr(inicio, fim - inicio);
  d.expoente = expoente - casas;
  return d;
}

// The JSON number text of a decimal field's value. Where its double writes the same decimal
// (every value of up to fifteen significant digits) that text goes, as it always has, so a reader
// sees no change; otherwise the field's own digits, which the double would cut (an 18-digit
// NUMERIC(18,4), a value whose last cents a double rounds away). Empty when the field's text is
// no number.
std::string NumeroDecimal(const data::Field &f) {
  std::string exato = data::ExactValue(f).toString().toStdString();
  const QChar separador = runtime::DefaultFormatSettings().DecimalSeparator;
  if (separador != u'.')
    for (char &c : exato)
      if (c == separador.toLatin1()) c = '.';
  const std::optional<Decimal> valor = LeDecimal(exato);
  if (!valor) return {};
  const std::string doDouble = Json(f.AsFloat()).dump();
  if (LeDecimal(doDouble) == valor) return doDouble;
  return exato;
}

}  // namespace

Json DataSetParaJSONObject(data::ClientDataSet &DataSet, const QString &Nome, bool SomenteLinhaDataSet) {
  return PercorreLinhas(DataSet, Nome, SomenteLinhaDataSet, [](const data::ClientDataSet &) {});
}

QString DataSetParaJSON(data::ClientDataSet &DataSet, const QString &Nome, bool SomenteLinhaDataSet) {
  // The text writes each decimal field with every digit it holds: the Json value between can
  // only hold its double. The walk over the rows is the object's; each row is written member by
  // member from it, a decimal's number text put in place of the double's where they differ.
  bool decimais = false;
  for (int i = 0; i < DataSet.FieldCount() && !decimais; ++i) decimais = DataSet.Fields(i).DataType() == data::FieldType::BCD;
  if (!decimais) return TextoJSON(DataSetParaJSONObject(DataSet, Nome, SomenteLinhaDataSet));
  std::vector<std::vector<std::pair<std::string, std::string>>> exatos;
  const Json valor = PercorreLinhas(DataSet, Nome, SomenteLinhaDataSet, [&exatos](const data::ClientDataSet &ds) {
    auto &linha = exatos.emplace_back();
    for (int i = 0; i < ds.FieldCount(); ++i) {
      const data::Field &f = ds.Fields(i);
      if (f.DataType() != data::FieldType::BCD || f.IsNull()) continue;
      std::string texto = NumeroDecimal(f);
      if (!texto.empty()) linha.emplace_back(f.FieldName().toLower().toStdString(), std::move(texto));
    }
  });
  bool algum = false;
  for (const auto &linha : exatos) algum = algum || !linha.empty();
  if (!algum) return TextoJSON(valor);
  const Json &linhas = Nome.isEmpty() ? valor : valor.front();
  std::string texto = "[";
  for (size_t r = 0; r < linhas.size(); ++r) {
    if (r) texto += ',';
    texto += '{';
    bool primeiro = true;
    for (auto it = linhas[r].begin(); it != linhas[r].end(); ++it) {
      if (!primeiro) texto += ',';
      primeiro = false;
      texto += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace) + ':';
      const std::string *exato = nullptr;
      for (const auto &[membro, numero] : exatos[r])
        if (membro == it.key()) exato = &numero;
      texto += exato ? *exato : it.value().dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    texto += '}';
  }
  texto += ']';
  if (!Nome.isEmpty())
    texto = '{' + Json(Nome.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace) + ':' + texto + '}';
  return QString::fromStdString(texto);
}

bool LeDataSetDeJSON(data::ClientDataSet &DataSet, const QString &Texto, QString *erro) {
  QString semBrancos = Texto;
  semBrancos.remove(QRegularExpression(QStringLiteral("\\s")));
  const bool vazio = Texto.isEmpty() || semBrancos == QLatin1String("[{}]");
  // A text that is no list of rows is refused before the rows it would replace are dropped: read
  // after them, it left the dataset empty and said only that it could not be read.
  Json linhas;
  if (!vazio) {
    if (!ParseJSON(Texto, linhas, erro)) return false;
    if (!linhas.is_array()) {
      if (erro) *erro = QStringLiteral("lista de registros esperada");
      return false;
    }
  }
  if (!DataSet.Active()) DataSet.CreateDataSet();
  if (DataSet.State() == data::DataSetState::Insert || DataSet.State() == data::DataSetState::Edit) DataSet.Cancel();
  DataSet.SetFiltered(false);
  DataSet.EmptyDataSet();
  if (vazio) return true;
  try {
    AcrescentaLinhas(DataSet, linhas);
  } catch (const std::exception &e) {
    if (DataSet.State() == data::DataSetState::Insert) DataSet.Cancel();
    if (erro) *erro = QString::fromUtf8(e.what());
    return false;
  }
  return true;
}

void CarregaJSONDataSet(data::ClientDataSet &DataSet, const QString &Texto, const data::FieldDefList *FieldDefs) {
  if (Texto.isEmpty()) return;
  const Json linhas = ListaDeTexto(Texto);
  DataSet.Close();
  DataSet.ClearFields();
  if (FieldDefs && FieldDefs->Count() > 0) {
    for (int i = 0; i < FieldDefs->Count(); ++i) {
      const data::FieldDef &d = (*FieldDefs)[i];
      DataSet.AddField(d.name, d.type, d.size);
    }
  } else {
    // Without definitions every member becomes a text field, in order of first appearance, wide
    // enough for the longest value the rows bring (255 at least), so no text is cut on loading.
    QStringList nomes;
    QList<int> tamanhos;
    for (const Json &linha : linhas)
      if (linha.is_object())
        for (auto it = linha.begin(); it != linha.end(); ++it) {
          const QString nome = QString::fromStdString(it.key());
          qsizetype i = -1;
          for (qsizetype k = 0; k < nomes.size() && i < 0; ++k)
            if (nomes[k].compare(nome, Qt::CaseInsensitive) == 0) i = k;
          if (i < 0) {
            i = nomes.size();
            nomes.append(nome);
            tamanhos.append(255);
          }
          const Json &v = it.value();
          const qsizetype tamanho = v.is_string() ? QString::fromStdString(v.get_ref<const std::string &>()).size()
                                                  : v.is_null() ? 0 : TextoJSON(v).size();
          tamanhos[i] = std::max(tamanhos[i], int(tamanho));
        }
    for (qsizetype k = 0; k < nomes.size(); ++k) DataSet.AddField(nomes[k], data::FieldType::WideString, tamanhos[k]);
  }
  if (DataSet.FieldCount() == 0) return;  // no members at all: nothing to hold
  DataSet.CreateDataSet();
  AcrescentaLinhas(DataSet, linhas);
  DataSet.First();
}

void DesmontaJSONGravaBanco(const QString &Texto, std::unique_ptr<data::ClientDataSet> &DataSet, QString &Tabela,
                            QString &Where, QString &Acao) {
  Json pedido;
  QString erro;
  if (!ParseJSON(Texto, pedido, &erro)) throw runtime::Exception(erro);
  if (!pedido.is_object()) throw runtime::Exception(QStringLiteral("Conteúdo JSON inválido: objeto esperado."));
  auto texto = [&pedido](const char *membro, bool obrigatorio) {
    QString valor;
    auto it = pedido.find(membro);
    if (it == pedido.end()) {
      if (obrigatorio) throw runtime::Exception(QStringLiteral("Conteúdo JSON inválido: falta o membro \"%1\".").arg(QLatin1String(membro)));
      return valor;
    }
    if (!LeTextoJSON(valor, *it))
      throw runtime::Exception(QStringLiteral("Conteúdo JSON inválido: \"%1\" deve ser um texto.").arg(QLatin1String(membro)));
    return valor;
  };
  const QString tabela = texto("tabela", true);
  auto registros = pedido.find("dataset");
  if (registros == pedido.end() || !registros->is_array())
    throw runtime::Exception(QStringLiteral("Conteúdo JSON inválido: \"dataset\" deve ser uma lista de registros."));
  auto novo = std::make_unique<data::ClientDataSet>();
  CarregaJSONDataSet(*novo, TextoJSON(*registros));
  Tabela = tabela;
  Where = texto("where", false);
  Acao = texto("acao", false);
  DataSet = std::move(novo);
}

}  // namespace ZynUtils

namespace ZynUtils {

Json EscreveDataSetJSON(data::ClientDataSet &ds, bool somenteLinha) {
  if (ds.FieldCount() == 0) return "[{}]";
  QString texto = DataSetParaJSON(ds, QString(), somenteLinha);
  texto.remove(QStringLiteral("\r\n"));
  return texto.toStdString();
}

bool LeDataSetJSON(data::ClientDataSet &ds, const Json &j, TSuperRttiContext &ctx) {
  if (ds.FieldCount() == 0) return true;  // nothing to fill: left alone
  QString texto;
  if (j.is_array()) texto = TextoJSON(j);
  else if (!LeTextoJSON(texto, j)) return detalhe::Falha(ctx, QStringLiteral("registros do dataset esperados"));
  QString erro;
  return LeDataSetDeJSON(ds, texto, &erro) || detalhe::Falha(ctx, erro);
}

}  // namespace ZynUtils
