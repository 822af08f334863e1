#include "core/logs/LogAlteracao.h"

#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/ExactValue.h"
#include "platform/data/Transaction.h"
#include "platform/data/ValueText.h"
#include "platform/runtime/Strings.h"
#include "platform/siblings/VODidad01.h"

namespace ULogAlteracao {

namespace {

// The width of VALOR_ANTERIOR and VALOR_ATUAL: a longer text is logged cut to it, never left out.
constexpr int kTamanhoColuna = 4000;
// A picture or file is not text: its change is logged only while it is as short as a text note.
constexpr int kTamanhoBinario = 400;

using udmConexao::Conexao;
using UAplicacao::Contexto;

// Cut to the column's width without splitting a character written as two UTF-16 units: the
// broken half would reach the database as a replacement mark in place of the text's last letter.
QString CortaNaColuna(const QString &Texto) {
  if (Texto.size() <= kTamanhoColuna) return Texto;
  QString cortado = Texto.left(kTamanhoColuna);
  if (cortado.back().isHighSurrogate()) cortado.chop(1);
  return cortado;
}

qint64 NumeroLog() {
  const QString tabela = QStringLiteral("GER_LOG_CADASTROS"), campo = QStringLiteral("LOG_CADASTROS");
  TdmConexao &con = Conexao();
  TServicos &s = Servicos();
  if (con.EmTransacao()) {
    if (s.BuscaProximoNumeroTran) return s.BuscaProximoNumeroTran(con.SQLConnection, 1, 1, tabela, campo, 1);
    return siblings::NextNumber(con.SQLConnection, 1, 1, tabela, campo, 1);
  }
  if (s.BuscaProximoNumero) return s.BuscaProximoNumero(1, 1, tabela, campo, 1);
  return siblings::NextNumber(con.SQLConnection, 1, 1, tabela, campo, 1);
}

TDateTime Agora() {
  TServicos &s = Servicos();
  return s.DataHoraBD ? s.DataHoraBD(false, true) : Contexto().DataHora(false, true);
}

}  // namespace

TServicos &Servicos() {
  static TServicos servicos;
  return servicos;
}

QString TextoValor(const data::Field &Campo, const QVariant &Valor) {
  if (!Valor.isValid() || Valor.isNull()) return {};
  switch (Campo.DataType()) {
    case data::FieldType::Float:
    case data::FieldType::Currency: return data::valuetext::FloatToStr(Valor.toDouble());
    // A decimal's exact text (data::ExactValue) as it comes; a double written with every digit it
    // holds, 16 of them and more, not cut to 15.
    case data::FieldType::BCD:
      if (Valor.typeId() == QMetaType::QString) return Valor.toString();
      return data::valuetext::DecimalToStr(Valor.toDouble(), Campo.Scale());
    case data::FieldType::Date: return data::valuetext::DateToStr(Valor.toDouble());
    case data::FieldType::Time: return data::valuetext::TimeToStr(Valor.toDouble());
    case data::FieldType::DateTime: return data::valuetext::DateTimeToStr(Valor.toDouble());
    case data::FieldType::Boolean: return Valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return Valor.toString();
  }
}

void GravaLogAlteracao(data::ClientDataSet &DataSet, const QString &sPfTabela, const QString &sPfChave,
                       const QString &sPfTipo, int pEmpresa, int pRevenda) {
  TAplicacao &apl = Contexto();
  TdmConexao &con = Conexao();
  if (pEmpresa == -1) pEmpresa = apl.Empresa();
  if (pRevenda == -1) pRevenda = apl.Revenda();
  const bool insercao = sPfTipo == u"I", exclusao = sPfTipo == u"E";
  const bool atendimento = sPfTabela == u"OFI_ATENDIMENTO";

  struct TItem {
    QString campo, anterior, atual;
  };
  std::vector<TItem> itens;
  for (int i = 0; i < DataSet.FieldCount(); ++i) {
    const data::Field &campo = DataSet.Fields(i);
    if (campo.Kind() != data::FieldKind::Data) continue;
    QString anterior = TextoValor(campo, data::ExactOldValue(campo));
    QString atual = TextoValor(campo, data::ExactValue(campo));
    if (exclusao) atual.clear();
    if (insercao) {
      anterior.clear();
      // An insert logs one field: the department of a service reception, else the first filled one.
      if (atendimento ? campo.FieldName() != u"DEPARTAMENTO" : !itens.empty()) atual.clear();
    }
    if (anterior == atual) continue;
    if (campo.DataType() == data::FieldType::Blob &&
        (anterior.size() > kTamanhoBinario || atual.size() > kTamanhoBinario))
      continue;
    itens.push_back({campo.FieldName(), CortaNaColuna(anterior), CortaNaColuna(atual)});
  }
  if (itens.empty()) return;

  const qint64 log = NumeroLog();
  const QString cabecalho =
      QStringLiteral(" insert into GER_LOG_CADASTROS    (LOG_CADASTROS                 ,EMPRESA                "
                     "       ,REVENDA                       ,USUARIO                       ,DTA_ALTERACAO          "
                     "       ,TIPO_ALTERACAO                ,TABELA)                        values             "
                     "           ( ") +
      QString::number(log) + QStringLiteral("   , ") + QString::number(pEmpresa) + QStringLiteral("   , ") +
      QString::number(pRevenda) + QStringLiteral("   , ") + QString::number(apl.Usuario()) + QStringLiteral("   , ") +
      ZynUtils::DataHoraPSql(apl.BancoDados(), Agora()) + QStringLiteral("   , ") + runtime::QuotedStr(sPfTipo) +
      QStringLiteral("   , ") + runtime::QuotedStr(sPfTabela) + QStringLiteral(")");

  // The header first: no item without it, and nothing at all when it fails. An item the database
  // refuses (a value too long for its column, a trigger) is left out, its reason in the error
  // log, and the next one is written: one bad field must not hide the others' changes. The
  // refused statement alone is undone by the database, so the caller's transaction, when one is
  // open, goes on with everything else it holds. A failure is recorded as for any statement and
  // not raised.
  struct FalhaDML {
    QString comando, erro;
  };
  const bool propria = !con.EmTransacao();
  try {
    data::InTransaction(con.SQLConnection, [&] {
      if (!con.ExecutaDML(cabecalho)) throw FalhaDML{cabecalho, con.GetMensagemErro()};
      for (const TItem &item : itens)
        con.ExecutaDML(QStringLiteral(" insert into GER_LOG_CADASTROS_ITENS    (LOG_CADASTROS                       ,CAMPO "
                                      "                              ,VALOR_ANTERIOR                      ,VALOR_ATUAL    "
                                      "                     ,CONTEUDO_CHAVE)                      values                  "
                                      "            ( ") +
                       QString::number(log) + QStringLiteral("   , ") + runtime::QuotedStr(item.campo) +
                       QStringLiteral("   , ") + runtime::QuotedStr(item.anterior) + QStringLiteral("   , ") +
                       runtime::QuotedStr(item.atual) + QStringLiteral("   , ") + runtime::QuotedStr(sPfChave) +
                       QStringLiteral(")"));
    });
  } catch (const FalhaDML &falha) {
    if (!propria) return;
    // The rollback took the error-log row of the failure with it: write it again after.
    con.SetMensagemErro(falha.erro);
    con.Servidor().RegistraFalhaDML(falha.erro, falha.comando);
  } catch (const std::exception &e) {
    con.SetMensagemErro(data::ErrorText(e));  // the transaction could not start, or not commit
  }
}

QString ChaveAgregados(data::ClientDataSet &DataSet) {
  QString chave;
  for (const QString &agregado : DataSet.AggregateNames) {
    if (!agregado.contains(QStringLiteral("CHAVE:"))) continue;
    const QStringList pecas = ZynUtils::ExtraiCampo(agregado, 2, u':').split(u';');
    for (const QString &peca : pecas) {
      const QString nome = runtime::Trim(peca);
      if (nome.isEmpty()) break;
      const QString valor = DataSet.FieldByName(nome).AsString();
      if (!chave.isEmpty()) chave += u'-';
      chave += valor;
    }
  }
  return chave;
}

namespace {

void PeloAgregado(data::ClientDataSet &DataSet, const QString &Tipo) {
  const QString chave = ChaveAgregados(DataSet);
  if (DataSet.AggregateNames.isEmpty() || DataSet.AggregateNames.first().isEmpty()) return;
  GravaLogAlteracao(DataSet, DataSet.AggregateNames.first(), chave, Tipo, -1, -1);
}

}  // namespace

void GravaLogAlteracaoBeforePost(data::ClientDataSet &DataSet) {
  if (DataSet.State() == data::DataSetState::Edit) PeloAgregado(DataSet, QStringLiteral("A"));
  else if (DataSet.State() == data::DataSetState::Insert) PeloAgregado(DataSet, QStringLiteral("I"));
}

void GravaLogAlteracaoAfterDelete(data::ClientDataSet &DataSet) {
  if (DataSet.State() != data::DataSetState::Browse) return;
  // The cursor has moved on to a record that stays (or to none): the log names the one removed.
  const data::DeletedRecord removido(DataSet);
  PeloAgregado(DataSet, QStringLiteral("E"));
}

}  // namespace ULogAlteracao
