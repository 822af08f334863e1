// The access key and the contingency code of TNotaFiscalEletronica.
#include <vector>

#include "fiscal/model/NotaFiscalEletronica.h"
#include "fiscal/model/Rotinas.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"

namespace uNotaFiscalEletronicaObj {

// The digit of ide/tpEmis that the key carries at position 35.
QString CodigoNumericoChave(double cNF) {
  // The code is cut as text: 123456789 becomes "23456789", while 42 has nothing to cut and is
  // padded to "00000042". The result therefore fits the eight-character slot GeraChave gives it
  // outside layout 1.10.
  const runtime::FormatSettings &fs = FormatoXML();
  const double oito = runtime::StrToFloat(runtime::FloatToStr(cNF, fs).right(8), fs);
  return runtime::FormatFloat(QStringLiteral("00000000"), oito, fs);
}

// In GeraChave's field order 34 characters come first (2+4+14+2+3+9), which puts this digit at
// position 35.
QString CodigoEmissao(TFormaEmissao Forma) {
  switch (Forma) {
    case feNormal: return QStringLiteral("1");
    case feContingenciaOFF: return QStringLiteral("2");
    case feContingenciaSCAN: return QStringLiteral("3");
    case feDPEC: return QStringLiteral("4");
    case feSVCAN: return QStringLiteral("6");
    case feSVCRS: return QStringLiteral("7");
    case feContingenciaNFCE: return QStringLiteral("9");
    case feFSDA: return QStringLiteral("5");
  }
  // Reached only by a value outside the listed cases, which is coded like feNormal.
  return QStringLiteral("1");
}

namespace {

// One piece of a key: nome serves only the error message, largura is the exact length texto must
// have.
struct CampoChave {
  const char *nome;
  QString texto;
  int largura;
};

// A field of another width would shift every later position and still yield a key (or a
// contingency code) that looks complete, so it is refused, under Recusa, before anything is stored.
QString MontaCampos(const std::vector<CampoChave> &Campos, const QString &Recusa) {
  QString chave;
  for (const CampoChave &c : Campos) {
    if (c.texto.size() != c.largura)
      throw runtime::Exception(QStringLiteral("%1: %2 \"%3\" deve ter %4 caracteres")
                                   .arg(Recusa, QString::fromLatin1(c.nome), c.texto)
                                   .arg(c.largura));
    chave += c.texto;
  }
  return chave;
}

}  // namespace

// Builds the key once. Both layouts give 43 characters before the check digit: 34 shared, then
// either 9 of cNF or 1 of tpEmis plus 8 of cNF.
void TNotaFiscalEletronica::GeraChave() {
  // A key already present wins: later changes to the fields alter neither it nor cDV.
  if (!FChaveDeAcesso.isEmpty()) return;
  const runtime::FormatSettings &fs = FormatoXML();
  const TIde &ide = Identificacao;
  const QString cUF = runtime::FormatFloat(QStringLiteral("00"), ide.cUF, fs);
  const QString aamm = runtime::FormatDateTime(QStringLiteral("yymm"), ide.dhEmi, fs);
  const QString serie = runtime::FormatFloat(QStringLiteral("000"), ide.serie, fs);
  const QString nNF = runtime::FormatFloat(QStringLiteral("000000000"), ide.nNF, fs);
  std::vector<CampoChave> campos = {{"cUF", cUF, 2},          {"dhEmi", aamm, 4},
                                    {"CNPJ", Emitente.CNPJ(), 14}, {"mod", ide.modNF, 2},
                                    {"serie", serie, 3},         {"nNF", nNF, 9}};
  if (Versao == tv110) {
    // Layout 1.10: nine digits of code and no emission type.
    campos.push_back({"cNF", runtime::FormatFloat(QStringLiteral("000000000"), ide.cNF, fs), 9});
  } else {
    campos.push_back({"tpEmis", CodigoEmissao(ide.tpEmis), 1});
    campos.push_back({"cNF", CodigoNumericoChave(ide.cNF), 8});
  }
  // MontaCampos throws on a wrong width, such as an empty CNPJ or a serie of 1000, so cDV and
  // FChaveDeAcesso are assigned only after it and stay unchanged on failure.
  const QString chave = MontaCampos(campos, QStringLiteral("Chave de acesso inválida"));
  const QString dv = CalculaDVModulo11(chave, 9, false);
  Identificacao.cDV = dv.toInt();
  FChaveDeAcesso = chave + dv;
}

QString TNotaFiscalEletronica::ChaveDeAcesso() {
  if (FChaveDeAcesso.isEmpty()) GeraChave();
  return FChaveDeAcesso;
}

// Unlike the key, this code is rebuilt from the current totals on every call: 35 characters plus
// the check digit.
QString TNotaFiscalEletronica::DadosAdicionais() {
  const runtime::FormatSettings &fs = FormatoXML();
  QString vNF = runtime::FormatFloat(QStringLiteral("000000000000.00"), TotalICMS.vNF, fs);
  // Dropping the separator, whichever of the two the format settings use, leaves the value in
  // cents: 1234.56 becomes "00000000123456". A value needing 13 integer digits gives 15 characters
  // and is refused below.
  vNF.remove(u',');
  vNF.remove(u'.');
  // The vICMS and vST flags are "1" only for a total above zero; zero gives "2".
  const QString dados = MontaCampos(
      {{"cUF", runtime::FormatFloat(QStringLiteral("00"), Identificacao.cUF, fs), 2},
       {"tipo", QStringLiteral("2"), 1},
       {"CNPJ", Emitente.CNPJ(), 14},
       {"vNF", vNF, 14},
       {"vICMS", TotalICMS.vICMS > 0 ? QStringLiteral("1") : QStringLiteral("2"), 1},
       {"vST", TotalICMS.vST > 0 ? QStringLiteral("1") : QStringLiteral("2"), 1},
       {"dhEmi", runtime::FormatDateTime(QStringLiteral("dd"), Identificacao.dhEmi, fs), 2}},
      QStringLiteral("Dados adicionais inválidos"));
  FDadosAdicionais = dados + CalculaDVModulo11(dados, 9, false);
  return FDadosAdicionais;
}

}  // namespace uNotaFiscalEletronicaObj
