#include "modules/functions/LayoutTXT.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/zynutils/QDUtils01.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"
#include "platform/encoding/AnsiText.h"
#include "platform/os/WholeFile.h"

namespace LayoutTXT {

namespace {

constexpr qsizetype kBloco = 1 << 20;  // bytes gathered before each write

bool TipoFlutuante(data::FieldType t) { return t == data::FieldType::Float || t == data::FieldType::Currency; }

bool VarianteFlutuante(const QVariant &v) {
  return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

const runtime::FloatPattern &PadraoMoeda() {
  static const runtime::FloatPattern padrao(QStringLiteral("0.00"));  // read once, not per value
  return padrao;
}

// An amount as the platform's currency type holds it (four decimals), then "0.00" in the user's
// settings: the decimal comma in Brazil.
void AcrescentaMoeda(QByteArray &Saida, double Valor) {
  PadraoMoeda().Append(Saida, std::nearbyint(Valor * 10000.0) / 10000.0);
}

QString FormataMoeda(double Valor) {
  QByteArray b;
  AcrescentaMoeda(b, Valor);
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

// A number cut to the column's width is another number: the file is refused rather than written
// with it. Texts are still cut to the width.
[[noreturn]] void RecusaNumeroLargo(const TColuna &Coluna, const QString &Valor) {
  throw runtime::Exception(QStringLiteral("O valor %1 do campo %2 não cabe nas %3 posições da coluna \"%4\".")
                               .arg(Valor, Coluna.FieldName)
                               .arg(Coluna.Tamanho)
                               .arg(Coluna.NomeColuna));
}

void Escreve(QIODevice &Arquivo, QByteArray &Bytes) {
  if (Arquivo.write(Bytes) != Bytes.size())
    throw runtime::Exception(QStringLiteral("Erro de entrada/saída ao gravar o arquivo: %1").arg(Arquivo.errorString()));
  Bytes.resize(0);  // keeps the allocation
}

// The file writer formats straight into the line's Windows-1252 bytes. Where a value is plain ASCII
// those are its UTF-8 bytes, and a pad or a cut counts bytes as the text counts characters; any
// other value, and any column this writer cannot read that way, goes through FormataValorColuna.
enum class TFonte {
  Constante,  // no field: always the default
  Texto,      // the field's text is its display text, read as bytes
  Flutuante,  // Float/Currency: the value itself, formatted here
  Geral,      // FormataValorColuna, value by value
};

// One column as the writer reads it, decided once per file.
struct TPlanoColuna {
  const TColuna *Coluna = nullptr;
  const data::Field *Campo = nullptr;
  TFonte Fonte = TFonte::Geral;
  bool Numerica = false;      // padded, and only a positive number is taken
  bool CampoNumerico = false; // positive is then the field's value, not its text
  int Tamanho = 0;            // never below 0
  QByteArray Pad;             // Windows-1252: one byte per character, as the text counts them
  QByteArray PadRepetido;     // the pad enough times over to fill the column
  QByteArray Default;         // the column's whole text when the field gives nothing
};

TFonte FonteDoCampo(const data::Field &Campo) {
  // A field that draws its own text, or is worked out per record, is read as the column text reads it.
  if (Campo.OnGetText || Campo.Kind() != data::FieldKind::Data) return TFonte::Geral;
  const data::FieldType t = Campo.DataType();
  if (TipoFlutuante(t)) return TFonte::Flutuante;
  // AsString ignores the display format, the display text follows it: the same only without one.
  // Text fields take no format.
  if (data::IsTextType(t)) return TFonte::Texto;
  const bool semFormato = Campo.DisplayFormat.isEmpty();
  if (data::IsIntegerType(t) || t == data::FieldType::Date || t == data::FieldType::Time ||
      t == data::FieldType::DateTime || t == data::FieldType::Boolean)
    return semFormato ? TFonte::Texto : TFonte::Geral;
  return TFonte::Geral;
}

TPlanoColuna Planeja(const TColuna &Coluna, const data::Field *Campo) {
  TPlanoColuna p;
  p.Coluna = &Coluna;
  p.Campo = Campo;
  p.Numerica = !Coluna.strPad.isEmpty();
  p.Tamanho = std::max(0, Coluna.Tamanho);
  p.Default = encoding::ToWindows1252(TLayoutTxt::FormataValorColuna(Coluna, nullptr));
  p.Fonte = Campo ? FonteDoCampo(*Campo) : TFonte::Constante;
  p.CampoNumerico = Campo && data::IsNumericType(Campo->DataType());
  if (p.Numerica) {
    p.Pad = encoding::ToWindows1252(Coluna.strPad);
    const qsizetype vezes = (p.Tamanho + p.Pad.size() - 1) / p.Pad.size();
    p.PadRepetido = p.Pad.repeated(vezes);
  }
  return p;
}

bool SoAscii(const char *p, qsizetype n) {
  unsigned char acc = 0;
  for (qsizetype i = 0; i < n; ++i) acc |= static_cast<unsigned char>(p[i]);
  return acc < 0x80;
}

// Up to 18 digits and nothing else: a number to the platform's float test however its settings
// read separators, exact in a double, and positive when some digit is not zero.
bool DigitosSimples(const char *p, qsizetype n) {
  if (n < 1 || n > 18) return false;
  for (qsizetype i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

bool AlgumNaoZero(const char *p, qsizetype n) {
  for (qsizetype i = 0; i < n; ++i)
    if (p[i] != '0') return true;
  return false;
}

// The value at Saida[Inicio..] (ASCII) padded in place up to the column's width as CompletaTamanho
// does (the pad repeated in front, its last characters kept), or cut to the width unless it is a
// number.
void CompletaNoLugar(QByteArray &Saida, qsizetype Inicio, const TPlanoColuna &p, bool Numero) {
  const qsizetype n = Saida.size() - Inicio;
  if (!p.Pad.isEmpty() && n < p.Tamanho) {
    const qsizetype falta = p.Tamanho - n;
    const qsizetype vezes = (falta + p.Pad.size() - 1) / p.Pad.size();
    const qsizetype pula = vezes * p.Pad.size() - falta;
    Saida.resize(Inicio + p.Tamanho);
    char *d = Saida.data() + Inicio;
    std::memmove(d + falta, d, size_t(n));
    std::memcpy(d, p.PadRepetido.constData() + pula, size_t(falta));
  } else if (n > p.Tamanho) {
    if (Numero) RecusaNumeroLargo(*p.Coluna, QString::fromLatin1(Saida.constData() + Inicio, n));
    Saida.truncate(Inicio + p.Tamanho);
  }
}

// Appends the column's text for the dataset's current record (view position Registro), or returns
// false with Saida as it was when the value needs FormataValorColuna.
bool AcrescentaDireto(QByteArray &Saida, const TPlanoColuna &p, const data::ClientDataSet &ds, int Registro) {
  const qsizetype inicio = Saida.size();
  const auto padrao = [&] {
    Saida.truncate(inicio);
    Saida += p.Default;
    return true;
  };
  const auto volta = [&] {
    Saida.truncate(inicio);
    return false;
  };
  switch (p.Fonte) {
    case TFonte::Constante: return padrao();
    case TFonte::Geral: return false;
    case TFonte::Texto: {
      ds.AppendDisplayTextAt(Saida, Registro, p.Campo->Index());
      const char *t = Saida.constData() + inicio;
      const qsizetype n = Saida.size() - inicio;
      if (n == 0) return padrao();
      if (!SoAscii(t, n)) return volta();
      if (p.Numerica) {
        bool numero, positivo;
        if (DigitosSimples(t, n)) {
          numero = true;
          positivo = p.CampoNumerico ? p.Campo->AsFloat() > 0 : AlgumNaoZero(t, n);
        } else {
          const QString texto = QString::fromLatin1(t, n);
          double v = 0;
          numero = ZynUtils::IsNumber(texto);
          positivo = numero && (p.CampoNumerico ? p.Campo->AsFloat() > 0 : runtime::TryStrToFloat(texto, v) && v > 0);
        }
        if (!numero || !positivo) return padrao();
      }
      CompletaNoLugar(Saida, inicio, p, p.Numerica || p.CampoNumerico);
      return true;
    }
    case TFonte::Flutuante: {
      const QVariant valor = p.Campo->Value();
      if (!valor.isValid()) return padrao();
      const double v = valor.toDouble();
      if (!p.Numerica) {
        if (v - std::trunc(v) > 0)
          AcrescentaMoeda(Saida, v);
        else
          runtime::AppendFloatToStr(Saida, v);
      } else {
        if (!(v > 0)) return padrao();
        // Only a text the number test takes is padded: FloatToStr's, checked as the column text does.
        runtime::AppendFloatToStr(Saida, v);
        const char *t = Saida.constData() + inicio;
        const qsizetype n = Saida.size() - inicio;
        if (!DigitosSimples(t, n) && !ZynUtils::IsNumber(QString::fromUtf8(t, n))) return padrao();
        Saida.truncate(inicio);
        AcrescentaMoeda(Saida, v);
        Saida.truncate(std::remove(Saida.begin() + inicio, Saida.end(), ',') - Saida.begin());
      }
      if (!SoAscii(Saida.constData() + inicio, Saida.size() - inicio)) return volta();
      CompletaNoLugar(Saida, inicio, p, true);
      return true;
    }
  }
  return false;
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
  const int largura = std::max(0, Coluna.Tamanho);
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
    // What a padded column takes from the record is always a positive number; a numeric field
    // drawn by its own text may say anything.
    const bool numero = numerica || (data::IsNumericType(Campo->DataType()) && !Campo->OnGetText);
    if (numero && r.size() > largura) RecusaNumeroLargo(Coluna, r);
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
  return r.left(largura);
}

bool TLayoutTxt::GeraArquivo(data::ClientDataSet *dataset, QIODevice &Arquivo) {
  if (!dataset || !dataset->Active() || dataset->IsEmpty()) return false;
  // The fields are found, and how to read each, once: every line reads the same ones.
  std::vector<TPlanoColuna> plano;
  plano.reserve(colunas.size());
  for (const auto &c : colunas) plano.push_back(Planeja(*c, dataset->FindField(c->FieldName)));
  const QByteArray separador = encoding::ToWindows1252(Separador);

  QByteArray bytes;
  bytes.reserve(kBloco + kBloco / 4);
  dataset->DisableControls();
  const auto reativa = qScopeGuard([dataset] { dataset->EnableControls(); });
  for (dataset->First(); !dataset->Eof(); dataset->Next()) {
    // The display text is read by view position, which is the current record only while browsing.
    const bool direto = dataset->State() == data::DataSetState::Browse;
    const int registro = dataset->RecNo() - 1;
    for (size_t i = 0; i < plano.size(); ++i) {
      if (i) bytes += separador;
      const TPlanoColuna &p = plano[i];
      if (!direto || !AcrescentaDireto(bytes, p, *dataset, registro))
        bytes += encoding::ToWindows1252(FormataValorColuna(*p.Coluna, p.Campo));
    }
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
  QString erro;
  if (!os::CommitWhole(f, &erro))
    throw runtime::Exception(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(Arquivo, erro));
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
