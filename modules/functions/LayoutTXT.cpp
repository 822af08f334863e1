#include "modules/functions/LayoutTXT.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <cmath>

#include "common/zynutils/QDUtils01.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"
#include "platform/encoding/AnsiText.h"

namespace LayoutTXT {

namespace {

constexpr qsizetype kBloco = 1 << 20;  // bytes gathered before each write

bool TipoFlutuante(data::FieldType t) { return t == data::FieldType::Float || t == data::FieldType::Currency; }

bool VarianteFlutuante(const QVariant &v) {
  return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// An amount as the platform's currency type holds it (four decimals), then "0.00" in the user's
// settings: the decimal comma in Brazil.
QString FormataMoeda(double Valor) {
  static const runtime::FloatPattern padrao(QStringLiteral("0.00"));  // read once: one per value cost a third
  QByteArray b;
  padrao.Append(b, std::nearbyint(Valor * 10000.0) / 10000.0);
  return QString::fromUtf8(b);
}

// "0.00" without its comma: an amount with two implied decimals (12.5 is 1250).
QString DecimaisImplicitos(double Valor) { return FormataMoeda(Valor).remove(u','); }

// The field's value is greater than zero (its text is already known to be a number).
bool Positivo(const data::Field &Campo, const QString &Texto) {
  if (data::IsNumericType(Campo.DataType())) return Campo.AsFloat() > 0;
  double v = 0;
  return runtime::TryStrToFloat(Texto, v) && v > 0;
}

void Escreve(QIODevice &Arquivo, QByteArray &Bytes) {
  if (Arquivo.write(Bytes) != Bytes.size())
    throw runtime::Exception(QStringLiteral("Erro de entrada/saída ao gravar o arquivo: %1").arg(Arquivo.errorString()));
  Bytes.clear();
}

}  // namespace

ILayoutTXT &TLayoutTxt::AddColuna(const QString &Coluna, const QString &FieldName, int Tamanho,
                                  const QString &strPad, const QVariant &ValorDefault) {
  colunas.push_back(std::make_unique<TColuna>(Coluna, FieldName, Tamanho, ValorDefault, strPad));
  return *this;
}

ILayoutTXT &TLayoutTxt::AddColuna(const QString &Coluna, const QString &FieldName, int Tamanho,
                                  const QString &strPad) {
  return AddColuna(Coluna, FieldName, Tamanho, strPad, QVariant(QString()));
}

TColuna *TLayoutTxt::ColunaPorID(int Index) const {
  return Index >= 0 && Index < Count() ? colunas[size_t(Index)].get() : nullptr;
}

TColuna *TLayoutTxt::ColunaPorFieldName(const QString &FieldName) const {
  const QString procurado = runtime::AnsiUpperCase(FieldName);
  for (const auto &c : colunas)
    if (runtime::AnsiUpperCase(c->FieldName) == procurado) return c.get();
  return nullptr;
}

TColuna *TLayoutTxt::ColunaPorNomeColuna(const QString &NomeColuna) const {
  const QString procurado = runtime::AnsiUpperCase(NomeColuna);
  for (const auto &c : colunas)
    if (runtime::AnsiUpperCase(c->NomeColuna) == procurado) return c.get();
  return nullptr;
}

QString TLayoutTxt::TextoLayout() const {
  QString r = QStringLiteral("LAYOUT\r\n");
  for (const auto &c : colunas)
    r += QStringLiteral("%1 - %2 %3\r\n")
             .arg(c->NomeColuna)
             .arg(c->Tamanho)
             .arg(c->Tamanho < 2 ? QStringLiteral("posição") : QStringLiteral("posições"));
  return r;
}

QString TLayoutTxt::CompletaTamanho(const QString &Texto, int Tamanho, const QString &strPad) {
  if (strPad.isEmpty() || Texto.size() >= Tamanho) return Texto;  // nothing to fill with, or no room
  const qsizetype vezes = (Tamanho - Texto.size() + strPad.size() - 1) / strPad.size();
  QString r;
  r.reserve(vezes * strPad.size() + Texto.size());
  for (qsizetype k = 0; k < vezes; ++k) r += strPad;
  r += Texto;
  // A pad of several characters may overshoot: the last Tamanho characters stay.
  if (r.size() > Tamanho) r = r.right(Tamanho);
  return r;
}

QString TLayoutTxt::FormataValorColuna(const TColuna &Coluna, const data::Field *Campo) {
  const bool numerica = !Coluna.strPad.isEmpty();
  QString r;
  if (Campo) {
    const QString texto = Campo->AsString();
    const bool flutuante = TipoFlutuante(Campo->DataType());
    if (!numerica) {
      r = texto;
      if (!texto.isEmpty() && flutuante) {
        const double v = Campo->AsFloat();
        if (v - std::trunc(v) > 0) r = FormataMoeda(v);
      }
    } else if (ZynUtils::IsNumber(texto) && Positivo(*Campo, texto)) {
      if (flutuante) r = CompletaTamanho(DecimaisImplicitos(Campo->AsFloat()), Coluna.Tamanho, Coluna.strPad);
      if (r.isEmpty()) r = CompletaTamanho(texto, Coluna.Tamanho, Coluna.strPad);
    }
  }
  if (r.isEmpty()) {
    const QVariant &d = Coluna.ValorDefault;
    if (!numerica)
      r = runtime::VarToStr(d);
    else if (VarianteFlutuante(d))
      r = CompletaTamanho(DecimaisImplicitos(d.toDouble()), Coluna.Tamanho, Coluna.strPad);
    else
      r = CompletaTamanho(runtime::VarToStr(d), Coluna.Tamanho, Coluna.strPad);
  }
  return r.left(std::max(0, Coluna.Tamanho));
}

bool TLayoutTxt::GeraArquivo(data::ClientDataSet *dataset, QIODevice &Arquivo) {
  if (!dataset || !dataset->Active() || dataset->IsEmpty()) return false;
  // The fields are found once: every line reads the same ones.
  std::vector<const data::Field *> campos;
  campos.reserve(colunas.size());
  for (const auto &c : colunas) campos.push_back(dataset->FindField(c->FieldName));

  QByteArray bytes;
  QString linha;
  dataset->DisableControls();
  const auto reativa = qScopeGuard([dataset] { dataset->EnableControls(); });
  for (dataset->First(); !dataset->Eof(); dataset->Next()) {
    linha.clear();
    for (size_t i = 0; i < colunas.size(); ++i) {
      if (i) linha += Separador;
      linha += FormataValorColuna(*colunas[i], campos[i]);
    }
    bytes += encoding::ToWindows1252(linha);
    bytes += "\r\n";
    if (bytes.size() >= kBloco) Escreve(Arquivo, bytes);
  }
  Escreve(Arquivo, bytes);
  return true;
}

bool TLayoutTxt::GeraArquivo(data::ClientDataSet *dataset, const QString &Arquivo) {
  if (Arquivo.contains(QChar(0))) throw runtime::Exception(QStringLiteral("Caracteres inválidos no caminho."));
  const qsizetype barra = std::max(Arquivo.lastIndexOf(u'/'), Arquivo.lastIndexOf(u'\\'));
  const qsizetype ponto = Arquivo.lastIndexOf(u'.');
  if (ponto <= barra || Arquivo.mid(ponto).trimmed().isEmpty()) throw runtime::Exception(QStringLiteral("Arquivo inválido!"));

  const QString pasta = barra < 0 ? QDir::currentPath() : Arquivo.left(barra);
  if (!pasta.isEmpty() && !QDir().mkpath(pasta))
    throw runtime::Exception(QStringLiteral("Não foi possível criar a pasta [%1].").arg(pasta));

  QSaveFile f(Arquivo);
  if (!f.open(QIODevice::WriteOnly))
    throw runtime::Exception(QStringLiteral("Não foi possível criar o arquivo [%1]: %2").arg(Arquivo, f.errorString()));
  const bool r = GeraArquivo(dataset, f);  // a failure drops the temporary with f
  if (!f.commit())
    throw runtime::Exception(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(Arquivo, f.errorString()));
  return r;
}

ILayoutTXTPtr CriaLayoutTXT(const QString &Separador) { return std::make_shared<TLayoutTxt>(Separador); }

ILayoutTXTPtr CriaLayoutTXTPavreno() {
  ILayoutTXTPtr l = CriaLayoutTXT(QStringLiteral(";"));
  l->AddColuna(QStringLiteral("Número de Matrícula"), QStringLiteral("USUARIO"), 10, QStringLiteral("0"))
      .AddColuna(QStringLiteral("Código da Empresa"), QStringLiteral("EMPRESA"), 3, QStringLiteral("0"))
      .AddColuna(QStringLiteral("Número da Filial"), QStringLiteral("REVENDA"), 4, QStringLiteral("0"))
      .AddColuna(QStringLiteral("Tipo de Pessoa"), QStringLiteral("TP_PESSOA"), 2, QStringLiteral("M"))
      .AddColuna(QStringLiteral("Código da Folha de Pagto."), QStringLiteral("COD_PGTO"), 4, QStringLiteral("0"))
      .AddColuna(QStringLiteral("Competência"), QStringLiteral("COMPETENCIA"), 6, QStringLiteral("0"))
      .AddColuna(QStringLiteral("Código da Rubrica"), QStringLiteral("VERBA"), 4, QStringLiteral("0"))
      .AddColuna(QStringLiteral("Data do Lançamento"), QStringLiteral("DT_LANCAMENTO"), 10, QString())
      .AddColuna(QStringLiteral("Código da Lotação"), QStringLiteral("COD_LOTACAO"), 17, QStringLiteral("X"))
      .AddColuna(QStringLiteral("Código do Centro de Custo"), QStringLiteral("COD_CENTRO_CUSTO"), 17, QString())
      .AddColuna(QStringLiteral("Campo de Referência"), QStringLiteral("CP_REFERENCIA"), 18, QString())
      .AddColuna(QStringLiteral("Campo de Valor"), QStringLiteral("VALOR_COMISSAO"), 18, QString());
  return l;
}

}  // namespace LayoutTXT
