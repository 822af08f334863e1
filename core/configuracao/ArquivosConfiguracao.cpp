/*
 * Turns small configuration files into lists of lines, single lines or settings of the application
 * object. The readers share one path: LeArquivo fetches the raw bytes under a size limit, and the
 * line readers decode them, or pass any other result on and leave the caller's output untouched.
 * LeConexaoDat works on bytes already fetched, so its caller runs LeArquivo first. It resets some
 * settings, runs the decoded lines through the key table and fills in the port last.
 */
#include "core/configuracao/ArquivosConfiguracao.h"

#include <QFile>

#include <algorithm>
#include <iterator>

#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "platform/os/SmallFile.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Strings.h"
#include "platform/encoding/AnsiText.h"
#include "platform/os/WholeFile.h"

namespace Configuracao {
namespace {

// What a key does with its value. Keys are tested in this table's order on every line that is not
// a comment; a line may feed several keys.
using UAplicacao::TAplicacao;
// Aplica is a plain function pointer, so an entry's lambda must capture nothing; it reaches the
// settings through the TAplicacao it is given.
struct TChave {
  const char16_t *Texto;
  int Maximo;  // characters taken from the value
  void (*Aplica)(TAplicacao &A, const QString &Valor);
};

// A key matches anywhere in the line, and its closing bracket keeps [DIRATUALIZACAO] from matching
// a [DIRATUALIZACAOSCRIPT] line. An entry that tests its own setting for empty keeps the first
// non-empty value, while an unguarded one lets a later line win.
const TChave kChaves[] = {
    {u"[BANCODADOS]", 20, [](TAplicacao &A, const QString &V) { A.SetBancoDados(V); }},
    {u"[DATABASE]", 100,
     [](TAplicacao &A, const QString &V) { if (A.DataBase().isEmpty()) A.SetDataBase(V); }},
    {u"[ESPELHADO]", 100,
     [](TAplicacao &A, const QString &V) { if (A.Espelhado().isEmpty()) A.SetEspelhado(V); }},
    {u"[DESENVOLVIMENTO]", 100,
     [](TAplicacao &A, const QString &V) {
       if (A.Desenvolvimento().isEmpty()) A.SetDesenvolvimento(V);
     }},
    {u"[URL_AZURE]", 150,
     [](TAplicacao &A, const QString &V) { if (A.URLAzure().isEmpty()) A.SetURLAzure(V); }},
    {u"[AutenticaQuorDMS]", 150,
     [](TAplicacao &A, const QString &V) {
       if (A.URLAzure().isEmpty()) A.SetAutenticaQuorDMS(ZynUtils::StrParaBool(V));
     }},
    {u"[URL_API_QUOR]", 150,
     [](TAplicacao &A, const QString &V) { if (A.URLAzure().isEmpty()) A.SetURL_API_QUOR(V); }},
    {u"[REDIRECIONADOR]", 100, [](TAplicacao &A, const QString &V) { A.SetRedirecionador(V); }},
    {u"[USUARIO_ORACLE]", 100, [](TAplicacao &A, const QString &V) { A.SetUsuarioOracle(V); }},
    {u"[TEMPO_LOCK]", 100,
     [](TAplicacao &A, const QString &V) {
       // n is read only after a successful conversion; text that is not an integer gives -1.
       int n;
       A.SetTempoLock(runtime::TryStrToInt(V, n) ? n : -1);
     }},
    {u"[LOGINPADRAO]", 100, [](TAplicacao &A, const QString &V) { A.SetLoginPadrao(V); }},
    {u"[SENHAPADRAO]", 100, [](TAplicacao &A, const QString &V) { A.SetSenhaPadrao(V); }},
    {u"[DIRATUALIZACAO]", 100, [](TAplicacao &A, const QString &V) { A.SetDirAtualizacao(V); }},
    {u"[DIRATUALIZACAOSCRIPT]", 100,
     [](TAplicacao &A, const QString &V) { A.SetDirAtualizacaoScript(V); }},
    {u"[EDITOR]", 100, [](TAplicacao &A, const QString &V) { A.SetEditorPadrao(V); }},
    {u"[USUARIOPADRAOFIREBIRD]", 3,
     [](TAplicacao &A, const QString &V) {
       // "nao" and "NAO" turn the setting off; any other text turns it on. The limit of 3 cuts the
       // value before this test, so "NAO;x" counts as "NAO".
       A.SetUsuarioPadraoFirebird(runtime::UpperCase(runtime::Trim(V)) != u"NAO");
     }},
    {u"[MODULO_DANFE]", 100, [](TAplicacao &A, const QString &V) { A.SetModuloDanfe(V); }},
    {u"[MEMORIA]", 100, [](TAplicacao &A, const QString &V) { A.SetPctMaxMemoriaUsada(PctMemoria(V)); }},
    {u"[IDIOMA]", 100,
     [](TAplicacao &A, const QString &V) {
       // A language that is not a number used to stop the start-up here; like the other numeric
       // keys it now falls back to its default.
       int n;
       if (runtime::TryStrToInt(runtime::Trim(V), n)) {
         A.SetIdioma(n);
       } else {
         qWarning("conexao.dat: [IDIOMA] com valor inválido (%s); usando 1.", qUtf8Printable(V));
         A.SetIdioma(1);
       }
     }},
    {u"[NAVEGADOR]", 100, [](TAplicacao &A, const QString &V) { A.SetNavegadorPadrao(V); }},
    {u"[MONITORSQL]", 100,
     [](TAplicacao &A, const QString &V) { A.SetMonitorSQLNaAbertura(runtime::Trim(V) == u"S"); }},
    {u"[ABRIR_MENUSWEB_NODESKTOP]", 100,
     [](TAplicacao &A, const QString &V) { A.SetAbrirMenusWebNoDesktop(runtime::Trim(V) == u"S"); }},
};
// Adding or removing a key means changing this number too, or the build stops.
static_assert(std::size(kChaves) == 22);

}  // namespace

TLeitura LeArquivo(const QString &Caminho, QByteArray &Bytes) {
  os::SmallFile f = os::ReadSmallFile(Caminho, kTamanhoMaximoArquivo);
  switch (f.status) {
    // Bytes is replaced only on a successful read, so callers must check the result before using
    // it.
    case os::SmallFileStatus::Read: Bytes = std::move(f.bytes); return TLeitura::Lido;
    case os::SmallFileStatus::Missing: return TLeitura::Ausente;
    default: return TLeitura::Ilegivel;
  }
}

TLeitura LeLinhas(const QString &Caminho, QStringList &Linhas) {
  QByteArray bytes;
  const TLeitura r = LeArquivo(Caminho, bytes);
  if (r == TLeitura::Lido) Linhas = encoding::SplitLines(encoding::DecodeAnsiOrUtf8(bytes));
  return r;
}

TLeitura LePrimeiraLinha(const QString &Caminho, QString &Linha) {
  QByteArray bytes;
  const TLeitura r = LeArquivo(Caminho, bytes);
  if (r != TLeitura::Lido) return r;
  // Cut before decoding, so bytes after the first line cannot sway the choice between Windows-1252
  // and UTF-8. Neither break byte occurs inside a multi-byte UTF-8 character. An empty file gives
  // an empty line and still counts as Lido.
  const auto fim = std::find_if(bytes.begin(), bytes.end(), [](char c) { return c == '\r' || c == '\n'; });
  bytes.truncate(fim - bytes.begin());
  Linha = encoding::DecodeAnsiOrUtf8(bytes);
  return TLeitura::Lido;
}

bool GravaLinhaUnica(const QString &Caminho, const QString &Linha) {
  bool cabe = false;
  QByteArray bytes = encoding::ToWindows1252(Linha, &cabe);
  if (!cabe) bytes = Linha.toUtf8();
  bytes += "\r\n";
  return os::WriteWholeFile(Caminho, bytes);
}

void LeConexaoDat(UAplicacao::TAplicacao &A, const QByteArray &Conteudo) {
  // These resets come before the loop: the DataBase and Espelhado entries accept a value only
  // while the setting is empty, so values from an earlier load would block the new ones.
  A.SetUsuarioPadraoFirebird(true);
  A.SetPorta({});
  A.SetDataBase({});
  A.SetEspelhado({});
  for (const QString &linha : encoding::SplitLines(encoding::DecodeAnsiOrUtf8(Conteudo))) {
    if (linha.startsWith(u"//")) continue;
    const qsizetype igual = linha.indexOf(u'=');
    for (const TChave &chave : kChaves) {
      if (!linha.contains(QStringView(chave.Texto))) continue;
      // The value starts after the first '=', so later ones stay in it. "[BANCODADOS]=ORACLE" has
      // its '=' at index 12, and mid(13, 20) gives "ORACLE". Without '=', the value is the start
      // of the line itself, key included.
      chave.Aplica(A, igual < 0 ? linha.left(chave.Maximo) : linha.mid(igual + 1, chave.Maximo));
    }
  }
  if (A.Porta().isEmpty()) A.SetPorta(QStringLiteral("211"));
}

int PctMemoria(const QString &Valor) {
  int n;
  // "10" gives 10, while "9" and "abc" both give 85.
  return runtime::TryStrToInt(Valor, n) && n >= 10 ? n : 85;
}

}  // namespace Configuracao
