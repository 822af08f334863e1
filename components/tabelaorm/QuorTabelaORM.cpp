#include "components/tabelaorm/QuorTabelaORM.h"

#include <QWidget>

#include <cmath>

#include "components/campodata/DatePicker.h"
#include "components/numeros/EditNumero.h"
#include "components/numeros/cxMoedaEdit.h"
#include "components/tabelaorm/QuorORMBase.h"
#include "platform/data/ValueText.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"

namespace {

using ZynUtils::CampoJSON;

const CampoJSON *Membro(const QuorORMBase::TTabela &tabela, const QString &nome) {
  for (const CampoJSON &c : tabela.CamposJSON())
    if (runtime::SameText(c.nomeCampo, nome)) return &c;
  return nullptr;
}

const void *Endereco(const QuorORMBase::TTabela *t) { return dynamic_cast<const void *>(t); }
void *Endereco(QuorORMBase::TTabela *t) { return dynamic_cast<void *>(t); }

void CampoInvalido(const QString &nome) {
  dialogs::Current().Show(dialogs::Kind::Error, QStringLiteral("Campo ") + nome + QStringLiteral(" da integração ORM inválido."),
                          dialogs::Button::Ok);
}

bool Numerico(const QVariant &v, bool &inteiro) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: inteiro = false; return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: inteiro = true; return true;
    default: return false;
  }
}

QString Texto(const CampoJSON &c, const QuorORMBase::TTabela *t) {
  const QVariant v = c.valor(Endereco(t));
  if (c.dataHora) {
    const double d = v.toDouble();
    return d == 0 ? QString() : data::valuetext::DateTimeToStr(d);
  }
  bool inteiro = false;
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  if (Numerico(v, inteiro) && !inteiro) return data::valuetext::FloatToStr(v.toDouble());
  return v.toString();
}

// The picker holds a date only: a member that also carries a time is given its day, which the
// picker takes (the whole text did not parse as a date and left the date the picker held).
QString TextoData(const CampoJSON &c, const QuorORMBase::TTabela *t) {
  if (!c.dataHora) return Texto(c, t);
  const double d = c.valor(Endereco(t)).toDouble();
  return d == 0 ? QString() : data::valuetext::DateToStr(std::floor(d));
}

double Real(const CampoJSON &c, const QuorORMBase::TTabela *t) {
  const QVariant v = c.valor(Endereco(t));
  bool inteiro = false;
  if (Numerico(v, inteiro) || v.typeId() == QMetaType::Bool) return v.toDouble();
  QString s = runtime::Trim(v.toString());
  // An amount kept as text is the currency edit's text as saving wrote it, with its symbol when
  // the edit shows one ("R$ 1234,50", "R$ -45,90").
  if (s.startsWith(QStringLiteral("R$"))) s = runtime::Trim(s.mid(2));
  return s.isEmpty() ? 0 : runtime::StrToFloat(s);
}

// A number converted to a narrower member is wrapped without a word (3000000000 into an int came
// back negative): one that does not come back whole from the member's type is refused instead.
QVariant InteiroDoMembro(qint64 n, QMetaType tipo, const QString &texto) {
  QVariant v = n;
  bool ok = v.convert(tipo);
  if (ok) {
    const bool semSinal = tipo.id() == QMetaType::UInt || tipo.id() == QMetaType::ULong ||
                          tipo.id() == QMetaType::ULongLong || tipo.id() == QMetaType::UShort;
    ok = semSinal ? n >= 0 && v.toULongLong() == quint64(n) : v.toLongLong() == n;
  }
  if (!ok) throw runtime::EConvertError(u'\'' + texto + QStringLiteral("' is not a valid integer value"));
  return v;
}

// The text an edit shows, into a member of any simple type. Amounts lose their currency symbol
// and thousands dots; an empty text is 0 (no date) for numbers and dates.
void Define(const CampoJSON &c, QuorORMBase::TTabela *t, const QString &texto) {
  const QVariant atual = c.valor(Endereco(t));
  const QString limpo = runtime::Trim(texto);
  QVariant novo;
  bool inteiro = false;
  if (c.dataHora) {
    novo = limpo.isEmpty() ? 0.0 : runtime::StrToDateTime(limpo);
  } else if (atual.typeId() == QMetaType::Bool) {
    if (runtime::SameText(limpo, QStringLiteral("True")) || limpo == u"S" || limpo == u"1") novo = true;
    else if (runtime::SameText(limpo, QStringLiteral("False")) || limpo == u"N" || limpo == u"0" || limpo.isEmpty())
      novo = false;
    else
      throw runtime::EConvertError(u'\'' + texto + QStringLiteral("' is not a valid boolean value"));
  } else if (Numerico(atual, inteiro)) {
    QString numero = limpo;
    if (numero.startsWith(QStringLiteral("R$"))) numero = runtime::Trim(numero.mid(2));
    numero.remove(u'.');
    if (numero.isEmpty()) novo = 0;
    else if (inteiro) novo = InteiroDoMembro(runtime::StrToInt64(numero), atual.metaType(), texto);
    else novo = runtime::StrToFloat(numero);
  } else {
    novo = texto;
  }
  if (!c.defineValor(Endereco(t), novo))
    throw runtime::EConvertError(u'\'' + texto + QStringLiteral("' cannot be written to ") + c.nomeCampo);
}

// The text a number edit hands over. Its mask may show fewer decimals than the number it holds
// (a price of four decimals under "###,##0.00"): while the edit still shows that number, the
// number goes whole into a member of decimals, so that saving a form nobody changed does not cut
// its digits. A member of text keeps the text shown.
QString TextoNumero(const EditNumero::TEditNumero &e, const CampoJSON *c, const QuorORMBase::TTabela *t) {
  const QString texto = e.Text();
  bool inteiro = false;
  if (texto.isEmpty() || e.MascaraEdicao().contains(u':') || !c || c->dataHora ||
      !Numerico(c->valor(Endereco(t)), inteiro) || inteiro)
    return texto;
  const QString mostrado =
      runtime::Trim(EditNumero::FormataMascara(EditNumero::NormalizaMascara(e.MascaraEdicao()), e.Value()));
  return mostrado == texto ? data::valuetext::FloatToStr(e.Value()) : texto;
}

// The currency edit's text without its thousands dots; into a member of decimals, the amount it
// holds whole while it still shows that amount (a cost of four decimals shows its cents).
QString TextoMoeda(const cxCurrencyCalcEdit::TcxMoedaEdit &e, const CampoJSON *c, const QuorORMBase::TTabela *t) {
  const QString texto = QString(e.text()).remove(u'.');
  bool inteiro = false;
  if (!e.EditValue().isValid() || !c || c->dataHora || !Numerico(c->valor(Endereco(t)), inteiro) || inteiro)
    return texto;
  const QString mostrado =
      runtime::FormatFloat(cxCurrencyCalcEdit::PadraoMoeda(e.MostrarSimboloMoeda()), e.Value()).remove(u'.');
  return mostrado == texto ? data::valuetext::FloatToStr(e.Value()) : texto;
}

}  // namespace

void TQuorTabelaORM::Abrir(QWidget *FormAtivo, QuorORMBase::TTabela *Tabela) {
  if (!FormAtivo || !Tabela) return;
  for (QWidget *w : FormAtivo->findChildren<QWidget *>()) {
    if (auto *e = qobject_cast<TQuorEditORM *>(w); e && e->TabelaORM == this) {
      if (const CampoJSON *c = Membro(*Tabela, e->NomeCampo)) e->setText(Texto(*c, Tabela));
      else CampoInvalido(e->NomeCampo);
    }
    if (auto *e = qobject_cast<DatePicker::TDatePicker *>(w); e && e->TabelaORM == this) {
      if (const CampoJSON *c = Membro(*Tabela, e->NomeCampo)) e->SetText(TextoData(*c, Tabela));
      else CampoInvalido(e->NomeCampo);
    }
    if (auto *e = qobject_cast<EditNumero::TEditNumero *>(w); e && e->TabelaORM == this) {
      if (const CampoJSON *c = Membro(*Tabela, e->NomeCampo)) e->SetText(Texto(*c, Tabela));
      else CampoInvalido(e->NomeCampo);
    }
    if (auto *e = qobject_cast<cxCurrencyCalcEdit::TcxMoedaEdit *>(w); e && e->TabelaORM == this) {
      if (const CampoJSON *c = Membro(*Tabela, e->NomeCampo)) e->SetValue(Real(*c, Tabela));
      else CampoInvalido(e->NomeCampo);
    }
  }
}

void TQuorTabelaORM::Salvar(QWidget *FormAtivo, QuorORMBase::TTabela *Tabela) {
  if (!FormAtivo || !Tabela) return;
  auto grava = [&](const QString &nome, const QString &texto) {
    if (const CampoJSON *c = Membro(*Tabela, nome)) Define(*c, Tabela, texto);
    else CampoInvalido(nome);
  };
  for (QWidget *w : FormAtivo->findChildren<QWidget *>()) {
    if (auto *e = qobject_cast<TQuorEditORM *>(w); e && e->TabelaORM == this) grava(e->NomeCampo, e->text());
    if (auto *e = qobject_cast<DatePicker::TDatePicker *>(w); e && e->TabelaORM == this) {
      // The day the member already holds keeps its time: the picker shows none to change.
      const CampoJSON *c = Membro(*Tabela, e->NomeCampo);
      const double atual = c && c->dataHora ? c->valor(Endereco(Tabela)).toDouble() : 0;
      if (atual != 0 && e->Date() != 0 && std::floor(atual) == std::floor(e->Date())) continue;
      grava(e->NomeCampo, e->Text());
    }
    if (auto *e = qobject_cast<EditNumero::TEditNumero *>(w); e && e->TabelaORM == this)
      grava(e->NomeCampo, TextoNumero(*e, Membro(*Tabela, e->NomeCampo), Tabela));
    if (auto *e = qobject_cast<cxCurrencyCalcEdit::TcxMoedaEdit *>(w); e && e->TabelaORM == this)
      grava(e->NomeCampo, TextoMoeda(*e, Membro(*Tabela, e->NomeCampo), Tabela));
  }
}
