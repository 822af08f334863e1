/*
 * Creates and destroys the application context and answers questions about its brand, vehicle
 * type, icon and clock. The brand setter feeds the VW flag, whose setter picks the window icon,
 * while the enum getters work from the stored texts at each call and cache nothing. Date and time
 * come from a function installed from outside, so DataHora works only once that has happened.
 */
#include "core/Aplicacao.h"

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>

#include <algorithm>
#include <stdexcept>

#include "core/config/Instalacao.h"

namespace UAplicacao {
namespace {

// Counting here keeps the table honest: the context has 305 public properties, seven of them
// (Marca, VeltraVW, DirArquivosExportacao, APIQuorDMS, PosicaoForm, MarcaCherry, MarcaHyundai)
// declared by hand.
#define QELVADI_TAPLICACAO_CONTA(Tipo, Nome, Padrao) +1
// Each table entry expands to +1, so the table must hold 298 entries; a property added there
// without raising the 305 stops the build.
static_assert(0 QELVADI_TAPLICACAO_PROPRIEDADES(QELVADI_TAPLICACAO_CONTA) + 7 == 305);
#undef QELVADI_TAPLICACAO_CONTA

// Counts whole days from 30 December 1899, day zero of a TDateTime, with no time part: 1 January
// 1900 gives 2.
TDateTime Hoje() {
  return static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

// Delphi's Trim: blanks and control characters at both ends.
QString Apara(const QString &s) {
  // f is one past the last kept character. With blanks only, i climbs to f, the second loop never
  // runs and the result is empty.
  qsizetype i = 0, f = s.size();
  while (i < f && s.at(i).unicode() <= 32) ++i;
  while (f > i && s.at(f - 1).unicode() <= 32) --f;
  return s.mid(i, f - i);
}

// Upper case of the ASCII letters only, as the platform's UpperCase.
QString MaiusculasAscii(QString s) {
  // The text was passed by value, so the caller's copy is untouched; accented letters stay as they
  // are.
  for (QChar &c : s)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return s;
}

}  // namespace

TAplicacao::TAplicacao(QObject *AOwner) : QObject(AOwner) {
  FDataProcessamento = Hoje();
  LstMenuSempreVisivel = {10000, 19000, 980000, 982000, 983000, 984000, 990000, 999000};
  std::sort(LstMenuSempreVisivel.begin(), LstMenuSempreVisivel.end());
  // The installation may change the default database password; the value below is only the
  // default it starts from.
  FSenhadoBanco = Configuracao::ValorInstalacao(QStringLiteral("SENHA_BANCO_PADRAO"),
                                                QStringLiteral("trovalumepi"));
  FMarcaCherry = QStringLiteral("CHE,CH,CHER,CAOA").split(u',');
  FMarcaHyundai = QStringLiteral("HYU,HYUN,HYD,HMB").split(u',');
}

TAplicacao::~TAplicacao() {
  // Clears the global only when it points here, so destroying another instance does not disconnect
  // the live one.
  if (Aplicacao == this) Aplicacao = nullptr;
}

void TAplicacao::SetMarca(const QString &Valor) {
  FMarca = Valor;
  // FMarca must be stored first because SetVeltraVW reads it. FTipoMarca is read now, so for "VW"
  // the type has to be set before the brand.
  SetVeltraVW(Valor == u"AUDI" || (Valor == u"VW" && FTipoMarca == u"A"));
}

void TAplicacao::SetVeltraVW(bool Valor) {
  FVeltraVW = Valor || FMarca == u"AUDI";
  if (!FMostrarParametrosVW) return;
  // AUDI is tested first because FVeltraVW is true for it as well.
  FIconeAplicacao = FMarca == u"AUDI" ? QStringLiteral("IconWAudi")
                    : FVeltraVW      ? QStringLiteral("IconVW")
                                     : QStringLiteral("IconWVeltra");
  const QString recurso = QStringLiteral(":/icones/%1.png").arg(FIconeAplicacao);
  // Setting a window icon needs a GUI application; under a plain QCoreApplication, or with no such
  // resource, only the name in FIconeAplicacao changes.
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QFile::exists(recurso))
    QGuiApplication::setWindowIcon(QIcon(recurso));
}

void TAplicacao::SetDirArquivosExportacao(const QString &Valor) {
  FDirArquivosExportacao = Valor;
  // TODO(context): also copy into the components' process-wide export folder once it exists.
}

QString TAplicacao::APIQuorDMS() const {
  return FURL_API_QUOR.isEmpty() ? FAPIQuorDMS : FURL_API_QUOR;
}

TMarca TAplicacao::Get_Marca() const {
  static const std::pair<const char16_t *, TMarca> kMarcas[] = {
      {u"LEAP", tmFiat},   {u"FIAT", tmFiat},      {u"MBB", tmMercedes}, {u"GM", tmGM},
      {u"HYUN", tmHyundai}, {u"NISS", tmNissan},   {u"NIS", tmNissan},   {u"TOYO", tmToyota},
      {u"AUDI", tmAudi},   {u"JEEP", tmJeep},      {u"CHRY", tmChrysler}, {u"VW", tmVolkswagen},
      {u"BYD", tmBYD},     {u"CHER", tmCHER},      {u"CH", tmCH},        {u"CAOA", tmCAOA},
      {u"CHE", tmCHE}};
  const QString marca = MaiusculasAscii(Apara(FMarca));
  // Whole codes are compared, so "CH" does not catch "CHER" and the table order is free.
  for (const auto &[codigo, valor] : kMarcas)
    if (marca == codigo) return valor;
  return tmNone;
}

bool TAplicacao::Get_Marca(TMarca AMarca, TTipoMarca ATipoMarca) const {
  return (AMarca == tmNone || Get_Marca() == AMarca) &&
         (ATipoMarca == ttmNone || Get_TipoMarca() == ATipoMarca);
}

TTipoMarca TAplicacao::Get_TipoMarca() const {
  const QString tipo = MaiusculasAscii(Apara(FTipoMarca));
  if (tipo == u"Q") return ttmMaquinas;
  if (tipo == u"A") return ttmAutomoveis;
  if (tipo == u"C") return ttmCaminhoes;
  if (tipo == u"M") return ttmMotos;
  if (tipo == u"T") return ttmTratores;
  if (tipo == u"P") return ttmPostos;
  return ttmNone;
}

bool TAplicacao::Get_TipoMarca(TTipoMarca ATipoMarca) const { return Get_TipoMarca() == ATipoMarca; }

bool TAplicacao::IsHyundai() const { return ListaContem(FMarcaHyundai, FMarca); }

QString TAplicacao::TabelaAGCO(TTipoTabela ATipoTabela) const {
  switch (ATipoTabela) {
    case tttTabelaDIn:
      return FMarca == u"FEND" ? QStringLiteral("FEN_D_IN") : QStringLiteral("MAS_D_IN");
    case tttTabelaParametro:
      return QStringLiteral("AGC_PARAMETRO");
    case tttTabelaXML:
      return FMarca == u"FEND" ? QStringLiteral("FEN_XML") : QStringLiteral("MAS_XML");
  }
  return {};
}

bool TAplicacao::VersaoOk() { return true; }

TDateTime TAplicacao::DataHora(bool DataBanco, bool FusoHorario) const {
  // There is no fallback to the local clock: a call before the source is installed throws.
  if (!FFonteDataHora)
    throw std::logic_error("TAplicacao::DataHora: no database clock installed (no connection yet)");
  return FFonteDataHora(DataBanco, FusoHorario);
}

bool ListaContem(const QStringList &Lista, const QString &Texto) {
  return Lista.contains(Texto, Qt::CaseInsensitive);
}

}  // namespace UAplicacao
