#include "modules/functions/PavrenoAPI.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <limits>

#include "common/http/EnderecoHTTPS.h"
#include "common/http/RequisicaoHTTP.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"

namespace PavrenoAPI {

using ZynUtils::DeUtf8;
using ZynUtils::Json;
using ZynUtils::TextoJSON;
using ZynUtils::Utf8;

namespace {

const QString kRotaImportar = QStringLiteral("/Pavreno/ImportarMovimento");
const QString kRotaExcluir = QStringLiteral("/Pavreno/ExcluirMovimento");

// The item members in the payroll's order, with the dataset field each comes from ("cpf" follows).
constexpr std::pair<const char *, const char *> kMembros[] = {
    {"codigoFolha", "COD_PGTO"},      {"competencia", "COMPETENCIA"},    {"rubrica", "VERBA"},
    {"dataLancamento", "DT_LANCAMENTO"}, {"lotacao", "COD_LOTACAO"},   {"centroCusto", "COD_CENTRO_CUSTO"},
    {"referencia", "CP_REFERENCIA"},  {"valor", "VALOR_COMISSAO"},
};

double QuatroDecimais(double v) { return std::round(v * 10000.0) / 10000.0; }

// A record's number as the decimal its 15 significant digits write: 45.90 / 3 goes as 15.3, not as
// 15.299999999999999, the nearest double's own digits.
double QuinzeDigitos(double v) { return std::isfinite(v) ? QString::number(v, 'g', 15).toDouble() : v; }

// A member's value as text: strings as they are, numbers and booleans as written, else empty.
QString ValorTexto(const Json &v) {
  if (v.is_string()) return DeUtf8(v.get<std::string>());
  if (v.is_number() || v.is_boolean()) return TextoJSON(v);
  return {};
}

QString Mensagem(const std::exception &e) { return data::ErrorText(e); }

}  // namespace

IPavrenoAPI &TPavrenoAPI::AddValorDefault(const QString &nome, const QVariant &valor) {
  const std::string chave = Utf8(nome);
  if (jsValorDefault.contains(chave)) return *this;  // the first default of a name is the one found
  Json v;
  switch (valor.typeId()) {
    case QMetaType::QDate: v = Utf8(runtime::DateTimeToStr(runtime::FromQDate(valor.toDate()))); break;
    case QMetaType::QTime: v = Utf8(runtime::DateTimeToStr(runtime::FromQTime(valor.toTime()))); break;
    case QMetaType::QDateTime: v = Utf8(runtime::DateTimeToStr(runtime::FromQDateTime(valor.toDateTime()))); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong: v = valor.toLongLong(); break;
    case QMetaType::ULong:
    case QMetaType::ULongLong: v = valor.toULongLong(); break;
    case QMetaType::Double:
    case QMetaType::Float: v = QuatroDecimais(valor.toDouble()); break;
    default: v = Utf8(runtime::VarToStr(valor)); break;
  }
  jsValorDefault[chave] = std::move(v);
  return *this;
}

Json TPavrenoAPI::ValorMembro(const data::ClientDataSet &Registro, const QString &Campo) const {
  const data::Field *f = const_cast<data::ClientDataSet &>(Registro).FindField(Campo);
  if (!f || f->IsNull()) {
    const auto d = jsValorDefault.find(Utf8(Campo));
    return d == jsValorDefault.end() ? Json(nullptr) : *d;
  }
  switch (f->DataType()) {
    case data::FieldType::Date: return Utf8(runtime::DateToStr(f->AsDateTime()));
    case data::FieldType::DateTime: return Utf8(runtime::DateTimeToStr(f->AsDateTime()));
    default: break;
  }
  if (data::IsIntegerType(f->DataType())) return f->AsLargeInt();
  if (data::IsNumericType(f->DataType())) return QuinzeDigitos(f->AsFloat());
  return Utf8(f->AsString());
}

QString TPavrenoAPI::CPFRegistro(const data::ClientDataSet &Registro) {
  auto &ds = const_cast<data::ClientDataSet &>(Registro);
  static const QRegularExpression preenchido(QStringLiteral("[^0 ]+"));
  // A CPF kept as a number lost its leading zeros: payroll takes the 11 digits.
  static const QRegularExpression semZeros(QStringLiteral("^[1-9]\\d{0,9}$"));
  if (const data::Field *cpf = ds.FindField(QStringLiteral("CPF")))
    if (preenchido.match(cpf->AsString()).hasMatch()) {
      const QString texto = cpf->AsString();
      if (data::IsNumericType(cpf->DataType()) && semZeros.match(texto.trimmed()).hasMatch())
        return texto.trimmed().rightJustified(11, u'0');
      return texto;
    }
  const data::Field *usuario = ds.FindField(QStringLiteral("USUARIO"));
  if (!usuario || usuario->AsString().trimmed().isEmpty()) return {};
  // The value goes into the statements below: a whole number of the column's range, nothing else.
  static const QRegularExpression numero(QStringLiteral("^-?\\d{1,10}$"));
  const QString texto = usuario->AsString().trimmed();
  if (!numero.match(texto).hasMatch() || texto.toLongLong() > std::numeric_limits<qint32>::max() ||
      texto.toLongLong() < std::numeric_limits<qint32>::min())
    throw runtime::Exception(QStringLiteral("Usuário inválido no movimento: [%1]").arg(texto.left(40)));
  const QString codigo = QString::number(texto.toLongLong());
  TdmConexao &con = udmConexao::Conexao();
  QString r = con.ExecutaSQLString(QStringLiteral("select CPF from FAT_VENDEDOR where USUARIO = ") + codigo);
  if (r.trimmed().isEmpty())
    r = con.ExecutaSQLString(QStringLiteral("select COALESCE(CPF, 0) from GER_USUARIO where USUARIO = ") + codigo);
  // Both columns keep the CPF as a number, which drops its leading zeros: payroll takes the
  // 11 digits. A CPF of 0 (none stored) goes as it always went.
  if (semZeros.match(r.trimmed()).hasMatch()) r = r.trimmed().rightJustified(11, u'0');
  return r;
}

Json TPavrenoAPI::ItemMovimento(const data::ClientDataSet &Registro) const {
  Json item = Json::object();
  for (const auto &[membro, campo] : kMembros) item[membro] = ValorMembro(Registro, QString::fromLatin1(campo));
  item["cpf"] = Utf8(CPFRegistro(Registro));
  return item;
}

void TPavrenoAPI::ConfereStatus(int Status, const QString &Resposta) {
  static const QRegularExpression sucesso(QStringLiteral("2\\d\\d"));
  if (sucesso.match(QString::number(Status)).hasMatch()) return;
  throw runtime::Exception(Resposta.trimmed().isEmpty() ? QStringLiteral("Erro %1").arg(Status) : Resposta);
}

QString TPavrenoAPI::ExecutaRequisicao(const QString &Rota, const QString &Metodo, const Json &Corpo) {
  TAplicacao &apl = UAplicacao::Contexto();
  // The route already starts with "/", which the authenticated call puts after the base itself.
  const QString caminho =
      Rota.mid(1) + u'/' + QString::number(apl.Empresa()) + u'/' + QString::number(apl.Revenda());
  // Employees' CPFs and pay, and the user's password for the token: never in clear.
  ZynUtils::ExigeHTTPS(apl.APIQuorDMS());
  // The deletion names its batch in the body, so the DELETE carries it.
  const QString resposta = ZynUtils::RequisicaoAPIAutenticada(apl.APIQuorDMS(), caminho, Metodo, TextoJSON(Corpo),
                                                              apl.LoginUsuario(), apl.sPbSenhaUsuario(), apl.Usuario(),
                                                              nullptr, true);
  ConfereStatus(ZynUtils::UltimoStatusHTTP, resposta);
  return resposta;
}

// Error lines from an answer: the rejected items of "naoImportados"; the validation messages of
// "errors", gathered per item on the line of its CPF; the text of "error"; anything else that is
// not blank is itself the error.
void TPavrenoAPI::TrataRespostaMovimento(const QString &Resposta) {
  if (Resposta.trimmed().isEmpty()) return;
  QString resposta = Resposta;
  Json valor;
  if (ZynUtils::ParseJSON(resposta, valor) && valor.is_string()) resposta = DeUtf8(valor.get<std::string>());

  const qsizetype antes = lstErros.size();
  bool tratada = false;
  try {
    Json o;
    if (!ZynUtils::ParseJSON(resposta, o) || !o.is_object()) {
      lstErros << resposta;
    } else if (o.contains("naoImportados") && o["naoImportados"].is_array()) {
      for (const Json &item : o["naoImportados"]) {
        // An item the payroll names otherwise than as an object was not imported all the same:
        // passed over, a batch left out whole came back as imported.
        if (!item.is_object()) {
          const QString texto = ValorTexto(item);
          lstErros << (texto.trimmed().isEmpty() ? TextoJSON(item) : texto);
          continue;
        }
        const Json cpf = item.contains("cpf") ? item["cpf"] : Json(nullptr);
        const Json msg = item.contains("menssagem") ? item["menssagem"] : Json(nullptr);
        lstErros << QStringLiteral("CPF ") + TextoJSON(cpf) + QStringLiteral(": ") + ValorTexto(msg);
      }
      tratada = true;
    } else if (o.contains("errors") && o["errors"].is_object()) {
      static const QRegularExpression item(QStringLiteral("^[^\\.]+"));
      for (const auto &[chave, v] : o["errors"].items()) {
        // Every message of a member goes, in its order: the last alone lost the others.
        QString msg;
        if (v.is_array() && !v.empty()) {
          QStringList partes;
          for (const Json &parte : v) partes << TextoJSON(parte);
          msg = partes.join(QStringLiteral(", "));
        } else {
          msg = TextoJSON(v);
        }
        const QString posicao = item.match(DeUtf8(chave)).captured(0);
        const auto cpf = dicCpChave.constFind(posicao);
        if (posicao.isEmpty() || cpf == dicCpChave.cend()) {
          lstErros << msg;
          continue;
        }
        // An item's line is the one that opens with its own CPF: a plain "contains" would also take the
        // line of a CPF it is a prefix of (111 in 1112), or every line for an item with no CPF at all.
        const QString abertura = *cpf + QStringLiteral(": ");
        bool juntou = false;
        for (QString &linha : lstErros)
          if (linha.startsWith(abertura)) {
            linha += QStringLiteral(", ") + msg;
            juntou = true;
          }
        if (!juntou) lstErros << *cpf + QStringLiteral(": ") + msg;
      }
    } else if (o.contains("error")) {
      QString t = ValorTexto(o["error"]);
      if (t.trimmed().isEmpty()) t = TextoJSON(o["error"]);
      if (!t.trimmed().isEmpty()) lstErros << t;
    }
  } catch (const std::exception &) {
    lstErros << resposta;
  }
  if (lstErros.size() == antes && !tratada && !resposta.trimmed().isEmpty()) lstErros << resposta;
}

bool TPavrenoAPI::ImportarMovimento(const QString &identificacaoProcesso, data::ClientDataSet *registroMov) {
  nmArq.clear();
  lstErros.clear();
  dicCpChave.clear();
  try {
    if (!registroMov) {
      lstErros << QStringLiteral("Registros não informados.");
      return false;
    }
    nmArq = identificacaoProcesso + QStringLiteral(".txt");
    Json importacao = Json::object();
    importacao["identificacaoProcesso"] = Utf8(identificacaoProcesso);
    importacao["itensMovimento"] = Json::array();
    importacao["continuaProcesso"] = true;
    if (!registroMov->Active() || registroMov->IsEmpty()) return false;
    Json &itens = importacao["itensMovimento"];
    for (registroMov->First(); !registroMov->Eof(); registroMov->Next()) {
      Json item = ItemMovimento(*registroMov);
      dicCpChave.insert(QStringLiteral("itensMovimento[%1]").arg(itens.size()),
                        QStringLiteral("CPF: ") + DeUtf8(item["cpf"].get<std::string>()));
      itens.push_back(std::move(item));
    }
    TrataRespostaMovimento(ExecutaRequisicao(kRotaImportar, QStringLiteral("POST"), importacao));
    return lstErros.isEmpty();
  } catch (const std::exception &e) {
    lstErros << Mensagem(e);
    return false;
  }
}

bool TPavrenoAPI::ExcluirMovimento(const QString &identificacaoProcesso) {
  lstErros.clear();
  try {
    Json exclusao = Json::object();
    exclusao["identificacaoProcesso"] = Utf8(identificacaoProcesso);
    TrataRespostaMovimento(ExecutaRequisicao(kRotaExcluir, QStringLiteral("DELETE"), exclusao));
  } catch (const std::exception &e) {
    lstErros << Mensagem(e);
  }
  if (lstErros.isEmpty()) return true;
  lstErros.prepend(QStringLiteral("Ocorreram erros na execução:\r"));
  return false;
}

IPavrenoAPIPtr CriaPavrenoAPI() { return std::make_shared<TPavrenoAPI>(); }

}  // namespace PavrenoAPI
