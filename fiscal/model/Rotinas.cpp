/*
 * Computes check digits and normalises text for the invoice model. The functions hold no state
 * beyond the constant settings in FormatoXML, so they can be called in any order.
 */
#include "fiscal/model/Rotinas.h"

#include "common/zynutils/TextoXML.h"
#include "common/zynutils/Textos.h"
#include "platform/runtime/Convert.h"

namespace uNotaFiscalEletronicaObj {

// With "123" and PesoMaximo 9 the sum is 3*2 + 2*3 + 1*4 = 16, remainder 5: the result is "6", or
// "5" with Resto set.
QString CalculaDVModulo11(const QString &Texto, int PesoMaximo, bool Resto) {
  int soma = 0, peso = 2;
  for (qsizetype i = Texto.size() - 1; i >= 0; --i) {
    soma += runtime::StrToInt(QString(Texto[i])) * peso;
    peso = peso < PesoMaximo ? peso + 1 : 2;
  }
  const int r = soma % 11;
  if (r == 0 || r == 1) return QStringLiteral("0");
  return QString::number(Resto ? r : 11 - r);
}

QString CompletaComZeros(const QString &Texto, int Tamanho) {
  // A longer text is a wrong number, not one to shorten: cut, it would pass for another valid one.
  return Texto.size() >= Tamanho ? Texto : ZynUtils::PreencheTexto(Texto, Tamanho, true, u'0');
}

QString CompletaCNPJ(const QString &Texto) { return CompletaComZeros(Texto, 14); }

QString CompletaCPF(const QString &Texto) { return CompletaComZeros(Texto, 11); }

QString CompletaPorPessoa(const QString &Texto, TTipoPessoa Tipo) {
  return Tipo == tpPessoaJuridica ? CompletaCNPJ(Texto) : CompletaCPF(Texto);
}

// The bare "PAG" passes because the loop then has nothing to check, and so does "PAG12", since the
// count of digits is not limited.
bool EhLinhaDePagamento(const QString &xCampo) {
  if (!xCampo.startsWith(QStringLiteral("PAG"))) return false;
  for (qsizetype i = 3; i < xCampo.size(); ++i)
    if (xCampo[i] < u'0' || xCampo[i] > u'9') return false;
  return true;
}

const runtime::FormatSettings &FormatoXML() {
  // Built on the first call and kept until the process ends, so callers may hold the reference.
  static const runtime::FormatSettings formato = [] {
    runtime::FormatSettings f;
    f.DecimalSeparator = u'.';
    f.ThousandSeparator = u',';
    f.DateSeparator = u'-';
    f.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    return f;
  }();
  return formato;
}

QString TextoLimpo(const QString &Texto) { return ZynUtils::TrataTextoXML(Texto, QString(), false); }

}  // namespace uNotaFiscalEletronicaObj
