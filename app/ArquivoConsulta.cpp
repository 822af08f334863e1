#include "app/ArquivoConsulta.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "common/zynutils/Textos.h"
#include "platform/data/Connection.h"
#include "platform/data/SqlText.h"
#include "platform/encoding/AnsiText.h"
#include "platform/messages/LibraryMessages.h"
#include "platform/os/SmallFile.h"
#include "platform/runtime/DateFormat.h"

namespace ArquivoConsulta {

namespace {

const QString kMarcaEmpresaRevenda = QStringLiteral("#EMPRESA/REVENDA");
const QString kMarcaDataIni = QStringLiteral("#DATA_INI");
const QString kMarcaDataFim = QStringLiteral("#DATA_FIM");

// Header keys with the longest value each keeps.
struct ChaveCabecalho {
  QLatin1String chave;
  QString TCabecalho::*campo;
  int tamanho;
};
const ChaveCabecalho kChaves[] = {
    {QLatin1String("[ALIAS_EMP_REV]"), &TCabecalho::AliasEmpRev, 20},
    {QLatin1String("[USA_DATA]"), &TCabecalho::UsaData, 1},
    {QLatin1String("[ALIAS_DATA]"), &TCabecalho::AliasData, 30},
};

bool Utf16LE(const QByteArray &b) { return b.startsWith("\xFF\xFE"); }
bool Utf16BE(const QByteArray &b) { return b.startsWith("\xFE\xFF"); }
bool EmUtf16(const QByteArray &b) { return (Utf16LE(b) || Utf16BE(b)) && b.size() % 2 == 0; }

QString DecodificaUtf16(const QByteArray &b) {
  QStringDecoder d(Utf16LE(b) ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
  return d(b.mid(2));
}

}  // namespace

bool LeArquivo(const QString &NomeArquivo, QStringList &Linhas, QString *Motivo) {
  const os::SmallFile f = os::ReadSmallFile(NomeArquivo, kTamanhoMaximo);
  QString motivo;
  switch (f.status) {
    case os::SmallFileStatus::Read:
      // UTF-16 (as an editor saves "Unicode" text, with its byte-order mark) holds NULs in every
      // ASCII character: it is a text all the same.
      if (f.bytes.contains('\0') && !EmUtf16(f.bytes)) motivo = QStringLiteral("O arquivo não é um texto.");
      break;
    case os::SmallFileStatus::Missing: motivo = QStringLiteral("O arquivo não existe."); break;
    case os::SmallFileStatus::NotRegular:
      motivo = QStringLiteral("Não é um arquivo comum (é uma pasta, um dispositivo ou um canal).");
      break;
    case os::SmallFileStatus::TooLarge: motivo = QStringLiteral("O arquivo é maior que 1 MiB."); break;
    case os::SmallFileStatus::Unreadable: motivo = QStringLiteral("Sem permissão para ler o arquivo."); break;
  }
  if (!motivo.isEmpty()) {
    if (Motivo) *Motivo = motivo;
    return false;
  }
  Linhas = SeparaLinhas(f.bytes);
  return true;
}

QStringList SeparaLinhas(const QByteArray &Conteudo) {
  // UTF-8; a file saved in the Windows code page (accents that are not valid UTF-8) is read in
  // that code page, instead of running its literals with replacement characters in them. A file
  // that declares itself UTF-8 by its byte-order mark stays UTF-8.
  static constexpr char kMarca[] = "\xEF\xBB\xBF";
  static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
  QString texto;
  if (EmUtf16(Conteudo)) {
    texto = DecodificaUtf16(Conteudo);
  } else if (Conteudo.startsWith(kMarca)) {
    texto = QString::fromUtf8(Conteudo.mid(3));
  } else {
    // Line by line: a line added in another editor (a comment typed in the code page) would
    // otherwise turn every UTF-8 literal of the file into other characters, and the query would
    // run with them. The line breaks are the same bytes in both.
    qsizetype de = 0;
    for (qsizetype i = 0; i <= Conteudo.size(); ++i) {
      if (i < Conteudo.size() && Conteudo[i] != '\n' && Conteudo[i] != '\r') continue;
      texto += encoding::DecodeAnsiOrUtf8(Conteudo.mid(de, i - de));
      if (i < Conteudo.size()) texto += QLatin1Char(Conteudo[i]);
      de = i + 1;
    }
  }
  QStringList linhas = texto.split(quebra);
  // A last line ended by its break is not followed by an empty one.
  if (!linhas.isEmpty() && linhas.last().isEmpty() && (texto.endsWith(QLatin1Char('\n')) || texto.endsWith(QLatin1Char('\r'))))
    linhas.removeLast();
  return linhas;
}

bool ComandoRecusado(const QStringList &Linhas) {
  for (const QString &linha : Linhas) {
    const QString m = ZynUtils::MaiusculasComAcento(linha);
    if (m.contains(QLatin1String("UPDATE")) || m.contains(QLatin1String("DELETE")) || m.contains(QLatin1String("INSERT")))
      return true;
  }
  return false;
}

bool UmaSoConsulta(const QStringList &Linhas, int LinhaComando, const QString &BancoDados) {
  TCabecalho cab;
  cab.LinhaComando = LinhaComando;
  LeCabecalho(Linhas, cab);
  const QString sql = ComandoSQL(Linhas, cab.LinhaComando);
  return sql.trimmed().isEmpty() || data::SingleQuery(sql, data::DialectOf(BancoDados)).has_value();
}

void LeCabecalho(const QStringList &Linhas, TCabecalho &Cabecalho) {
  for (int i = 0; i < Linhas.size(); ++i) {
    const QString &linha = Linhas.at(i);
    if (!linha.startsWith(QLatin1Char('['))) {
      Cabecalho.LinhaComando = i;
      return;
    }
    // No "=" gives -1: the value is then the line's own first characters.
    const int igual = linha.indexOf(QLatin1Char('='));
    for (const ChaveCabecalho &c : kChaves)
      if (linha.contains(c.chave)) Cabecalho.*c.campo = linha.mid(igual + 1, c.tamanho);
  }
}

QString ComandoSQL(const QStringList &Linhas, int LinhaComando) {
  QString sql;
  for (int i = qMax(LinhaComando, 0); i < Linhas.size(); ++i) sql += Linhas.at(i) + QStringLiteral("\r\n");
  return sql;
}

QString MensagemDataInvalida(const QString &Campo, const QString &Texto) {
  return QStringLiteral("%1 no campo [%2]: %3")
      .arg(messages::Text(QStringLiteral("date:Invalid Date"), QStringLiteral("Data inválida")), Campo, Texto.trimmed());
}

QString TextoData(double Data, const QString &BancoDados) {
  if (BancoDados.compare(QLatin1String("INTERBASE"), Qt::CaseInsensitive) == 0)
    return runtime::FormatDateTime(QStringLiteral("dd.mm.yyyy"), Data);
  return runtime::DateToStr(Data);
}

QString PreencheMarcadores(QString SQL, const QString &CondicaoEmpresaRevenda, double DataIni, double DataFim,
                           const QString &BancoDados) {
  // The groups are joined by "or": unenclosed, an "and" written after the placeholder would bind
  // to the last group alone and let every other dealership's rows through unfiltered. A file that
  // already encloses the placeholder reads the same.
  SQL.replace(kMarcaEmpresaRevenda, QLatin1Char('(') + CondicaoEmpresaRevenda + QLatin1Char(')'), Qt::CaseInsensitive);
  SQL.replace(kMarcaDataIni, TextoData(DataIni, BancoDados), Qt::CaseInsensitive);
  SQL.replace(kMarcaDataFim, TextoData(DataFim, BancoDados), Qt::CaseInsensitive);
  return SQL;
}

QStringList ParametrosSemValor(const QString &SQL, const QString &BancoDados) {
  QStringList nomes;
  for (const QString &nome : data::ParseNamedParams(SQL, data::DialectOf(BancoDados)).names) nomes << nome;
  return nomes;
}

QString MensagemParametrosSemValor(const QStringList &Nomes) {
  QStringList marcados;
  for (const QString &nome : Nomes) marcados << QLatin1Char(':') + nome;
  const bool um = Nomes.size() == 1;
  return QStringLiteral("O arquivo de consulta usa %1 [%2], que não %3 preenchido%4 na execução. Troque-o%4 por um "
                        "valor ou pelos marcadores #EMPRESA/REVENDA, #DATA_INI e #DATA_FIM.")
      .arg(um ? QStringLiteral("o parâmetro") : QStringLiteral("os parâmetros"),
           marcados.join(QStringLiteral(", ")), um ? QStringLiteral("é") : QStringLiteral("são"),
           um ? QString() : QStringLiteral("s"));
}

qint64 TamanhoPreenchido(const QString &SQL, const QString &CondicaoEmpresaRevenda, double DataIni, double DataFim,
                         const QString &BancoDados) {
  const QString condicao = QLatin1Char('(') + CondicaoEmpresaRevenda + QLatin1Char(')');
  const qint64 condicoes = SQL.count(kMarcaEmpresaRevenda, Qt::CaseInsensitive);
  // A date's placeholder may come with the condition too (an alias of the file's header that
  // holds one), and is filled there as well.
  const auto datas = [&](const QString &Marca) {
    return SQL.count(Marca, Qt::CaseInsensitive) + condicoes * condicao.count(Marca, Qt::CaseInsensitive);
  };
  return SQL.size() + condicoes * (condicao.size() - kMarcaEmpresaRevenda.size()) +
         datas(kMarcaDataIni) * (TextoData(DataIni, BancoDados).size() - kMarcaDataIni.size()) +
         datas(kMarcaDataFim) * (TextoData(DataFim, BancoDados).size() - kMarcaDataFim.size());
}

}  // namespace ArquivoConsulta
