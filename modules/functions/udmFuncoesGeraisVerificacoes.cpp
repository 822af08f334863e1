// Checks of the general functions module: database space against the installation's limits, the
// update service's last fetch, lease invoices against their contract movements, a customer's
// credit limit through the SAP command tables, and the free value of a materials budget.

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Format.h"

namespace {

using udmGeral::Abre;
using udmGeral::Executa;
using UConsultaValor::ParamDataHora;
using UConsultaValor::PrimeiroValor;

using UEnviaCallback::Aviso;

const QString kAvisoServicoAtualizador =
    QStringLiteral("O serviço [Quor - Serviço atualizador da base de dados] deve ser instalado e precisa estar em "
                   "execução no Windows da máquina servidora de aplicação!");
// Serves both as the subject of a stored report and as the key by which the next run finds and
// deletes it. Reports saved under an earlier wording would no longer be found.
const QString kAssuntoLocacoes = QStringLiteral("[INCONSISTÊNCIAS MOVIMENTAÇÕES LOCAÇÕES]");
// Counts characters of the table alone; the closing notice about the cut is added on top of it.
constexpr int kTamanhoRelatorio = 1956;

}  // namespace

// --- database space and update service ------------------------------------------------------

QString TdmFuncoesGeraisServer::SQLArquivosDados(const QString &BancoDados) {
  // A tablespace with fixed and growing files gives a row of each, and each row counts the free
  // space of its own files: the tablespace's whole free space in both rows took it off twice from
  // what is occupied, and showed a full fixed file as free by what the growing ones had left.
  if (BancoDados == u"ORACLE")
    return QStringLiteral(
        "select DF.TABLESPACE_NAME, DF.AUTOEXTENSIBLE, "
        "       sum(DF.MAXBYTES) / 1048576 TAMANHO_MAXIMO, sum(DF.BYTES) / 1048576 TAMANHO_REAL, "
        "       (sum(DF.BYTES) - nvl(sum(FS.LIVRE), 0)) / 1048576 ESPACO_OCUPADO, "
        "       nvl(100 * sum(FS.LIVRE) / sum(DF.BYTES), 0) PERCENTUAL_LIVRE "
        "  from SYS.DBA_DATA_FILES DF "
        "  join SYS.DBA_TABLESPACES TS on TS.TABLESPACE_NAME = DF.TABLESPACE_NAME "
        "  left join (select FILE_ID, sum(BYTES) LIVRE from SYS.DBA_FREE_SPACE "
        "              group by FILE_ID) FS on FS.FILE_ID = DF.FILE_ID "
        " where TS.CONTENTS = 'PERMANENT' and DF.TABLESPACE_NAME not in ('SYSAUX', 'SYSTEM') "
        " group by DF.TABLESPACE_NAME, DF.AUTOEXTENSIBLE "
        " order by sum(DF.BYTES) desc");
  // SQL Server counts these sizes in pages of 8 KB, so dividing by 128 gives megabytes: 12800
  // pages are 100 MB. An unlimited file has MAX_SIZE -1, which integer division turns into 0, and
  // AvisosEspaco reads 0 as no maximum. Log files are left out by the ROWS filter.
  if (BancoDados == u"SQLSERVER")
    return QStringLiteral(
        "select NAME TABLESPACE_NAME, case when GROWTH = 0 then 'NO' else 'YES' end AUTOEXTENSIBLE, "
        "       MAX_SIZE / 128 TAMANHO_MAXIMO, SIZE / 128 TAMANHO_REAL, "
        "       fileproperty(NAME, 'SpaceUsed') / 128 ESPACO_OCUPADO, "
        "       isnull(cast(100.0 * (SIZE - fileproperty(NAME, 'SpaceUsed')) / SIZE as numeric(10,2)), 0.00) "
        "       PERCENTUAL_LIVRE "
        "  from SYS.DATABASE_FILES where TYPE_DESC = 'ROWS'");
  // One file that grows by itself while the disk allows: no maximum and no free share of its own.
  return QStringLiteral(
      "select cast(MON$DATABASE_NAME as varchar(255)) TABLESPACE_NAME, 'YES' AUTOEXTENSIBLE, "
      "       0 TAMANHO_MAXIMO, cast(MON$PAGES * MON$PAGE_SIZE / 1048576.0 as numeric(18,2)) TAMANHO_REAL, "
      "       cast(MON$PAGES * MON$PAGE_SIZE / 1048576.0 as numeric(18,2)) ESPACO_OCUPADO, "
      "       100 PERCENTUAL_LIVRE "
      "  from MON$DATABASE");
}

// Builds the warnings without sending them. T is the free percentage at or below which a warning
// is due, and L the allowed size of the whole database in megabytes, where 0 or less skips that
// last test. The sizes in Arquivos must be megabytes too.
QStringList TdmFuncoesGeraisServer::AvisosEspaco(data::ClientDataSet &Arquivos, double T, int L) {
  QStringList avisos;
  qint64 total = 0;
  for (Arquivos.First(); !Arquivos.Eof(); Arquivos.Next()) {
    const QString nome = Arquivos.FieldByName(QStringLiteral("TABLESPACE_NAME")).AsString();
    // The share free within the current size. The row for a single self-growing file reports 100
    // with a maximum of 0, so it can raise no warning of its own and counts only towards the
    // total.
    const double p = Arquivos.FieldByName(QStringLiteral("PERCENTUAL_LIVRE")).AsFloat();
    const double maximo = Arquivos.FieldByName(QStringLiteral("TAMANHO_MAXIMO")).AsFloat();
    const double ocupado = Arquivos.FieldByName(QStringLiteral("ESPACO_OCUPADO")).AsFloat();
    // The fixed files are judged by the whole percentage, the files at their maximum by the
    // percentage itself: 10.5 % free is not at a 10 % threshold.
    if (static_cast<qint64>(p) <= T && Arquivos.FieldByName(QStringLiteral("AUTOEXTENSIBLE")).AsString() == u"NO") {
      // With a threshold of 10, a fixed file with 10.7 % free is warned about, because its whole
      // part is 10; the message still shows 10.7.
      avisos << runtime::Format(
          QStringLiteral("O tamanho da tablespace <%s> precisará ser aumentado em breve e a mesma não está definida "
                         "como autoexpansível. Percentual de espaço livre [%f]. Em caso de dúvidas contate seu "
                         "administrador do banco de dados."),
          {nome, p});
    } else if (p <= T && maximo > 0) {
      // A growing file is measured against its maximum, not its present size. With 950 MB
      // occupied, a 1000 MB file that may grow to 10000 MB still has 90.5 % free and gives no
      // warning, while a maximum of 1000 MB leaves 5 %.
      const double livre = 100 - ocupado / maximo * 100;
      if (livre <= T)
        avisos << runtime::Format(
            QStringLiteral("O tamanho da tablespace <%s> precisará ser aumentado em breve e a mesma já está com o "
                           "seu tamanho máximo. Percentual de espaço livre [%f]. Em caso de dúvidas contate seu "
                           "administrador do banco de dados."),
            {nome, livre});
    }
    // Each row is cut to whole megabytes before it is added, so two rows of 10.9 MB count as 20.
    total += static_cast<qint64>(ocupado);
  }
  if (L > 0) {
    // 9500 MB used of a limit of 10000 leaves 5 %. Past the limit the result turns negative, which
    // is still at or below a positive threshold and so keeps warning.
    const double livre = 100 - (static_cast<double>(total) * 100) / L;
    if (livre <= T)
      avisos << runtime::Format(
          QStringLiteral("O tamanho máximo da base de dados definido em Empresas e Revendas, aba [Parâmetros], "
                         "subaba [Troca de Senha/Banco de Dados] está para ser atingido. Percentual de espaço livre "
                         "[%f]. Em caso de dúvidas contate seu administrador do banco de dados."),
          {livre});
  }
  return avisos;
}

// Runs two independent checks, both reporting through the callback. Errors in the space check
// reach the caller, while those in the update service check are swallowed.
void TdmFuncoesGeraisServer::VerificaTablespaces(TDBXCallback *cbPfMensagem) {
  TAplicacao &apl = ContextoAplicacao();
  // sdsAux is shared by the methods of this class, so it is left closed and without a command on
  // each way out, exceptions included.
  const auto fecha = qScopeGuard([this] {
    sdsAux.Close();
    sdsAux.SetCommandText({});
  });
  // With no row, or a threshold of 0, the space check is skipped entirely, including the test
  // against the database's maximum size.
  double limiar = 0;
  int limite = 0;
  {
    // The limits are read from company 1, branch 1, whichever ones the user is working in, since
    // they concern the database as a whole.
    data::ClientDataSet &r =
        Abre(sdsAux, QStringLiteral("select PCT_LIVRE_BD, TAMANHO_MAXIMO_BD from GER_REVENDA  where EMPRESA = 1    "
                                    "and REVENDA = 1"));
    if (!r.Eof()) {
      limiar = r.FieldByName(QStringLiteral("PCT_LIVRE_BD")).AsFloat();
      limite = r.FieldByName(QStringLiteral("TAMANHO_MAXIMO_BD")).AsInteger();
    }
    // The values are already in local variables, so the dataset can be closed and used again for
    // the list of files.
    sdsAux.Close();
  }
  if (limiar > 0) {
    data::ClientDataSet &arquivos = Abre(sdsAux, SQLArquivosDados(apl.BancoDados()));
    for (const QString &aviso : AvisosEspaco(arquivos, limiar, limite)) Aviso(cbPfMensagem, aviso);
    sdsAux.Close();
  }

  try {
    // Both forms are meant to give the time since the last fetch as a number of days. Oracle's
    // date subtraction already does; elsewhere the difference is cast, with four decimals.
    const QString tempo = apl.BancoDados() == u"ORACLE"
                              ? QStringLiteral("(SYSDATE - ULTIMA_BUSCA_SCRIPT) TEMPO")
                              : QStringLiteral("cast(CURRENT_TIMESTAMP - ULTIMA_BUSCA_SCRIPT as numeric(8,4)) TEMPO");
    const QVariant v = PrimeiroValor(
        sdsAux, QStringLiteral("select ") + tempo + QStringLiteral(" from GER_EMPRESA  where EMPRESA = 1"));
    // Warns once the last fetch is more than a day old, with 0.0005 of a day, about 43 seconds, as
    // tolerance: 1.0004 passes and 1.001 warns. A fetch date that was never filled in gives null
    // and no warning.
    if (v.isValid() && !v.isNull() && v.toDouble() - 1 > 0.0005) {
      // The log row is written before the notice is sent, so if the insert fails the catch below
      // skips the notice too.
      Executa(sdsExecutaDML,
              QStringLiteral("insert into GER_LOG_ERRO (USUARIO, DTA_ERRO, FORMULARIO, EMESSAGE, SQL, MENSAGEM, "
                             "EMPRESA, REVENDA, QUOR_DMS) values (:U, :D, null, null, null, :M, null, null, 'B')"),
              {{"U", apl.Usuario()}, ParamDataHora("D", apl.DataHora(false, true)), {"M", kAvisoServicoAtualizador}});
      Aviso(cbPfMensagem, kAvisoServicoAtualizador);
    }
  } catch (const std::exception &) {
    // The update service's check never stops the caller.
  }
}

// --- lease movements ---------------------------------------------------------------------------

QString TdmFuncoesGeraisServer::RelatorioLocacoes(data::ClientDataSet &Notas) {
  // An empty text is the sign for "nothing inconsistent", and ConsisteMovimentosLocacoes stops on
  // it, so the heading must not be built before this test.
  if (Notas.IsEmpty()) return {};
  const QString crlf = QStringLiteral("\r\n");
  // Each run of dashes is the column's width plus the space on either side: 4, 4, 12, 5, 6 and 5
  // characters, the widths passed to campo below. A change in one place needs the other, and the
  // heading, changed with it.
  const QString linha = QStringLiteral("+------+------+--------------+-------+--------+-------+");
  QString texto = QStringLiteral("+-----------------------------------------------------+") + crlf +
                  QStringLiteral("|Inconsistências de movimentações de locações         |") + crlf + linha + crlf +
                  QStringLiteral("| Emp. | Rev. | Nota         | Série | Trans. | Cont. |") + crlf + linha + crlf;
  const auto campo = [&Notas](const char *Nome, int Tamanho) {
    return ZynUtils::AlinhaTexto(Notas.FieldByName(QString::fromLatin1(Nome)).AsString(), Tamanho, u'E');
  };
  for (Notas.First(); !Notas.Eof(); Notas.Next())
    texto += QStringLiteral("| ") + campo("EMPRESA", 4) + QStringLiteral(" | ") + campo("REVENDA", 4) +
             QStringLiteral(" | ") + campo("NUMERO_NOTA_FISCAL", 12) + QStringLiteral(" | ") +
             campo("SERIE_NOTA_FISCAL", 5) + QStringLiteral(" | ") + campo("TIPO_TRANSACAO", 6) +
             QStringLiteral(" | ") + campo("CONTADOR", 5) + QStringLiteral(" |") + crlf;
  texto += linha;
  // A row takes 57 characters with its line break and the frame about 340, so with fields that fit
  // their columns 28 invoices stay below the limit, at about 1936, and a 29th brings the cut. The
  // cut is by length and can fall in the middle of a row.
  if (texto.size() > kTamanhoRelatorio)
    texto = texto.left(kTamanhoRelatorio) + crlf + QStringLiteral("Resultado maior que o tamanho permitido...");
  return texto;
}

void TdmFuncoesGeraisServer::ConsisteMovimentosLocacoes(TDBXCallback *cbPfMensagem) {
  TAplicacao &apl = ContextoAplicacao();
  // coalesce covers only a row whose method is null; a branch with no row gives an invalid value,
  // which the next statement turns into the same "D".
  const QVariant m = PrimeiroValor(sdsAuxiliar,
                                   QStringLiteral("select coalesce(METODO_CONSISTE_MOV, 'D') from LOC_PARAMETRO "
                                                  "where EMPRESA = :E and REVENDA = :R"),
                                   {{"E", apl.Empresa()}, {"R", apl.Revenda()}});
  const QString metodo = m.isValid() ? m.toString().trimmed() : QStringLiteral("D");
  // Four methods run the check, and "D" or anything else turns it off. A and E store the report
  // with situation "L", L and N with situation "N"; A and L also send the notice at the end.
  if (metodo != u"A" && metodo != u"E" && metodo != u"L" && metodo != u"N") return;

  QString relatorio;
  {
    // Closes the dataset at the end of this block, before the transaction starts. The report is
    // plain text by then and no longer needs the rows.
    const auto fecha = qScopeGuard([this] { sdsAuxiliar.Close(); });
    // Lists the invoices whose total differs from their billable contract movements, where nature
    // "C" adds and any other subtracts: 1000 of "C" less 200 of another nature agrees with a total
    // of 800. With no movement at all the sum is null and becomes -1, so even an invoice with a
    // total of 0 is listed.
    data::ClientDataSet &notas = Abre(
        sdsAuxiliar,
        QStringLiteral(
            "select C.EMPRESA, C.REVENDA, C.NUMERO_NOTA_FISCAL, C.SERIE_NOTA_FISCAL, C.TIPO_TRANSACAO, C.CONTADOR "
            "  from FAT_MOVIMENTO_CAPA C "
            " where C.EMPRESA = :E and C.REVENDA = :R and C.MODALIDADE = 'O' "
            "   and C.TOT_NOTA_FISCAL <> coalesce((select sum(case when T.NATUREZA = 'C' then M.VAL_LANCAMENTO "
            "                                                  else -M.VAL_LANCAMENTO end) "
            "                                        from LOC_CONTRATO_MOVIMENTO M "
            "                                        join LOC_TIPO_LANCAMENTO T on T.EMPRESA = M.EMPRESA "
            "                                         and T.REVENDA = M.REVENDA "
            "                                         and T.TIPO_LANCAMENTO = M.TIPO_LANCAMENTO "
            "                                       where M.EMPRESA = C.EMPRESA and M.REVENDA = C.REVENDA "
            "                                         and M.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL "
            "                                         and M.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL "
            "                                         and M.TIPO_TRANSACAO = C.TIPO_TRANSACAO "
            "                                         and M.CONTADOR = C.CONTADOR and T.FATURAR = 'S'), -1) "
            " order by C.NUMERO_NOTA_FISCAL, C.SERIE_NOTA_FISCAL, C.TIPO_TRANSACAO, C.CONTADOR"),
        {{"E", apl.Empresa()}, {"R", apl.Revenda()}});
    relatorio = RelatorioLocacoes(notas);
  }
  // When nothing is inconsistent the method ends here, and a report stored by an earlier run stays
  // as it is.
  if (relatorio.isEmpty()) return;

  // The old report goes only when the new one is in: a failed insert keeps it, also inside a
  // transaction of the caller that goes on and commits. Every earlier report goes, not only a
  // single one: two (left by two runs that met none) were kept, and from then on each run added
  // one more stale report to the user's messages.
  data::InTransactionWhole(*Conexao(), [&] {
    // Only this user's reports, sent to destination 0 under this subject, are removed, and only in
    // the two situations the insert below can give them. One moved to another situation is kept.
    Executa(sdsAux2,
            QStringLiteral("delete from GER_MENSAGEM where USUARIO_ORIGEM = :U and USUARIO_DESTINO = 0 and "
                           "ASSUNTO = :A and SITUACAO in ('L', 'N')"),
            {{"U", apl.Usuario()}, {"A", kAssuntoLocacoes}});
    Executa(sdsAux2,
            QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, "
                           "MENSAGEM, SITUACAO) values (:D, :U, 0, :A, :M, :S)"),
            {ParamDataHora("D", apl.DataHora(false, true)),
             {"U", apl.Usuario()},
             {"A", kAssuntoLocacoes},
             {"M", relatorio},
             {"S", metodo == u"A" || metodo == u"E" ? QStringLiteral("L") : QStringLiteral("N")}});
  });
  // Sent after the transaction, so the notice speaks of a report that has been stored without
  // error. Methods E and N store it silently.
  if (metodo == u"A" || metodo == u"L")
    Aviso(cbPfMensagem, QStringLiteral("Encontrada inconsistências nas referências das Notas Fisicais de locações com "
                                       "as movimentações dos contratos."));
}

// --- SAP credit limit ----------------------------------------------------------------------------

bool TdmFuncoesGeraisServer::VerificaClienteSAP(int pCliente, double &pVlrLimite, double &pVlrUtilizado,
                                                double &pVlrDisponivel, int &pCodClienteFaturamento) {
  // Asks for the credit limit through tables: a command row is inserted, its status is polled
  // until something fills it in, and then the answer row is read and taken apart. Each stage runs
  // only if the ones before it left resultado true.
  TAplicacao &apl = ContextoAplicacao();
  bool resultado = true;
  bool tempoEsgotado = false;
  // The outputs get their defaults before any return, so even a refused call leaves zeros and the
  // customer himself as the billing customer.
  pVlrLimite = pVlrUtilizado = pVlrDisponivel = 0;
  pCodClienteFaturamento = pCliente;
  // The pause below runs events; a check started by one of them would reuse sdsAux under this
  // one and leave a command row of its own. It is refused, the first one goes on.
  if (bPvVerificandoSAP) return false;
  // Set only after the test above, and released by a guard created after it too: a refused inner
  // call must not clear the flag that belongs to the running one. The guard also frees it when an
  // exception leaves the method.
  bPvVerificandoSAP = true;
  const auto libera = qScopeGuard([this] { bPvVerificandoSAP = false; });
  // Used when the branch has no row; otherwise TEMPOESPERA_SAP replaces it.
  int espera = 45;

  if (!udmGeral::dmGeralServer) throw runtime::Exception(QStringLiteral("Módulo servidor geral não criado"));
  // This number identifies the command row, and the polling below looks for the status of exactly
  // this row, so requests running at the same time do not read each other's status.
  const qint64 id = udmGeral::dmGeralServer->BuscaProximoNumeroTran(*Conexao(), 1, 1, QStringLiteral("IWS_COMANDO"),
                                                                    QStringLiteral("ID"), 1);
  {
    data::ClientDataSet &r = Abre(sdsAux,
                                  QStringLiteral("select TEMPOESPERA_SAP from GER_REVENDA where EMPRESA = :E and "
                                                 "REVENDA = :R"),
                                  {{"E", apl.Empresa()}, {"R", apl.Revenda()}});
    if (!r.Eof()) espera = r.FieldByName(QStringLiteral("TEMPOESPERA_SAP")).AsInteger();
    sdsAux.Close();
  }
  try {
    Executa(sdsAux,
            QStringLiteral("insert into IWS_COMANDO (ID, PROCESSO, COMPLEMENTO_SQL) values (:ID, 'LIM CRED', :C)"),
            {{"ID", QVariant(id), data::FieldType::LargeInt}, {"C", QString::number(pCliente)}});
  } catch (const std::exception &) {
    // Without a command row there is nothing to wait for. The method then returns false with a
    // limit of 0, not the -1 that marks an expired wait.
    resultado = false;
  }

  if (resultado) {
    // One query at once and one after each pause: 45 gives 91 queries with 90 pauses between them,
    // which is 45 seconds if a pause lasts 500 ms. Zero or a negative setting still gives one
    // query.
    const int consultas = 2 * std::max(espera, 0) + 1;
    bool achou = false;
    for (int i = 0; i < consultas && !achou; ++i) {
      if (i > 0) {
        // Waiting keeps the window alive: events run, the number of queries stays the bound.
        QEventLoop pausa;
        // The timer ends only this local loop. While it runs, user input and other timers are
        // handled as well, which is why a second check has to be refused above.
        QTimer::singleShot(iPvIntervaloSAPms, &pausa, &QEventLoop::quit);
        pausa.exec();
      }
      try {
        // A row comes back only once STATUS is filled in. Its content is not examined; the verdict
        // is taken from the answer table.
        achou = PrimeiroValor(sdsAux,
                              QStringLiteral("select STATUS from IWS_COMANDO where PROCESSO = 'LIM CRED' and "
                                             "ID = :ID and STATUS is not null"),
                              {{"ID", QVariant(id), data::FieldType::LargeInt}})
                    .isValid();
      } catch (const std::exception &) {
        resultado = false;
      }
    }
    // Keeps an expired wait apart from the other failures, so that the end of the method can mark
    // it for the caller.
    if (!achou) {
      resultado = false;
      tempoEsgotado = true;
    }
  }

  QString v[4];
  if (resultado) {
    try {
      // The answer is found by customer and not by command number: customer 123 is read from the
      // record "LC123". Only the first row is used.
      data::ClientDataSet &r = Abre(sdsAux,
                                    QStringLiteral("select MESSAGE_V1, MESSAGE_V2, MESSAGE_V3, MESSAGE_V4 from "
                                                   "IWS_SAP_RETORNO where ID_REGISTRO = :ID"),
                                    {{"ID", QStringLiteral("LC") + QString::number(pCliente)}});
      if (r.Eof()) resultado = false;
      else
        for (int i = 0; i < 4; ++i) v[i] = r.Fields(i).AsString();
      sdsAux.Close();
    } catch (const std::exception &) {
      sdsAux.Close();
      resultado = false;
    }
  }

  if (resultado) {
    double *valores[] = {&pVlrLimite, &pVlrUtilizado, &pVlrDisponivel};
    // The first three texts are the limit, the amount used and the amount available, in that
    // order. One that cannot be read makes the result false, but the others are still converted.
    for (int i = 0; i < 3; ++i) {
      QString texto = v[i].trimmed();
      // Turns a decimal point into the comma before converting, so "1234.56" is parsed as
      // "1234,56".
      texto.replace(u'.', u',');
      if (!runtime::TryStrToFloat(texto, *valores[i])) resultado = false;
    }
    // The fourth text carries the SAP customer code before "@" and a flag right after it. "1234@X"
    // gives the code 1234 and a refusal, "1234@" the same code and no flag.
    const QString v4 = v[3].trimmed();
    const int arroba = v[3].indexOf(u'@');
    const QString codigoSAP = arroba < 0 ? QString() : v[3].left(arroba);
    // Without "@" the position before the text is taken, so the flag is the first character.
    const int arrobaAparado = v4.indexOf(u'@');
    // The first test covers a text ending in "@" and also an empty one, where both sides are -1.
    // The second keeps the index inside the text before at() reads it.
    if (arrobaAparado != v4.size() - 1 && arrobaAparado + 1 < v4.size() && v4.at(arrobaAparado + 1) == u'X')
      resultado = false;
    // An answer without a SAP code names no billing customer: looked up, the empty code would
    // match whichever customer has none recorded.
    if (!codigoSAP.isEmpty()) {
      try {
        const QVariant cliente = PrimeiroValor(
            sdsAux, QStringLiteral("select CLIENTE from FAT_CLIENTE where COD_CLIENTE_SAP = :S"), {{"S", codigoSAP}});
        // pCodClienteFaturamento changes only when a customer has this SAP code; otherwise it
        // remains pCliente. The lookup also runs after a refusal by the flag, so the billing
        // customer is known in that case too.
        if (cliente.isValid()) pCodClienteFaturamento = cliente.toInt();
      } catch (const std::exception &) {
        resultado = false;
      }
    }
  }
  // A limit of -1 tells the caller that no answer came in time. After other failures the amounts
  // keep whatever was read before them.
  if (!resultado && tempoEsgotado) pVlrLimite = -1;
  return resultado;
}

// --- client ------------------------------------------------------------------------------------

bool TdmFuncoesGerais::VerificaClienteSAP(int pCliente, double &pVlrLimite, double &pVlrUtilizado,
                                          double &pVlrDisponivel, int &pCodClienteFaturamento) {
  // Shows a small waiting window and a wait cursor around the server's check, which does the
  // actual work. The cursor is pushed on Qt's stack, so it must be restored exactly once, which
  // the guard below does.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The window has no parent, so this pointer owns it; the panel and label are its descendants and
  // are deleted with it.
  auto janela = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
  janela->setObjectName(QStringLiteral("frmAguardaSAP"));
  auto *painel = new QFrame(janela.get());
  painel->setObjectName(QStringLiteral("pnlAguardaSAP"));
  // The panel starts at 1,1 and measures 330 by 80 inside a window of 332 by 82, which leaves an
  // edge of one pixel on each side.
  painel->setGeometry(1, 1, 330, 80);
  painel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  painel->setAutoFillBackground(true);
  QPalette paleta = painel->palette();
  paleta.setColor(QPalette::Window, paleta.color(QPalette::Button));
  paleta.setColor(QPalette::WindowText, QColor(0, 128, 128));
  painel->setPalette(paleta);
  auto *texto = new QLabel(QStringLiteral("Aguardando Verificação de crédito no SAP..."), painel);
  texto->setAlignment(Qt::AlignCenter);
  QFont fonte = texto->font();
  fonte.setPointSize(12);
  texto->setFont(fonte);
  (new QVBoxLayout(painel))->addWidget(texto);
  janela->setFixedSize(332, 82);
  if (const QScreen *tela = QGuiApplication::primaryScreen()) {
    const QRect r = tela->geometry();
    // Centres the window by half the difference of the sizes: on a screen of 1920 by 1080 it is
    // placed at 794, 499.
    janela->move(r.width() / 2 - janela->width() / 2, r.height() / 2 - janela->height() / 2);
  }
  janela->show();
  // Gives the window a chance to be painted before the server call begins, since its first
  // database steps run before any event loop does.
  QCoreApplication::processEvents();
  // Runs after the result has been computed, or when the server throws. The window goes first,
  // then the cursor, and the last call lets the screen be redrawn.
  const auto restaura = qScopeGuard([&janela] {
    janela.reset();
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
  });
  return Servidor().VerificaClienteSAP(pCliente, pVlrLimite, pVlrUtilizado, pVlrDisponivel, pCodClienteFaturamento);
}

// --- materials budget ----------------------------------------------------------------------------

double TdmFuncoesGerais::VerificarValorDisponivelEmpenho(int iOrigem, int iDepartamento, int icliente, int iEmpresa,
                                                         int iRevenda, double dValorSol, int &iOrcamento) {
  // iOrcamento works both ways: a positive value limits the search to that budget, and on success
  // it receives the budget found. When no budget covers the request it keeps its value.
  const QString orcamento = iOrcamento > 0 ? QString::number(iOrcamento) : QString();
  // Finds out whether this supplier has a budget of its own for the origin and department. The
  // answer decides how the main query filters, so this one must run first.
  QString sql = QStringLiteral(
                    "select ORCAMENTO from GMA_ORCAMENTO_VALORES where FORNECEDOR = %1 and ORIGEM = %2 and "
                    "EMPRESA = %3 and REVENDA = %4 and DEPARTAMENTO = %5")
                    .arg(icliente)
                    .arg(iOrigem)
                    .arg(iEmpresa)
                    .arg(iRevenda)
                    .arg(iDepartamento);
  if (!orcamento.isEmpty()) sql += QStringLiteral(" and ORCAMENTO = ") + orcamento;
  std::unique_ptr<data::ClientDataSet> fornecedor;
  udmConexao::Conexao().RetornaDataset(fornecedor, sql);
  // When true, the main query takes only the supplier's budgets and charges them only with that
  // supplier's requests. When false, neither is filtered by supplier.
  const bool porFornecedor = fornecedor && !fornecedor->IsEmpty();

  // Ties a budget entry to the budget row of the outer query. It is inserted in both entry sums,
  // so the "-" and "+" entries always cover the same key.
  const QString chave = QStringLiteral(" and L.EMPRESA = GOV.EMPRESA and L.ORCAMENTO = GOV.ORCAMENTO and "
                                       "L.REVENDA = GOV.REVENDA and L.DEPARTAMENTO = GOV.DEPARTAMENTO and "
                                       "L.ORIGEM = GOV.ORIGEM");
  // The free value is the budget less its "-" entries, plus its "+" entries, less the approved
  // requests still counted against it: 1000 - 300 + 50 - 200 leaves 550. Each sum is coalesced to
  // 0, because a single null would make the whole result null. The texts fill %1 to %3 in one
  // call, and the numbers then take %4 to %7 in order.
  QString consulta =
      QStringLiteral(
          "select coalesce(GOV.VALOR, 0) "
          "       - coalesce((select sum(L.VALOR) from GMA_ORCAMENTO_LCTOS L where L.NATUREZA = '-'%1), 0) "
          "       + coalesce((select sum(L.VALOR) from GMA_ORCAMENTO_LCTOS L where L.NATUREZA = '+'%1), 0) "
          "       - coalesce((select sum(M.VALOR_UNITARIO * M.QTD_SOLICITADA) "
          "                     from GMA_SOLICITACAO S "
          "                     join GMA_SOLICITACAO_MATERIAL M on M.NRO_SOLICITACAO = S.NRO_SOLICITACAO "
          "                     join FIN_ORIGEM FO on FO.EMPRESA = S.EMPRESA and FO.REVENDA = S.REVENDA "
          "                                       and FO.ORIGEM = S.ORIGEM "
          "                    where M.SITUACAO in (2, 5, 6, 7, 8, 9, 10, 11, 12) "
          // A material committed to a budget of its own is spent there, not on its request's as well.
          "                      and case when M.ORCAMENTO_EMP > 0 then M.ORCAMENTO_EMP else S.ORCAMENTO end "
          "                          = GOV.ORCAMENTO "
          "                      and S.EMPRESA = GOV.EMPRESA and S.REVENDA = GOV.REVENDA "
          "                      and S.ORIGEM = GOV.ORIGEM and S.DEPARTAMENTO = GOV.DEPARTAMENTO "
          "                      and FO.PROCESSO_AUTOMATICO_SALDO = 'S' "
          "                      and exists (select 1 from GMA_SOLICITACAO_MATERIAL_APROV A "
          "                                   where A.NRO_SOLICITACAO = M.NRO_SOLICITACAO "
          "                                     and A.MATERIAL = M.MATERIAL and A.LANCAMENTO = M.LANCAMENTO)%2), 0) "
          "       %3, GOV.ORCAMENTO "
          "  from GMA_ORCAMENTO_VALORES GOV "
          "  join GMA_ORCAMENTO GO on GO.ORCAMENTO = GOV.ORCAMENTO and GO.EMPRESA = GOV.EMPRESA "
          "                       and GO.REVENDA = GOV.REVENDA "
          " where GOV.ORIGEM = %4 and GOV.DEPARTAMENTO = %5 and GOV.EMPRESA = %6 and GOV.REVENDA = %7 "
          "   and GO.STATUS = 'P'")
          .arg(chave,
               porFornecedor ? QStringLiteral(" and S.FORNECEDOR = ") + QString::number(icliente) : QString(),
               // The name the callers read keeps its accent; quoted so that every kind takes it.
               QStringLiteral("\"VALOR_DISPONÍVEL\""))
          .arg(iOrigem)
          .arg(iDepartamento)
          .arg(iEmpresa)
          .arg(iRevenda);
  if (porFornecedor) consulta += QStringLiteral(" and GOV.FORNECEDOR = ") + QString::number(icliente);
  if (!orcamento.isEmpty()) consulta += QStringLiteral(" and GOV.ORCAMENTO = ") + orcamento;

  std::unique_ptr<data::ClientDataSet> linhas;
  udmConexao::Conexao().RetornaDataset(linhas, consulta);
  if (!linhas) return 0;
  // The budgets are tried one by one in the order the database returns them, and the first that
  // covers the request alone is taken. They are not added together: 100 and 80 free do not cover
  // 150.
  for (linhas->First(); !linhas->Eof(); linhas->Next()) {
    // Read by position, which avoids depending here on the accented column name.
    const double disponivel = linhas->Fields(0).AsFloat();
    // A budget with exactly the amount free covers it; compared in cents, so that a free value
    // summed as 162.29999999999998 still covers a request of 162.30.
    if (std::llround(disponivel * 100) >= std::llround(dValorSol * 100)) {
      iOrcamento = linhas->FieldByName(QStringLiteral("ORCAMENTO")).AsInteger();
      // Returns all that is free in the chosen budget, not the amount requested.
      return disponivel;
    }
  }
  // No single budget covers the request, even if some still have money free.
  return 0;
}
