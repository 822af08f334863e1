/*
 * Holds the construction, brand logic and clock access of the application context that the rest of
 * the program reaches through Contexto. Start-up code assigns the global pointer after the
 * constructor returns, and the destructor clears it again. Setting the brand recomputes the VW
 * flag and possibly the icon, whereas the enum getters translate the stored brand and type texts
 * afresh on each call. DataHora depends on a source that the connection module installs later.
 */
#include "core/aplicacao/Aplicacao.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>

#include <stdexcept>

#include "common/UVariaveis.h"
#include "core/configuracao/Instalacao.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Strings.h"

namespace UAplicacao {
namespace {

// Counting here keeps the table honest: the context has 305 public properties, eleven of them
// (Marca, VeltraVW, DirArquivosExportacao, APIQuorDMS, PosicaoForm, MarcaCherry, MarcaHyundai,
// and the bridge's RetornoCallback, PilhaCallback, MensagemPergunta, MensagemWebConfirmacao)
// declared by hand.
#define QELVADI_TAPLICACAO_CONTA(Tipo, Nome, Padrao) +1
// The table supplies 294 of the 305. Moving a property from the table to a hand-written
// declaration means raising the 11 by one as well.
static_assert(0 QELVADI_TAPLICACAO_PROPRIEDADES(QELVADI_TAPLICACAO_CONTA) + 11 == 305);
#undef QELVADI_TAPLICACAO_CONTA

}  // namespace

TAplicacao &Contexto() {
  if (!Aplicacao) throw data::DataError(QStringLiteral("Contexto da aplicação não criado"));
  return *Aplicacao;
}

// Aplicacao does not point to this object yet, so nothing called from here can reach it through
// Contexto().
TAplicacao::TAplicacao(QObject *AOwner) : QObject(AOwner), FPonteWeb(CriaCanalPonteWeb()) {
  FDataProcessamento = runtime::Date();
  for (int64_t menu : {10000, 19000, 980000, 982000, 983000, 984000, 990000, 999000})
    LstMenuSempreVisivel.Add(menu);
  // Sorting after the loop keeps the list's promised order wherever a new menu number is inserted
  // above.
  LstMenuSempreVisivel.Sort();
  // The installation may change the default database password; the value below is only the
  // default it starts from.
  FSenhadoBanco = Configuracao::ValorInstalacao(QStringLiteral("SENHA_BANCO_PADRAO"),
                                                QStringLiteral("trovalumepi"));
  TraduzTextosFiltro();
  FMarcaCherry = QStringLiteral("CHE,CH,CHER,CAOA").split(u',');
  FMarcaHyundai = QStringLiteral("HYU,HYUN,HYD,HMB").split(u',');
  RelerParametros_GERProjeto();
}

TAplicacao::~TAplicacao() {
  if (Aplicacao == this) Aplicacao = nullptr;
}

void TAplicacao::SetMarca(const QString &Valor) {
  FMarca = Valor;
  // The comparison is exact, so "vw" does not set the flag, although Get_Marca would still
  // recognise it.
  SetVeltraVW(Valor == u"AUDI" || (Valor == u"VW" && FTipoMarca == u"A"));
}

void TAplicacao::SetVeltraVW(bool Valor) {
  // The flag is stored before the early return below, so it stays current even when the VW
  // parameters are switched off and the icon is left alone.
  FVeltraVW = Valor || FMarca == u"AUDI";
  if (!FMostrarParametrosVW) return;
  FIconeAplicacao = FMarca == u"AUDI" ? QStringLiteral("IconWAudi")
                    : FVeltraVW      ? QStringLiteral("IconVW")
                                     : QStringLiteral("IconWVeltra");
  const QString recurso = QStringLiteral(":/icones/%1.png").arg(FIconeAplicacao);
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QFile::exists(recurso))
    QGuiApplication::setWindowIcon(QIcon(recurso));
}

void TAplicacao::SetDirArquivosExportacao(const QString &Valor) {
  FDirArquivosExportacao = Valor;
  // The process-wide copy must follow each change, so the folder has to be set through this method
  // and not by writing the field.
  UVariaveis::Variaveis().DirExportacao = Valor;
}

QString TAplicacao::APIQuorDMS() const {
  // A non-empty FURL_API_QUOR wins, so a value given to SetAPIQuorDMS stays hidden until that one
  // is emptied.
  return FURL_API_QUOR.isEmpty() ? FAPIQuorDMS : FURL_API_QUOR;
}

TMarca TAplicacao::Get_Marca() const {
  static const std::pair<const char16_t *, TMarca> kMarcas[] = {
      {u"LEAP", tmFiat},   {u"FIAT", tmFiat},      {u"MBB", tmMercedes}, {u"GM", tmGM},
      {u"HYUN", tmHyundai}, {u"NISS", tmNissan},   {u"NIS", tmNissan},   {u"TOYO", tmToyota},
      {u"AUDI", tmAudi},   {u"JEEP", tmJeep},      {u"CHRY", tmChrysler}, {u"VW", tmVolkswagen},
      {u"BYD", tmBYD},     {u"CHER", tmCHER},      {u"CH", tmCH},        {u"CAOA", tmCAOA},
      {u"CHE", tmCHE}};
  // Trimming and upper-casing make " nis " match "NIS" and give tmNissan; an empty or unlisted
  // brand ends as tmNone.
  const QString marca = runtime::UpperCase(runtime::Trim(FMarca));
  for (const auto &[codigo, valor] : kMarcas)
    if (marca == codigo) return valor;
  return tmNone;
}

bool TAplicacao::Get_Marca(TMarca AMarca, TTipoMarca ATipoMarca) const {
  // A None argument switches its half of the test off, so this overload cannot ask whether the
  // brand is unrecognised.
  return (AMarca == tmNone || Get_Marca() == AMarca) &&
         (ATipoMarca == ttmNone || Get_TipoMarca() == ATipoMarca);
}

TTipoMarca TAplicacao::Get_TipoMarca() const {
  const QString tipo = runtime::UpperCase(runtime::Trim(FTipoMarca));
  if (tipo == u"Q") return ttmMaquinas;
  if (tipo == u"A") return ttmAutomoveis;
  if (tipo == u"C") return ttmCaminhoes;
  if (tipo == u"M") return ttmMotos;
  if (tipo == u"T") return ttmTratores;
  if (tipo == u"P") return ttmPostos;
  return ttmNone;
}

// Here ttmNone is no wildcard: it is true only when the stored type is none of the six letters.
bool TAplicacao::Get_TipoMarca(TTipoMarca ATipoMarca) const { return Get_TipoMarca() == ATipoMarca; }

// Accepts all four codes of the list, ignoring case but without trimming, while Get_Marca maps
// only "HYUN" to tmHyundai.
bool TAplicacao::IsHyundai() const { return ListaContem(FMarcaHyundai, FMarca); }

QString TAplicacao::TabelaAGCO(TTipoTabela ATipoTabela) const {
  switch (ATipoTabela) {
    case tttTabelaDIn:
      // Any brand other than exactly "FEND" gets the MAS table; the parameter table below is
      // shared by both.
      return FMarca == u"FEND" ? QStringLiteral("FEN_D_IN") : QStringLiteral("MAS_D_IN");
    case tttTabelaParametro:
      return QStringLiteral("AGC_PARAMETRO");
    case tttTabelaXML:
      return FMarca == u"FEND" ? QStringLiteral("FEN_XML") : QStringLiteral("MAS_XML");
  }
  // Reached only for a value outside the enum; the caller then gets an empty name.
  return {};
}

bool TAplicacao::VersaoOk() { return true; }

TDateTime TAplicacao::DataHora(bool DataBanco, bool FusoHorario) const {
  if (!FFonteDataHora)
    throw std::logic_error("TAplicacao::DataHora: no database clock installed (no connection yet)");
  return FFonteDataHora(DataBanco, FusoHorario);
}

bool ListaContem(const QStringList &Lista, const QString &Texto) {
  // Matches whole entries, not parts: "hyun" is found in the Hyundai list, "HY" is not.
  return Lista.contains(Texto, Qt::CaseInsensitive);
}

}  // namespace UAplicacao
