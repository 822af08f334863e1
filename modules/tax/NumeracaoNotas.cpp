// Invoice forms, series, numbers and the duplicate supplier-invoice check of the general module.
#include "modules/tax/NumeracaoNotas.h"

#include <QDir>
#include <QScopeGuard>
#include <optional>
#include <vector>

#include "common/callback/EnviaCallback.h"
#include "common/callback/MessageCallback.h"
#include "common/zynutils/SqlBuilders.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "core/permissoes/Permissoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

namespace {

using UConsultaUnidade::Abre;
using UConsultaValor::PrimeiroValor;
using UConsultaUnidade::TextoCampo;
using UConsultaValor::TParam;

// A typed code that must be a whole number: digits only, else a clear refusal.
qint64 Digitos(const QString &Valor, const char *Nome) {
  // Surrounding spaces are accepted, so " 123 " gives 123, while the refusal below quotes the text
  // as it was typed.
  const QString t = Valor.trimmed();
  // Eighteen digits is the longest length that always fits a qint64 (its maximum has nineteen), so
  // toLongLong at the end cannot overflow. An empty or blank text is refused here too.
  bool ok = !t.isEmpty() && t.size() <= 18;
  // The comparison is with the plain characters 0 to 9, so a sign, a decimal point, an inner space
  // or a digit of another script is refused: "-5" and "1.5" raise, "007" passes as 7.
  for (QChar ch : t) ok = ok && ch >= u'0' && ch <= u'9';
  if (!ok) throw runtime::Exception(QStringLiteral("%1 inválido: %2").arg(QLatin1String(Nome), Valor));
  return t.toLongLong();
}

// The TABELA part of the counter key in GER_NUMERADOR. Changing it would make BuscaNumeroNF miss
// the existing counters and start again at 1.
const QString kTabelaNotas = QStringLiteral("FAT_MOVIMENTO_CAPA");

}  // namespace

// Works in two lookups: the dealership's row gives the form number, then that form's header gives
// the NF-e flag and the two series, which stay in the bPb/sPb fields for the caller to read after
// the return. The result is -1 when no form applies.
int TdmGeralNotasServer::BuscaFormularioNotas(const QString &PSaidaEntrada, const QString &POrigem,
                                              TDBXCallback *cbPfMensagem) {
  // The fields are cleared before anything can return, so a call that finds no form or no form
  // header does not leave the flag and series of an earlier call behind.
  bPbFormularioEhNFe = false;
  sPbSerieNFe.clear();
  sPbSerieNFeContingencia.clear();
  TAplicacao &apl = ctx_.Contexto();
  const int empresa = apl.Empresa(), revenda = apl.Revenda();
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsNumeracaoNotas"));
  QVariant formulario;
  {
    // The same query object serves both lookups. This guard closes the first result at the end of
    // the block, before the second select is opened; only the form value, declared outside,
    // outlives it.
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d =
        Abre(c,
             QStringLiteral("SELECT MODELO_NFVEICULOS, MODELO_NFPECAS, MODELO_NFOFICINA, MODELO_NFENTRADA FROM "
                            "GER_REVENDA WHERE EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
             {{"EMPRESA", empresa}, {"REVENDA", revenda}});
    if (d.IsEmpty()) {
      UEnviaCallback::Erro(
          cbPfMensagem,
          QStringLiteral("[Erro 2050] A Revenda [%1] não possui formulário de nota fiscal cadastrado.").arg(revenda));
      // This -1 comes with a message. An empty form column further down also ends in -1, but
      // without one, so the caller cannot tell the two apart by the result.
      return -1;
    }
    d.First();
    // A null column stays a null QVariant instead of becoming a number, which is what lets the
    // code below turn it into -1 rather than into a form number.
    const auto coluna = [&d](const char *n) -> QVariant {
      const data::Field &f = d.FieldByName(QLatin1String(n));
      return f.IsNull() ? QVariant() : QVariant(f.AsInteger());
    };
    // Only the first character of the origin counts, and in upper case. An empty origin becomes a
    // null character, which matches none of the letters below and so leaves the form null.
    const QChar origem = POrigem.isEmpty() ? QChar() : POrigem.at(0);
    // The entry form wins over the department only when it is filled. With "E", a null
    // MODELO_NFENTRADA and origin "O", the choice falls through to MODELO_NFOFICINA.
    if (PSaidaEntrada == u"E" && !d.FieldByName(QStringLiteral("MODELO_NFENTRADA")).IsNull())
      formulario = coluna("MODELO_NFENTRADA");
    else if (origem == u'A' || origem == u'P')
      formulario = coluna("MODELO_NFPECAS");
    else if (origem == u'F' || origem == u'L' || origem == u'O' || origem == u'S')
      formulario = coluna("MODELO_NFOFICINA");
    else if (origem == u'V')
      formulario = coluna("MODELO_NFVEICULOS");
  }
  // A department whose form column is empty has no form, like an unknown department.
  const int form = formulario.isNull() ? -1 : formulario.toInt();
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  // Form headers are keyed by company and form, without the dealership. The select also runs with
  // form -1; when it finds no row the fields keep their cleared values.
  data::ClientDataSet &d = Abre(c,
                                QStringLiteral("SELECT NF_E, SERIE_CONTINGENCIA, SERIE FROM GER_FORMULARIO_CAPA "
                                               "WHERE EMPRESA = :EMPRESA AND FORMULARIO = :FORMULARIO"),
                                {{"EMPRESA", empresa}, {"FORMULARIO", form}});
  if (!d.IsEmpty()) {
    d.First();
    bPbFormularioEhNFe = TextoCampo(d.FieldByName(QStringLiteral("NF_E"))) == u"S";
    sPbSerieNFe = TextoCampo(d.FieldByName(QStringLiteral("SERIE")));
    sPbSerieNFeContingencia = TextoCampo(d.FieldByName(QStringLiteral("SERIE_CONTINGENCIA")));
  }
  // The form number goes back even when it has no header row; in that case the NF-e flag is false
  // and both series are empty.
  return form;
}

// An empty result has two causes: no header for the form, which is reported through the callback,
// or a header whose series is null, which passes without a message.
QString TdmGeralNotasServer::BuscaSerieNota(int CodFormulario, TDBXCallback *cbPfMensagem) {
  TAplicacao &apl = ctx_.Contexto();
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsNumeracaoNotas"));
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  // The dealership takes no part in this search; it appears only in the error text.
  data::ClientDataSet &d = Abre(
      c, QStringLiteral("SELECT SERIE FROM GER_FORMULARIO_CAPA WHERE EMPRESA = :EMPRESA and FORMULARIO = :FORMULARIO"),
      {{"EMPRESA", apl.Empresa()}, {"FORMULARIO", CodFormulario}});
  if (d.IsEmpty()) {
    UEnviaCallback::Erro(cbPfMensagem,
                           QStringLiteral("[Erro 2064] Não foi encontrada a séria da nota fiscal,\r\n código do "
                                          "formulário [%1], Empresa [%2], Revenda [%3]")
                               .arg(CodFormulario)
                               .arg(apl.Empresa())
                               .arg(apl.Revenda()));
    return {};
  }
  d.First();
  return d.Fields(0).IsNull() ? QString() : d.Fields(0).AsString();
}

// Takes the next invoice number and advances the counter. PROXIMO_NUMERO holds the number still to
// be given out, so each path leaves it one above the number returned. Calling this consumes a
// number, so it is no way to preview one.
int TdmGeralNotasServer::BuscaNumeroNF(int PCodFormulario, const QString &PScan) {
  TAplicacao &apl = ctx_.Contexto();
  // Each form has two independent sequences: form 3 counts under NUMERO_NOTA_SCAN_3 when PScan is
  // "S" and under NUMERO_NOTA_3 for any other value.
  const QString numerador =
      (PScan == u"S" ? QStringLiteral("NUMERO_NOTA_SCAN_") : QStringLiteral("NUMERO_NOTA_")) +
      QString::number(PCodFormulario);
  // The same four parameters serve the select, the update and the insert, so their names must
  // match the placeholders in all three.
  const TParam chave[] = {{"EMPRESA", apl.Empresa()},
                          {"REVENDA", apl.Revenda()},
                          {"NUMERADOR", numerador},
                          {"TABELA", kTabelaNotas}};
  const QString condicao = QStringLiteral(
      " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERADOR = :NUMERADOR and TABELA = :TABELA");
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsNumeracaoNotas"));
  // Updates first and reads afterwards: with PROXIMO_NUMERO at 57, the update makes it 58, the
  // select reads 58 and 57 is returned. Within a transaction the update already holds the row when
  // it is read, so another caller cannot take the same number; reading first would open that gap.
  const auto incrementa = [&]() {
    UConsultaUnidade::Executa(c,
                              QStringLiteral("update GER_NUMERADOR set PROXIMO_NUMERO = PROXIMO_NUMERO + 1") + condicao,
                              {std::begin(chave), std::end(chave)});
    return PrimeiroValor(c, QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR") + condicao,
                         {std::begin(chave), std::end(chave)})
               .toInt() -
           1;
  };
  // This value only tells whether the counter exists. It is not used as the number, since another
  // caller may advance the counter between this read and the update.
  const QVariant atual = PrimeiroValor(c, QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR") + condicao,
                                       {std::begin(chave), std::end(chave)});
  if (!atual.isNull()) return incrementa();
  // The first use of a counter inserts it with 2, because number 1 is taken by this very call and
  // returned at the end.
  try {
    // The columns are named: the table's own order puts TABELA before NUMERADOR.
    UConsultaUnidade::Executa(
        c,
        QStringLiteral("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) "
                       "values (:EMPRESA, :REVENDA, :NUMERADOR, :TABELA, 2)"),
        {std::begin(chave), std::end(chave)});
  } catch (const std::exception &e) {
    // Another first caller created the counter meanwhile: take a number from it instead.
    if (!UConsultaUnidade::ViolacaoDeChave(e)) throw;
    // Reached only on a key violation, which means the row now exists; any other error was
    // rethrown above. The number then comes from the ordinary increment, not from the 1 below.
    return incrementa();
  }
  return 1;
}

// Goes from the supplier code to its document, from the document to every code registered with it,
// and from those codes to a finished entry invoice of the same number and series. The search
// covers all companies and dealerships, which is why pEmpRevenda reports where the invoice was
// found. The output texts are filled only when the result is true.
bool TdmGeralNotasServer::ExisteNFMesmaNumeracaoSerieFornecedor(
    const QString &pNroNotaDigitada, const QString &pSerieNotaDigitada, const QString &pClienteNotaDigitada,
    QString &pNroNotaExistente, QString &pSerieExistente, QString &pCodFornecNotaExistente, QString &pEmpRevenda) {
  // Cleared before the typed codes are checked, so even a refusal by Digitos leaves no details of
  // an earlier search in the caller's variables.
  pNroNotaExistente.clear();
  pSerieExistente.clear();
  pCodFornecNotaExistente.clear();
  pEmpRevenda.clear();
  const qint64 nota = Digitos(pNroNotaDigitada, "Número da nota");
  const qint64 fornecedor = Digitos(pClienteNotaDigitada, "Código do fornecedor");
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsNumeracaoNotas"));
  const QString fisjur = PrimeiroValor(c, QStringLiteral("select FISJUR from FAT_CLIENTE where CLIENTE = :CLIENTE"),
                                       {{"CLIENTE", QVariant(fornecedor), data::FieldType::LargeInt}})
                             .toString()
                             .trimmed();
  QString tabela, coluna;
  // Table and column names cannot be bound as parameters. They are placed into the statements
  // below as text, and come only from the literals chosen here.
  if (fisjur == u"F") {
    tabela = QStringLiteral("FAT_PESSOA_FISICA");
    coluna = QStringLiteral("CPF");
  } else if (fisjur == u"J") {
    tabela = QStringLiteral("FAT_PESSOA_JURIDICA");
    coluna = QStringLiteral("CGC");
  } else {
    // Without a known kind of person there is no document to compare, so the search ends as "not
    // found", even if this same code has such an invoice.
    return false;
  }
  const QVariant documento =
      PrimeiroValor(c, QStringLiteral("select %1 from %2 where CLIENTE = :CLIENTE").arg(coluna, tabela),
                    {{"CLIENTE", QVariant(fornecedor), data::FieldType::LargeInt}});
  // Every customer code sharing the document; the list holds only integers read from the database.
  // A document left at zero, blank or null (or a person's row missing) is no document: every
  // supplier registered without one would share it, and another's invoice would pass for this
  // one's; only its own code counts, so its own invoice typed again is still found.
  QStringList codigos;
  // The document is tested as text and as a number. "00000000000" converts to 0 and counts as no
  // document; "12.345.678/0001-90" does not convert, so numero is false and it is kept as a real
  // one.
  const QString texto = documento.isNull() ? QString() : documento.toString().trimmed();
  bool numero = false;
  const double valor = texto.toDouble(&numero);
  if (texto.isEmpty() || (numero && valor == 0)) {
    codigos << QString::number(fornecedor);
  } else {
    // Scoped to this branch so that the list of codes is closed before the same query object opens
    // the invoice search below.
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d = Abre(c, QStringLiteral("select CLIENTE from %1 where %2 = :DOCUMENTO").arg(tabela, coluna),
                                  {{"DOCUMENTO", documento.toString()}});
    for (d.First(); !d.Eof(); d.Next()) codigos << QString::number(d.Fields(0).AsLargeInt());
  }
  // An empty list would produce "in ()", which is not valid SQL. It can happen if the supplier's
  // row changes between the two reads.
  if (codigos.isEmpty()) return false;
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  // Only finished ('F') entry ('E') invoices count, so one in another status does not block the
  // typing. The select sets no order: with several matches, the one reported is whichever the
  // database returns first.
  data::ClientDataSet &d =
      Abre(c,
           QStringLiteral("select FMC.NUMERO_NOTA_FISCAL, FMC.SERIE_NOTA_FISCAL, FMC.CLIENTE, FMC.EMPRESA, FMC.REVENDA "
                          "from FAT_MOVIMENTO_CAPA FMC inner join FAT_TIPO_TRANSACAO FTT on (FTT.TIPO_TRANSACAO = "
                          "FMC.TIPO_TRANSACAO) where FMC.NUMERO_NOTA_FISCAL = :NOTA and FMC.SERIE_NOTA_FISCAL = :SERIE "
                          "and FMC.STATUS = 'F' and FTT.TIPO = 'E' and FMC.CLIENTE in (") +
               codigos.join(u',') + u')',
           {{"NOTA", QVariant(nota), data::FieldType::LargeInt}, {"SERIE", pSerieNotaDigitada}});
  if (d.IsEmpty()) return false;
  d.First();
  pNroNotaExistente = d.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsString();
  pSerieExistente = TextoCampo(d.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")));
  pCodFornecNotaExistente = d.FieldByName(QStringLiteral("CLIENTE")).AsString();
  // Company and dealership joined by a dot: company 1, dealership 2 gives "1.2".
  pEmpRevenda = d.FieldByName(QStringLiteral("EMPRESA")).AsString() + u'.' +
                d.FieldByName(QStringLiteral("REVENDA")).AsString();
  return true;
}

namespace {

// The folder of one column of the context's dealership when it issues NF-e; nullopt otherwise.
std::optional<QString> PastaNFe(const TContextoUnidade &Ctx, const char *Coluna) {
  // Coluna is placed into the select as text because a column name cannot be bound; the callers
  // below pass fixed literals.
  TAplicacao &apl = Ctx.Contexto();
  TConsultaUnidade c(Ctx.ComoEscrito(), QStringLiteral("sdsNumeracaoNotas"));
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  data::ClientDataSet &d = Abre(c,
                                QStringLiteral("select USA_NFE, %1 from GER_REVENDA where EMPRESA = :EMPRESA and "
                                               "REVENDA = :REVENDA")
                                    .arg(QLatin1String(Coluna)),
                                {{"EMPRESA", apl.Empresa()}, {"REVENDA", apl.Revenda()}});
  if (d.IsEmpty()) return std::nullopt;
  d.First();
  if (TextoCampo(d.Fields(0)) != u"S") return std::nullopt;
  // An empty folder is still a value here, unlike nullopt: the dealership issues NF-e but has no
  // folder set, and the callers treat that as a folder not found.
  return TextoCampo(d.Fields(1));
}

// The test for empty text is needed because QDir takes an empty path as the working directory,
// which would count as existing.
bool PastaExiste(const QString &Pasta) { return !Pasta.isEmpty() && QDir(Pasta).exists(); }

}  // namespace

// True means there is nothing to complain about: the folder exists, or the dealership does not
// issue NF-e. On false, pPasta carries the configured folder for the caller's message, and it may
// be empty when none was set.
bool TdmGeralNotasServer::AchouDirNFe(QString &pPasta) {
  pPasta.clear();
  const std::optional<QString> pasta = PastaNFe(ctx_, "PASTA_NFE_EMITIDA");
  if (!pasta || PastaExiste(*pasta)) return true;
  pPasta = *pasta;
  return false;
}

// Follows the same rule as AchouDirNFe for the schema folder, but does not tell the caller which
// folder was missing.
bool TdmGeralNotasServer::AchouSchemaNfe() {
  const std::optional<QString> pasta = PastaNFe(ctx_, "PATH_SCHEMA_NFE");
  return !pasta || PastaExiste(*pasta);
}

// Writes the totals of one invoice header in a single update. It raises when a code is not a whole
// number, when the key without a counter fits several headers, or when no header was changed.
void TdmGeralNotasServer::AtualizaTotalOutros(
    const QString &PNrContato, const QString &PNrNota, const QString &PTransacao, const QString &PSerie,
    const QString &PBaseICMS, const QString &PValorICMS, const QString &PIsento, const QString &POutros,
    const QString &PBaseICMSRet, const QString &PValorICMSRet, const QString &PBaseICMS_Outros,
    const QString &PValorICMS_Outros, const QString &PBasePis, const QString &PValorPis, const QString &PBaseCofins,
    const QString &PValorCofins, const QString &PCustoComICMSRet, const QString &PCustoSemICMSRet,
    const QString &PBaseICMSRetARecol, const QString &PValorICMSRetARecol, const QString &PContador) {
  TAplicacao &apl = ctx_.Contexto();
  // The values arrive as SQL number texts; each is checked before it joins the statement.
  const std::pair<const char *, const QString *> valores[] = {
      {"VAL_BASE_ICMS", &PBaseICMS},
      {"VAL_ICMS", &PValorICMS},
      {"VAL_ISENTO", &PIsento},
      {"VAL_OUTROS_ICMS", &POutros},
      {"TOT_CUSTO_MEDIO", &PCustoComICMSRet},
      {"TOT_CUSTO_MEDIO_SEM_ICMSRET", &PCustoSemICMSRet},
      {"VAL_BASE_ICM_RETIDO", &PBaseICMSRet},
      {"VAL_ICMS_RETIDO", &PValorICMSRet},
      {"BASE_ICMS_AUX_OUTROS", &PBaseICMS_Outros},
      {"VALOR_ICMS_AUX_OUTROS", &PValorICMS_Outros},
      {"VAL_BASE_PIS", &PBasePis},
      {"VAL_PIS", &PValorPis},
      {"VAL_BASE_COFINS", &PBaseCofins},
      {"VAL_COFINS", &PValorCofins},
      {"BASE_ICMSRET_ARECOLHER", &PBaseICMSRetARecol},
      {"VALOR_ICMSRET_ARECOLHER", &PValorICMSRetARecol}};
  QStringList sets;
  // Each column takes its value from the pair it stands in. All the arguments are texts, so a
  // wrong pairing would compile and write one total into another's column.
  for (const auto &[coluna, valor] : valores)
    sets << QLatin1String(coluna) + QStringLiteral(" = ") + ZynUtils::NumeroSQL(*valor).trimmed();
  // The count and the update share this condition, so the ambiguity check looks at the same
  // headers the update would change.
  QString onde = QStringLiteral(
      " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and "
      "NUMERO_NOTA_FISCAL = :NOTA and SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TRANSACAO");
  // Digitos raises while this list is built, before any statement reaches the database.
  std::vector<TParam> params{{"EMPRESA", apl.Empresa()},
                             {"REVENDA", apl.Revenda()},
                             {"CONTATO", QVariant(Digitos(PNrContato, "Contato")), data::FieldType::LargeInt},
                             {"NOTA", QVariant(Digitos(PNrNota, "Número da nota")), data::FieldType::LargeInt},
                             {"SERIE", PSerie},
                             {"TRANSACAO", PTransacao}};
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsNumeracaoNotas"));
  // A blank counter means it was not given. The condition and the parameter are added together,
  // since a placeholder without its value, or the reverse, would break the statement.
  if (!PContador.trimmed().isEmpty()) {
    onde += QStringLiteral(" and CONTADOR = :CONTADOR");
    params.push_back({"CONTADOR", QVariant(Digitos(PContador, "Contador")), data::FieldType::LargeInt});
  } else {
    // The counter is part of the header's key: two invoices of the same number, series and
    // transaction differ by it alone, and totals computed for one must not land on the other.
    const qint64 notas =
        PrimeiroValor(c, QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA") + onde, params).toLongLong();
    // Two or more headers are refused and one goes on to the update. Zero also passes, and is
    // caught after the update by its count of changed rows.
    if (notas > 1)
      throw runtime::Exception(
          QStringLiteral("Há %1 notas fiscais de número %2, série %3 e transação %4 para o contato %5; informe o "
                         "contador da nota para gravar os totais.")
              .arg(notas)
              .arg(PNrNota.trimmed(), PSerie, PTransacao, PNrContato.trimmed()));
  }
  // Totals computed for a header that is not there (another contact, number or counter) would be
  // lost; the caller hears of it instead of taking them for written.
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  UConsultaUnidade::Prepara(c, QStringLiteral("update FAT_MOVIMENTO_CAPA set ") + sets.join(QStringLiteral(", ")) + onde,
                            params);
  // The count of changed rows is the only sign of a missing header: an update that matches nothing
  // is no error to the database.
  if (c.ExecSQL() == 0)
    throw runtime::Exception(
        QStringLiteral("A nota fiscal de número %1, série %2 e transação %3 do contato %4 não foi encontrada; os "
                       "totais não foram gravados.")
            .arg(PNrNota.trimmed(), PSerie, PTransacao, PNrContato.trimmed()));
}

// The client side hands the work to servidor_ and supplies the message callback through which its
// errors are reported.
int TdmGeralNotas::BuscaFormularioNotas(const QString &PSaidaEntrada, const QString &POrigem) {
  return servidor_.BuscaFormularioNotas(PSaidaEntrada, POrigem, ZynUtils::CallbackMensagem);
}

QString TdmGeralNotas::BuscaSerieNota(int CodFormulario) {
  return servidor_.BuscaSerieNota(CodFormulario, ZynUtils::CallbackMensagem);
}

// Takes no message callback, unlike the two calls above: a failure here reaches the caller as an
// exception.
int TdmGeralNotas::BuscaNumeroNF(int PCodFormulario, const QString &PScan) {
  return servidor_.BuscaNumeroNF(PCodFormulario, PScan);
}

// The result says whether the new invoice must be stopped, not merely whether a duplicate exists:
// true when the user may not or will not go on, false when none was found or the user confirmed.
// After a confirmation the output texts still describe the existing invoice.
bool TdmGeralNotas::ExisteNFMesmaNumeracaoSerieFornecedor(const QString &pNroNotaDigitada,
                                                          const QString &pSerieNotaDigitada,
                                                          const QString &pClienteNotaDigitada,
                                                          QString &pNroNotaExistente, QString &pSerieExistente,
                                                          QString &pCodFornecNotaExistente) {
  QString empRevenda;
  if (!servidor_.ExisteNFMesmaNumeracaoSerieFornecedor(pNroNotaDigitada, pSerieNotaDigitada, pClienteNotaDigitada,
                                                       pNroNotaExistente, pSerieExistente, pCodFornecNotaExistente,
                                                       empRevenda))
    return false;
  const int usuario = ctx_.Contexto().Usuario();
  // User 0 passes without the permission lookup; any other user needs function 456.
  const bool podeIncluir = usuario == 0 || Permissoes::PossuiFuncao(ctx_.Modulo().SQLConnection, usuario, 456);
  const QString mensagem =
      QStringLiteral("Nota Fiscal/Série já foi digitada para o mesmo fornecedor(CNPJ/CPF).\r\nNota Fiscal [%1 - "
                     "%2]\r\nFornecedor  [%3]\r\nEmpresa/Revenda [%4] %5\r\n\r\nNão será possível cadastrar a nova "
                     "nota\r\nO usuário deve possuir a função 456 para incluir uma nova nota com a mesma numeração.")
          .arg(pNroNotaExistente, pSerieExistente, pCodFornecNotaExistente, empRevenda,
               podeIncluir ? QStringLiteral(". Prosseguir?") : QString());
  // Without the permission the dialog only informs, and the duplicate is refused whatever the user
  // presses.
  if (!podeIncluir) {
    ZynUtils::MensagemDialogo(mensagem, dialogs::Kind::Warning, dialogs::Button::Ok);
    return true;
  }
  // Only an explicit Yes lets the invoice through. No is the default button, and closing the
  // dialog in any other way also counts as a stop.
  return ZynUtils::MensagemDialogo(mensagem, dialogs::Kind::Confirmation, {dialogs::Button::Yes, dialogs::Button::No},
                                   dialogs::Button::No) != dialogs::mrYes;
}

bool TdmGeralNotas::AchouDirNFe(QString &pPasta) { return servidor_.AchouDirNFe(pPasta); }

bool TdmGeralNotas::AchouSchemaNfe() { return servidor_.AchouSchemaNfe(); }

void TdmGeralNotas::AtualizaTotalOutros(
    const QString &PNrContato, const QString &PNrNota, const QString &PTransacao, const QString &PSerie,
    const QString &PBaseICMS, const QString &PValorICMS, const QString &PIsento, const QString &POutros,
    const QString &PBaseICMSRet, const QString &PValorICMSRet, const QString &PBaseICMS_Outros,
    const QString &PValorICMS_Outros, const QString &PBasePis, const QString &PValorPis, const QString &PBaseCofins,
    const QString &PValorCofins, const QString &PCustoComICMSRet, const QString &PCustoSemICMSRet,
    const QString &PBaseICMSRetARecol, const QString &PValorICMSRetARecol, const QString &PContador) {
  // The arguments must keep the declared order: being all texts, two swapped ones would not be
  // noticed by the compiler.
  servidor_.AtualizaTotalOutros(PNrContato, PNrNota, PTransacao, PSerie, PBaseICMS, PValorICMS, PIsento, POutros,
                                PBaseICMSRet, PValorICMSRet, PBaseICMS_Outros, PValorICMS_Outros, PBasePis, PValorPis,
                                PBaseCofins, PValorCofins, PCustoComICMSRet, PCustoSemICMSRet, PBaseICMSRetARecol,
                                PValorICMSRetARecol, PContador);
}
