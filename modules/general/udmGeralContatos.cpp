// CRM contacts of the general module pair: the writer of new contacts with the campaign settings,
// the distribution of contacts among salesmen, post-sale and telephone contacts, lead status and
// the small customer and salesman lookups.

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/SqlBuilders.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/ModuloDados.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "core/conexao/udmConexao.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "modules/stock/parts/RegrasOficina.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/QDCRM01.h"
#include "platform/siblings/VODidad01.h"

using udmGeral::Conexao;
using UConsultaValor::ParamDataHora;
using UConsultaValor::PrimeiroValor;

namespace {

// Whole number typed or listed by a user; anything else is refused before it reaches a statement.
int Numero(const QString &Texto, const QString &OQue) {
  // Blanks around the number are accepted: " 12 " gives 12. An empty text, "12a" or a number too
  // large for an int, such as 3000000000, leaves ok false and raises the exception with the text
  // as it was typed.
  bool ok = false;
  const int n = Texto.trimmed().toInt(&ok);
  if (!ok) throw runtime::Exception(OQue + QStringLiteral(" inválido: [") + Texto + u']');
  return n;
}

// Comma list of "a.b.c" keys, every part a number; the list as MontaSQLChaves reads it.
QString ChavesNumericas(const QString &Lista, const QString &OQue) {
  // Each key is rebuilt from its parsed numbers, so "1.2.3, 1.2.04" becomes "1.2.3,1.2.4". Empty
  // items between commas are dropped, but "1.2" is refused for having two parts and "1..3" because
  // its middle part is no number. An empty list gives an empty text.
  QStringList chaves;
  for (const QString &chave : Lista.split(u',', Qt::SkipEmptyParts)) {
    const QStringList partes = chave.trimmed().split(u'.');
    if (partes.size() != 3) throw runtime::Exception(OQue + QStringLiteral(" inválido: [") + chave + u']');
    QStringList numeros;
    for (const QString &p : partes) numeros << QString::number(Numero(p, OQue));
    chaves << numeros.join(u'.');
  }
  return chaves.join(u',');
}

// sufixo is appended to each of the four column names read from tabela; it is empty where the
// table has a single set of them.
struct TParametroOrigem {
  const char *tabela;
  const char *sufixo;
};

// The table whose parameters complete a contact's classification, by origin letter.
std::optional<TParametroOrigem> ParametroDaOrigem(const QString &Origem) {
  if (Origem == u"P") return TParametroOrigem{"PEC_PARAMETRO", ""};
  if (Origem == u"O" || Origem == u"R") return TParametroOrigem{"OFI_PARAMETRO", ""};
  if (Origem == u"V") return TParametroOrigem{"VEI_PARAMETRO", ""};
  // Origins "C" and "G" read the same table, and the suffix tells their column sets apart: "C"
  // reads FORMA_CONTATO_CON, "G" reads FORMA_CONTATO_SEG.
  if (Origem == u"C") return TParametroOrigem{"CAC_PARAMETRO", "_CON"};
  if (Origem == u"G") return TParametroOrigem{"CAC_PARAMETRO", "_SEG"};
  return std::nullopt;
}

// A contact's classification: what the caller gave, with -1 for type and subtype and 0 for form and
// traffic origin completed from the parameters of the origin's area.
struct TClassificacao {
  int forma, tipo, subTipo, origemTrafego;
};

// Works on a copy of Dada and replaces just the parts that hold their "not given" mark. With an
// origin that has no parameter table, or no parameter row for the branch, the marks -1 and 0 come
// back unchanged. It opens and closes ds, so a result the caller still had open there is lost.
TClassificacao CompletaClassificacao(TSQLDataSet &ds, const QString &Origem, int Empresa, int Revenda,
                                     TClassificacao Dada) {
  TClassificacao c = Dada;
  const auto p = ParametroDaOrigem(Origem);
  if (!p) return c;
  const QString s = QString::fromLatin1(p->sufixo);
  // Column names can't be parameters, so suffix and table are put into the text; both come from
  // the fixed list above, never from the user.
  data::ClientDataSet &d = udmGeral::Abre(
      ds,
      QStringLiteral("select FORMA_CONTATO%1, TIPO_CONTATO%1, SUB_TIPO_CONTATO%1, ORIGEM_TRAFEGO%1 from %2 "
                     "where EMPRESA = :E and REVENDA = :R")
          .arg(s, QString::fromLatin1(p->tabela)),
      {{"E", Empresa}, {"R", Revenda}});
  if (!d.IsEmpty()) {
    d.First();
    // The test looks at what was given, not at the copy: a given type 0 is a real value and stays,
    // while form 0 means "take the parameter".
    if (Dada.forma == 0) c.forma = d.Fields(0).AsInteger();
    if (Dada.tipo == -1) c.tipo = d.Fields(1).AsInteger();
    if (Dada.subTipo == -1) c.subTipo = d.Fields(2).AsInteger();
    if (Dada.origemTrafego == 0) c.origemTrafego = d.Fields(3).AsInteger();
  }
  ds.Close();
  return c;
}

}  // namespace

// --- campaign settings ------------------------------------------------------------------------

bool TdmGeralServer::MostrarCampanhas() { return udmGeral::ParametroCRM(sdsAux, "MOSTRAR_CAMPANHAS"); }

void TdmGeralServer::SetaNroCampanha(int NroCampanha, const QString &TipoCampanha) {
  Nro_Campanha = NroCampanha;
  Tipo_Campanha = TipoCampanha;
}

int TdmGeralServer::BuscaNroCampanha(QString &TipoCampanha) {
  TipoCampanha = Tipo_Campanha;
  return Nro_Campanha;
}

// --- the contact writer -------------------------------------------------------------------------

namespace {

// One campaign contact being written: the work dataset, the context and what the steps settle
// before the row is numbered and inserted.
struct TContatoCampanha {
  // All steps run their queries on this one dataset, so each copies what it needs into the fields
  // below before the next statement reopens it.
  TSQLDataSet &ds;
  TAplicacao &apl;
  TDBXCallback *cbPfMensagem;
  const int Empresa, Revenda, Vendedor;
  TDateTime Data = 0;  // the contact's date
  int Usuario = 0, Departamento = 0;  // of the salesman
  QString Origem, Descricao;

  // Opens a query and stands on its first row, or gives null when there is none. The pointer leads
  // into ds, so its fields must be read before another query runs there.
  data::ClientDataSet *linha(const QString &sql, UConsultaValor::TParametros p) {
    data::ClientDataSet &d = udmGeral::Abre(ds, sql, p);
    if (d.IsEmpty()) return nullptr;
    d.First();
    return &d;
  }

  // 2. A customer who answered one of the questionnaires recently is not contacted again.
  void RecusaRespostaRecente(int Cliente, int pPeriodoRespostaQues, const QString &pQuestionarioResp) {
    // A period of 0 switches the check off. Otherwise it is a number of days counted back from
    // now: with 30, an answer given 29 days ago refuses the contact and one given 31 days ago does
    // not.
    if (pPeriodoRespostaQues > 0) {
      QStringList questionarios;
      for (const QString &q : pQuestionarioResp.split(u',', Qt::SkipEmptyParts))
        questionarios << QString::number(Numero(q, QStringLiteral("Questionário")));
      // A list of nothing but commas leaves no number, and "in ()" would not be valid SQL, so the
      // check is skipped.
      if (!questionarios.isEmpty()) {
        const TDateTime agora = apl.DataHora(true, true);
        const int respostas =
            PrimeiroValor(ds,
                          QStringLiteral("select count(*) from CAC_RESPOSTA where CLIENTE = :CLIENTE and QUESTIONARIO "
                                         "in (%1) and DTA_RESPOSTA between :INI and :FIM and MOTIVO is null")
                              .arg(questionarios.join(u',')),
                          {{"CLIENTE", Cliente}, ParamDataHora("INI", agora - pPeriodoRespostaQues),
                           ParamDataHora("FIM", agora)})
                .toInt();
        // Thrown without a message to the user. It happens before a contact number is taken, so a
        // refusal uses up none. DistribuiContatos catches this type and goes on with the next
        // customer.
        if (respostas > 0) throw udmGeral::EContatoRecusado();
      }
    }
  }

  // 3. The salesman's user and department.
  void BuscaUsuarioVendedor(int pTipoRevisaoServico) {
    // For a service revision the contact may be written in another branch than the current one.
    // The salesman number belongs to the current branch, so his user is found there first, and the
    // department is then looked up for that user in the branch that receives the contact.
    if (pTipoRevisaoServico != 0) {
      const QVariant u = PrimeiroValor(ds,
                                       QStringLiteral("select coalesce(USUARIO, -1) from FAT_VENDEDOR where EMPRESA = "
                                                      ":E and REVENDA = :R and VENDEDOR = :V"),
                                       {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"V", Vendedor}});
      // Both a missing salesman and one without a user become -1, which skips the department query
      // and leads to the message below.
      Usuario = u.isValid() ? u.toInt() : -1;
      if (Usuario >= 1)
        Departamento = PrimeiroValor(ds,
                                     QStringLiteral("select DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :E and "
                                                    "REVENDA = :R and USUARIO = :U"),
                                     {{"E", Empresa}, {"R", Revenda}, {"U", Usuario}})
                           .toInt();
      // Department 0 means that the user has no salesman record with a department in the target
      // branch. The contact would have no one to go to there, so the user is told which login
      // lacks the record and the write stops.
      if (Departamento == 0) {
        const QString login =
            PrimeiroValor(ds, QStringLiteral("select LOGIN from GER_USUARIO where USUARIO = :U"), {{"U", Usuario}})
                .toString();
        UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("O vendedor vinculado ao usuário ") + login +
                                   QStringLiteral(" não está cadastrado na revenda ") + QString::number(Empresa) + u'.' +
                                   QString::number(Revenda) + QStringLiteral("!\rInclua o cadastro de um vendedor "
                                                                             "para este usuário para continuar o "
                                                                             "encaminhamento."));
        throw dialogs::SilentAbort();
      }
    } else if (data::ClientDataSet *d = linha(QStringLiteral("select USUARIO, DEPARTAMENTO from FAT_VENDEDOR where "
                                                             "EMPRESA = :E and REVENDA = :R and VENDEDOR = :V"),
                                              {{"E", Empresa}, {"R", Revenda}, {"V", Vendedor}})) {
      // Without a matching salesman nothing is assigned: user and department stay 0 and the
      // contact is still written.
      Usuario = d->Fields(0).AsInteger();
      Departamento = d->Fields(1).AsInteger();
    }
  }

  // 4. The campaign gives origin and description, and its validity bounds the date.
  void LeCampanha(int Campanha) {
    // Without such a campaign, as with number 0, the origin, description and date set before this
    // call remain. A campaign found replaces both texts, even when the caller passed its own.
    if (data::ClientDataSet *d = linha(QStringLiteral("select TIPO, DES_CAMPANHA, DTA_VALIDADE_INI, DTA_VALIDADE_FIM "
                                                      "from CAC_CAMPANHA where EMPRESA = :E and CAMPANHA = :C"),
                                       {{"E", Empresa}, {"C", Campanha}})) {
      Origem = d->Fields(0).AsString();
      Descricao = d->Fields(1).AsString();
      // Either end of the validity may be null and then sets no limit.
      const data::Field &ini = d->Fields(2), &fim = d->Fields(3);
      if (!fim.IsNull() && apl.DataProcessamento() > fim.AsDateTime()) {
        UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("Data de processamento menor que a data final da campanha. Não é possível "
                                              "gravar o contato."));
        throw dialogs::SilentAbort();
      }
      // A contact can't be dated before the campaign opens: with a date of 10 March and a start of
      // 15 March it moves to 15 March. A start already past changes nothing.
      if (!ini.IsNull() && ini.AsDateTime() > Data) Data = ini.AsDateTime();
    }
  }

  // 7. A full day of the salesman moves the contact to the next working day.
  void AvancaPelaCota() {
    if (Vendedor > 0) {
      // A salesman without a record keeps quota 0, which means no limit, so the date stays as it
      // is.
      int usuarioCota = 0, cota = 0;
      if (data::ClientDataSet *d = linha(QStringLiteral("select USUARIO, NRO_CONTATOS from FAT_VENDEDOR where EMPRESA "
                                                        "= :E and REVENDA = :R and VENDEDOR = :V"),
                                         {{"E", Empresa}, {"R", Revenda}, {"V", Vendedor}})) {
        usuarioCota = d->Fields(0).AsInteger();
        cota = d->Fields(1).AsInteger();
      }
      if (cota > 0) {
        // Contacts of these three origins use up the quota together with those of the contact's
        // own origin. For origin "P" the list ends as 'V', 'R', 'K', :ORIGEM.
        QString origens = QStringLiteral("'V', 'R', 'K'");
        if (!Origem.trimmed().isEmpty()) origens += QStringLiteral(", :ORIGEM");
        // A contact counts on the day it was rescheduled to, if it has one, and otherwise on its
        // own date. Those with SITUACAO 'F' take no room.
        const QString abertos =
            QStringLiteral("select count(*) from CAC_CONTATO where EMPRESA = :E and REVENDA = :R and "
                           "USUARIO_ENCAMINHADO = :U and ORIGEM in (%1) and coalesce(DTA_NOVO_CONTATO, DTA_CONTATO) "
                           ">= :INI and coalesce(DTA_NOVO_CONTATO, DTA_CONTATO) < :FIM and SITUACAO <> 'F'")
                .arg(origens);
        // The whole day up to the next midnight: contacts carry the time they were written, to the
        // fraction of a second, and one written in the day's last second is the day's too.
        auto contaAbertos = [&](TDateTime dia) {
          const TDateTime d0 = std::floor(dia);
          // The statement has no :ORIGEM when the origin is blank, so the parameter list must
          // leave it out as well.
          if (Origem.trimmed().isEmpty())
            return PrimeiroValor(ds, abertos,
                                 {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"U", usuarioCota},
                                  ParamDataHora("INI", d0), ParamDataHora("FIM", d0 + 1)})
                .toInt();
          return PrimeiroValor(ds, abertos,
                               {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"U", usuarioCota}, {"ORIGEM", Origem},
                                ParamDataHora("INI", d0), ParamDataHora("FIM", d0 + 1)})
              .toInt();
        };
        // Each round moves Data to a later working day, until one has room. With a quota of 5, a
        // day holding 5 contacts is passed over and the next one, holding 4, is taken.
        while (contaAbertos(Data) >= cota) {
          const QVariant proximo =
              PrimeiroValor(ds,
                            QStringLiteral("select min(DTA_CALENDARIO) from GER_CALENDARIO where EMPRESA = :E and "
                                           "REVENDA = :R and DTA_CALENDARIO > :D and TIPO_DA_DATA = 'N'"),
                            {{"E", apl.Empresa()}, {"R", apl.Revenda()}, ParamDataHora("D", Data)});
          // min() gives one row even when no day matches, with null in it. This is the end of the
          // calendar and the way out of a loop that would otherwise find no later day.
          if (proximo.isNull()) {
            UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("O vendedor %1 já tem %2 contatos em %3 e o calendário não tem dia útil "
                                                  "depois dessa data. Contato não gravado.")
                                       .arg(Vendedor)
                                       .arg(cota)
                                       .arg(runtime::DateToStr(Data)));
            throw dialogs::SilentAbort();
          }
          // The whole hour of the date goes with it.
          const double hora = std::floor((Data - std::floor(Data)) * 24 + 1e-9) / 24;
          // Friday 14:35 moves to Monday 14:00. The tiny amount added before rounding down keeps
          // an exact 14:00, held as 13.9999999999 hours, from becoming 13:00.
          Data = std::floor(proximo.toDouble()) + hora;
        }
      }
    }
  }
};

}  // namespace

// Writes one contact and returns its number. The checks that can refuse it and the steps that
// settle date, origin and salesman all come before the number is taken. Each of them leaves by an
// exception: EContatoRecusado for a silent refusal, SilentAbort once the user has been told. The
// -1 and 0 marks in the classification arguments are filled in from the parameters.
int TdmGeralServer::GravaContatoCampanha(int Empresa, int Revenda, int Cliente, int Campanha, int Vendedor,
                                         TDBXCallback *cbPfMensagem, const QString &Descricao, const QString &Origem,
                                         int pTipoRevisaoServico, const QString &pChassi, int pTipoContato,
                                         int pSubTipoContato, int Ano_Agenda, int Mes_Agenda, int pFormaContato,
                                         int pOrigemTrafego, int pPeriodoRespostaQues,
                                         const QString &pQuestionarioResp, const QString &pDataInicialContato,
                                         int pContatoReparoPendente, int pEmpresaReparoPendente,
                                         int pRevendaReparoPendente) {
  TAplicacao &apl = ContextoAplicacao();
  TSQLDataSet &ds = sdsConsultaLoc;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  // The state starts with date, user and department at 0 and both texts empty; the steps below
  // fill them in order and depend on each other's results.
  TContatoCampanha K{ds, apl, cbPfMensagem, Empresa, Revenda, Vendedor};

  // 1. Date.
  K.Data = pDataInicialContato.trimmed().isEmpty() ? apl.DataProcessamento()
                                                        : runtime::StrToDateTime(pDataInicialContato);
  K.RecusaRespostaRecente(Cliente, pPeriodoRespostaQues, pQuestionarioResp);
  K.BuscaUsuarioVendedor(pTipoRevisaoServico);
  // Set before LeCampanha, which overwrites both when the campaign exists. The classification and
  // the quota then work with the campaign's origin, not with the caller's.
  K.Origem = Origem;
  K.Descricao = Descricao;
  K.LeCampanha(Campanha);

  // 5. Classification from the parameters of the origin's area.
  const TClassificacao cl =
      CompletaClassificacao(ds, K.Origem, Empresa, Revenda, {pFormaContato, pTipoContato, pSubTipoContato, pOrigemTrafego});
  const int forma = cl.forma, tipo = cl.tipo, subTipo = cl.subTipo, origemTrafego = cl.origemTrafego;

  // 6. Only workshop contacts keep a scheduling month.
  int ano = Ano_Agenda, mes = Mes_Agenda;
  // This tests the final origin: a campaign of another origin clears the month even if the caller
  // asked for "O" or "R".
  if (K.Origem != u"O" && K.Origem != u"R") ano = mes = 0;
  K.AvancaPelaCota();

  // 8. Number.
  const qint64 contato = BuscaProximoNumero(Empresa, Revenda, QStringLiteral("CAC_CONTATO"), QStringLiteral("CONTATO"),
                                            cbPfMensagem, 1);

  // 9. The row: the date with the current time of day.
  const TDateTime agora = apl.DataHora(true, true);
  // The column names serve as parameter names too, so each one needs an entry of the same name in
  // the value list below.
  QStringList colunas{"EMPRESA", "REVENDA", "CONTATO", "DTA_CONTATO", "SITUACAO", "DES_CONTATO", "ATIVO_PASSIVO",
                      "DEPARTAMENTO", "TIPO_CONTATO", "SUB_TIPO_CONTATO", "USUARIO_ABRIU",
                      "USUARIO_ENCAMINHADO_ORIGINAL", "USUARIO_ENCAMINHADO", "CLIENTE", "FORMA_CONTATO",
                      "FORMA_CADASTRO", "ANO_AGENDAMENTO", "MES_AGENDAMENTO", "ORIGEM_TRAFEGO", "ORIGEM"};
  // DTA_CONTATO joins the day settled above with the clock's time: a date of 10 March 09:00
  // written at 14:35 is stored as 10 March 14:35. Only the day of the settled date therefore
  // survives. The same user is stored as the one who opened the contact and as the one it was sent
  // to.
  std::vector<UConsultaValor::TParam> valores{
      {"EMPRESA", Empresa},
      {"REVENDA", Revenda},
      {"CONTATO", QVariant(contato), data::FieldType::LargeInt},
      ParamDataHora("DTA_CONTATO", std::floor(K.Data) + (agora - std::floor(agora))),
      {"SITUACAO", QStringLiteral("A")},
      {"DES_CONTATO", K.Descricao},
      {"ATIVO_PASSIVO", QStringLiteral("A")},
      {"DEPARTAMENTO", K.Departamento},
      {"TIPO_CONTATO", tipo},
      {"SUB_TIPO_CONTATO", subTipo},
      {"USUARIO_ABRIU", K.Usuario},
      {"USUARIO_ENCAMINHADO_ORIGINAL", K.Usuario},
      {"USUARIO_ENCAMINHADO", K.Usuario},
      {"CLIENTE", Cliente},
      {"FORMA_CONTATO", forma},
      {"FORMA_CADASTRO", QStringLiteral("A")},
      {"ANO_AGENDAMENTO", ano},
      {"MES_AGENDAMENTO", mes},
      {"ORIGEM_TRAFEGO", origemTrafego},
      {"ORIGEM", K.Origem},
  };
  // Adds column and value together, so the two lists can't drift apart.
  auto opcional = [&](const char *coluna, UConsultaValor::TParam valor) {
    colunas << QString::fromLatin1(coluna);
    valores.push_back(std::move(valor));
  };
  if (pTipoRevisaoServico > 0) opcional("TIPO_REVISAO_SERVICO", {"TIPO_REVISAO_SERVICO", pTipoRevisaoServico});
  if (!pChassi.isEmpty()) opcional("CHASSI", {"CHASSI", pChassi});
  if (Campanha > 0) opcional("CAMPANHA", {"CAMPANHA", Campanha});
  // -1 means no pending repair, and 0 is written as given, unlike the campaign and revision type
  // above, where 0 also means none. A column left out here does not appear in the insert at all.
  if (pContatoReparoPendente >= 0) opcional("CONTATO_REPARO_PEND", {"CONTATO_REPARO_PEND", pContatoReparoPendente});
  if (pEmpresaReparoPendente >= 0) opcional("EMPRESA_REPARO_PEND", {"EMPRESA_REPARO_PEND", pEmpresaReparoPendente});
  if (pRevendaReparoPendente >= 0) opcional("REVENDA_REPARO_PEND", {"REVENDA_REPARO_PEND", pRevendaReparoPendente});

  // The second list is the first with a colon before each name: "EMPRESA, REVENDA" gives "values
  // (:EMPRESA, :REVENDA)".
  udmGeral::Executa(ds,
                    QStringLiteral("insert into CAC_CONTATO (%1) values (:%2)")
                        .arg(colunas.join(QStringLiteral(", ")), colunas.join(QStringLiteral(", :"))),
                    valores);
  return int(contato);
}

// --- the distribution -------------------------------------------------------------------------

namespace {

// The state of one distribution: its arguments, the rotation and the in-memory calendar.
struct TDistribuidor {
  // The datasets, the module and the arguments are held by reference and belong to the caller, so
  // an object of this type must not outlive the call that built it. The queries of its methods
  // share sdsAuxiliar, and each must be done with its rows before another method runs.
  TdmGeralServer &s;
  data::ClientDataSet &clientes, &venCliente, &veiculos;
  const udmGeral::TDistribuicao &p;
  TDBXCallback *cb;
  TAplicacao &apl;
  // Both lists are the cleaned "company.branch.number" keys that Executa builds before the first
  // customer; empty means that none were selected.
  QString selVendedores, departamentos;
  // The working days of the period at midnight, in ascending order, which the binary search needs.
  // It is filled only when quotas are in use.
  std::vector<TDateTime> calendario;
  // The index in the salesman list of the next one in turn; it wraps to 0 after the last.
  int posicao = 0;
  // The first counts contacts and the second customers, so they need not add up to the number of
  // customers: destination "T" writes two contacts for one customer.
  int gravados = 0, ignorados = 0;

  // Reads the salesman in turn without moving on, so asking twice for the same customer gives the
  // same one. Avanca moves the turn after the contact is written. An empty list is an error only
  // when a customer really needs it.
  int VendedorDaLista() {
    if (p.plstVendedorCampanha.isEmpty())
      throw runtime::Exception(QStringLiteral("Cliente sem vendedor e nenhum vendedor na lista de distribuição."));
    return Numero(p.plstVendedorCampanha.at(posicao), QStringLiteral("Vendedor da lista"));
  }
  void Avanca() {
    // With three salesmen the position goes 0, 1, 2, 0.
    if (++posicao >= p.plstVendedorCampanha.size()) posicao = 0;
  }

  // Finds the salesman a customer already belongs to, or 0. The selected salesmen are tried in
  // list order and the first one linked to the customer wins. The user of the latest contact is
  // looked up when that option is on and either no link was found or the option has priority.
  int BuscaVendedorOriginal(int Cliente) {
    int encontrado = 0;
    for (const QString &chave : selVendedores.split(u',', Qt::SkipEmptyParts)) {
      const QString k = chave.trimmed();
      const int e = Numero(ZynUtils::ExtraiCampo(k, 1, u'.'), QStringLiteral("Vendedor selecionado"));
      const int r = Numero(ZynUtils::ExtraiCampo(k, 2, u'.'), QStringLiteral("Vendedor selecionado"));
      const int v = Numero(ZynUtils::ExtraiCampo(k, 3, u'.'), QStringLiteral("Vendedor selecionado"));
      // FindKey compares its values with the fields of the current index by position, so Executa
      // must first select the index on company, branch, salesman and customer.
      if (venCliente.FindKey({e, r, v, Cliente})) {
        encontrado = v;
        break;
      }
    }
    if (p.pckbEncaminharUltimoUsuario &&
        (encontrado == 0 || p.pPrioridadeEncaminhamento == udmGeral::TPrioridadeEncaminhamento::UltimoUsuario)) {
      QString sql = QStringLiteral(
          "select FV.VENDEDOR, FV.ATIVO from CAC_CONTATO CC inner join FAT_VENDEDOR FV on FV.EMPRESA = CC.EMPRESA and "
          "FV.REVENDA = CC.REVENDA and FV.USUARIO = CC.USUARIO_ENCAMINHADO_ORIGINAL where CC.EMPRESA = :E and "
          "CC.REVENDA = :R and CC.CLIENTE = :C");
      // Each type of forwarding narrows the search to salesmen of one function; any other value
      // leaves both functions in.
      if (p.pTipoEncaminhamento == udmGeral::TTipoEncaminhamento::Operador) sql += QStringLiteral(" and FV.FUNCAO = 'O'");
      if (p.pTipoEncaminhamento == udmGeral::TTipoEncaminhamento::Vendedor) sql += QStringLiteral(" and FV.FUNCAO = 'V'");
      // The list goes into the text and not into parameters; Executa has already reduced it to
      // numbers and dots.
      if (!departamentos.isEmpty())
        sql += QStringLiteral(" and (") +
               ZynUtils::MontaSQLChaves({QStringLiteral("FV.EMPRESA"), QStringLiteral("FV.REVENDA"),
                                         QStringLiteral("FV.DEPARTAMENTO")},
                                        departamentos) +
               u')';
      sql += QStringLiteral(" order by CC.DTA_CONTATO desc, CC.CONTATO desc");
      TSQLDataSet &ds = s.sdsAuxiliar;
      const auto fecha = qScopeGuard([&ds] { ds.Close(); });
      data::ClientDataSet &d = udmGeral::Abre(ds, sql, {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"C", Cliente}});
      if (!d.IsEmpty()) {
        // Just the latest contact is looked at. If its salesman is inactive, no older contact is
        // tried and the linked salesman, or 0, is returned. A null ATIVO counts as active.
        d.First();
        const QString ativo = d.Fields(1).IsNull() ? QStringLiteral("S") : d.Fields(1).AsString();
        if (ativo == u"S") return d.Fields(0).AsInteger();
      }
    }
    return encontrado;
  }

  // Earliest day from Inicio on when the salesman has room below his daily quota; 0 for none.
  TDateTime RetornaDataDisponivelVendedor(int Vendedor, TDateTime Inicio) {
    // Looks 121 days ahead, the first one included, and returns a day at midnight. Two searches
    // are combined: one over days that hold some contacts but fewer than the quota, one over
    // calendar days before that day. The counts take every contact sent to the user, whatever its
    // branch, origin or state, while the writer's own quota check filters on all three.
    int usuario = 0, cota = 0;
    TSQLDataSet &ds = s.sdsAuxiliar;
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    {
      // The inner block ends the use of these rows before the same dataset is opened for the next
      // query.
      data::ClientDataSet &d =
          udmGeral::Abre(ds, QStringLiteral("select USUARIO, NRO_CONTATOS from FAT_VENDEDOR where EMPRESA = :E and "
                                            "REVENDA = :R and VENDEDOR = :V"),
                         {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"V", Vendedor}});
      if (!d.IsEmpty()) {
        d.First();
        usuario = std::max(0, d.Fields(0).AsInteger());
        cota = std::max(0, d.Fields(1).AsInteger());
      }
    }
    // No quota means no limit, and 0 tells Executa to keep the initial date.
    if (cota < 1) return 0;
    // A day is the whole day: a contact stamped in its first or last minute (the writer stamps the
    // time of writing, other writers the bare date) takes room of the quota as any other does.
    const TDateTime dia0 = std::floor(Inicio);
    // The day of a contact by its year, month and day: Firebird has no day(), month() and year().
    const QString banco = apl.BancoDados();
    // The same text is used in the select list and in the group by, so both places must receive
    // the identical expression.
    QString partes;
    if (banco == u"ORACLE" || banco == u"INTERBASE")
      partes = QStringLiteral("extract(year from DTA_CONTATO), extract(month from DTA_CONTATO), extract(day from "
                              "DTA_CONTATO)");
    else
      partes = QStringLiteral("year(DTA_CONTATO), month(DTA_CONTATO), day(DTA_CONTATO)");
    // The first day with some contacts and room left; 0 until one is found.
    TDateTime comContatos = 0;
    {
      data::ClientDataSet &d = udmGeral::Abre(
          ds,
          QStringLiteral("select %1, count(*) QTDE from CAC_CONTATO where USUARIO_ENCAMINHADO = :U and DTA_CONTATO "
                         ">= :INI and DTA_CONTATO < :FIM group by %1 having count(*) < :COTA order by 1, 2, 3")
              .arg(partes),
          {{"U", usuario}, ParamDataHora("INI", dia0), ParamDataHora("FIM", dia0 + 121), {"COTA", cota}});
      // Only a working day of the calendar takes a contact: a day off that holds one (typed by hand
      // on a Saturday) has room by the count, and the contact was scheduled on it while the working
      // days after it were free. Without a calendar to tell, the days are taken as they come.
      const bool temCalendario = !calendario.empty();
      // Rows come in date order, so the first accepted day is the earliest. Full days are missing
      // from the result because of the "having" clause, and empty days because they have no rows
      // to group.
      for (d.First(); !d.Eof() && comContatos == 0; d.Next()) {
        const TDateTime dia =
            runtime::EncodeDate(d.Fields(0).AsInteger(), d.Fields(1).AsInteger(), d.Fields(2).AsInteger());
        if (!temCalendario || std::binary_search(calendario.begin(), calendario.end(), dia)) comContatos = dia;
      }
    }
    // The grouping above sees only days that already hold a contact: a working day before that one
    // with no contact at all has room too, and comes first.
    for (TDateTime c : calendario) {
      // With a quota of 3, Monday full, Tuesday empty and Wednesday holding 1, Wednesday came from
      // the search above. This loop rejects Monday, whose count is 3, and returns Tuesday. Had
      // Tuesday held the 1, the loop would stop there and Tuesday would be returned below.
      if (comContatos > 0 && c >= comContatos) break;
      const QVariant n = PrimeiroValor(ds,
                                       QStringLiteral("select count(*) from CAC_CONTATO where USUARIO_ENCAMINHADO = :U "
                                                      "and DTA_CONTATO >= :INI and DTA_CONTATO < :FIM"),
                                       {{"U", usuario}, ParamDataHora("INI", c), ParamDataHora("FIM", c + 1)});
      if (!n.isValid() || n.toInt() < cota) return c;
    }
    return comContatos;
  }

  // The text is meant to be appended to a description, hence the leading dash. When the query
  // gives no value, nothing is added.
  QString BuscaDescricaoRevisao(int Tipo) {
    const QVariant d = PrimeiroValor(s.sdsAuxiliar,
                                     QStringLiteral("select DES_REVISAO_SERVICO from OFI_REVISAO_SERVICO where "
                                                    "TIPO_REVISAO_SERVICO = :T"),
                                     {{"T", Tipo}});
    return d.isValid() ? QStringLiteral(" - ") + d.toString() : QString();
  }

  // Tells whether the customer already has a matching contact, so that no second one is made. For
  // origin "R" the match is revision type and chassis, whatever the contact's SITUACAO. For other
  // origins it is a contact in situation 'A' with the same type, subtype, form and traffic origin.
  bool TemContatoAberto(int Cliente, int TipoRevisao, const QString &Chassi) {
    const bool revisao = p.psLcOrigem == u"R";
    const QString sql =
        QStringLiteral("select count(*) from CAC_CONTATO where EMPRESA = :E and REVENDA = :R and CLIENTE = :C and "
                       "ORIGEM = :O and ") +
        // A contact written without a chassis has none stored (null), which no text equals.
        (revisao ? (Chassi.isEmpty() ? QStringLiteral("TIPO_REVISAO_SERVICO = :TR and (CHASSI is null or CHASSI = '')")
                                     : QStringLiteral("TIPO_REVISAO_SERVICO = :TR and CHASSI = :CH"))
                 : QStringLiteral("SITUACAO = 'A' and TIPO_CONTATO = :TC and SUB_TIPO_CONTATO = :STC and "
                                  "FORMA_CONTATO = :FC and ORIGEM_TRAFEGO = :OT"));
    QVariant n;
    // The parameters must be exactly those named in the text chosen above: :CH is present only
    // with a chassis, and the four classification values only outside origin "R".
    if (revisao) {
      if (Chassi.isEmpty())
        n = PrimeiroValor(s.sdsAuxiliar, sql,
                          {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"C", Cliente}, {"O", p.psLcOrigem},
                           {"TR", TipoRevisao}});
      else
        n = PrimeiroValor(s.sdsAuxiliar, sql,
                          {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"C", Cliente}, {"O", p.psLcOrigem},
                           {"TR", TipoRevisao}, {"CH", Chassi}});
    } else {
      // Type -1 and form 0 stand for the parameters' values, which is what an open contact carries.
      const TClassificacao c =
          CompletaClassificacao(s.sdsAuxiliar, p.psLcOrigem, apl.Empresa(), apl.Revenda(),
                                {p.piLcFormaContato, p.piLcTipoContato, p.piLcSubTipoContato, p.piLcOrigemTrafego});
      n = PrimeiroValor(s.sdsAuxiliar, sql,
                        {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"C", Cliente}, {"O", p.psLcOrigem},
                         {"TC", c.tipo}, {"STC", c.subTipo}, {"FC", c.forma}, {"OT", c.origemTrafego}});
    }
    return n.toInt() > 0;
  }

  // Runs the whole distribution. The calendar, key lists and index are prepared first, because the
  // methods called for each customer rely on them. Each customer is then checked for an existing
  // contact, given a salesman and a date, and written. A summary goes to the callback at the end.
  void Executa() {
    const bool cotas = udmGeral::ParametroCRM(s.sdsAuxiliar, "UTILIZAR_NRO_CONTATOS");
    TDateTime primeiraData = 0;
    if (cotas) {
      // With quotas on, the initial date is needed as a date here; without them its text is just
      // handed on to the writer.
      primeiraData = runtime::StrToDateTime(p.pDataInicialContato);
      TSQLDataSet &ds = s.sdsAuxiliar;
      const auto fecha = qScopeGuard([&ds] { ds.Close(); });
      // The working days of the same whole days the quota counts (the first date's and the 120
      // after it): taken from the first date's time of day, the first day was left out, and a
      // contact that fitted in it went to the next working day.
      const TDateTime primeiroDia = std::floor(primeiraData);
      data::ClientDataSet &d = udmGeral::Abre(
          ds,
          QStringLiteral("select distinct DTA_CALENDARIO from GER_CALENDARIO where EMPRESA = :E and REVENDA = :R and "
                         "TIPO_DA_DATA = 'N' and DTA_CALENDARIO >= :INI and DTA_CALENDARIO < :FIM order by DTA_CALENDARIO"),
          {{"E", apl.Empresa()}, {"R", apl.Revenda()}, ParamDataHora("INI", primeiroDia),
           ParamDataHora("FIM", primeiroDia + 121)});
      // Rounded down to midnight so that the days compare equal to those built with EncodeDate in
      // the quota search.
      for (d.First(); !d.Eof(); d.Next()) calendario.push_back(std::floor(d.Fields(0).AsDateTime()));
    }
    // The lists may arrive with quoted keys, such as '1.2.3', and the quotes go before the parts
    // are read as numbers. A malformed key stops the run here, before any contact is written.
    selVendedores = ChavesNumericas(QString(p.pedtSelVendedorCampanha).remove(u'\''), QStringLiteral("Vendedor selecionado"));
    departamentos = ChavesNumericas(QString(p.ListaDepartamentos).remove(u'\''), QStringLiteral("Departamento"));
    // Changes the caller's dataset: the index is added to it and is still the current one when the
    // run ends.
    venCliente.AddIndex(QStringLiteral("IDX_VEN_CLIENTE"), QStringLiteral("EMPRESA;REVENDA;VENDEDOR;CLIENTE"));
    venCliente.SetIndexName(QStringLiteral("IDX_VEN_CLIENTE"));

    // A CONTATO column in the customer list means that each row carries its own pending repair,
    // with chassis and branch of origin. Otherwise those come from the vehicle list.
    const bool comReparo = clientes.FindField(QStringLiteral("CONTATO")) != nullptr;
    int tipoRevisao = p.piLcTipoRevisaoServico;
    for (clientes.First(); !clientes.Eof(); clientes.Next()) {
      const int cliente = clientes.FieldByName(QStringLiteral("CLIENTE")).AsInteger();
      // For origin "R" each row brings its own revision type, which replaces the one given for the
      // whole run.
      if (p.psLcOrigem == u"R") tipoRevisao = clientes.FieldByName(QStringLiteral("TIPO_REVISAO_SERVICO")).AsInteger();
      QString chassi;
      // -1 is the mark for "no pending repair" that GravaContatoCampanha expects, and it is set
      // again for each customer so that nothing carries over from the previous one.
      int contatoReparo = -1, empresaReparo = -1, revendaReparo = -1;
      if (comReparo) {
        chassi = clientes.FieldByName(QStringLiteral("CHASSI")).AsString();
        contatoReparo = clientes.FieldByName(QStringLiteral("CONTATO")).AsInteger();
        empresaReparo = clientes.FieldByName(QStringLiteral("EMPRESA_ORIGEM")).AsInteger();
        revendaReparo = clientes.FieldByName(QStringLiteral("REVENDA_ORIGEM")).AsInteger();
      } else if (veiculos.Active() && !veiculos.IsEmpty() &&
                 veiculos.Locate(QStringLiteral("CLIENTE"), QVariant(cliente))) {
        // Locate stops at one vehicle, so a customer with several gets a single contact, with that
        // vehicle's chassis.
        chassi = veiculos.FieldByName(QStringLiteral("CHASSI")).AsString();
        // The column is optional in the vehicle list. Company and branch are taken only together
        // with a contact number, since the three form one key.
        if (data::Field *f = veiculos.FindField(QStringLiteral("CONTATO_REPARO_PEND")); f && f->AsInteger() > 0) {
          contatoReparo = f->AsInteger();
          empresaReparo = veiculos.FieldByName(QStringLiteral("EMPRESA")).AsInteger();
          revendaReparo = veiculos.FieldByName(QStringLiteral("REVENDA")).AsInteger();
        }
      }
      // Checked before a salesman is chosen, so a customer passed over here does not use up a turn
      // of the rotation.
      if (p.pckbVerificarContatoAberto && TemContatoAberto(cliente, tipoRevisao, chassi)) {
        ++ignorados;
        continue;
      }
      const int vendedor = BuscaVendedorOriginal(cliente);
      // A fresh copy for each customer: a date found for one salesman must not become the starting
      // point of the next.
      QString data = p.pDataInicialContato;
      if (cotas) {
        // The salesman whose room is checked is the one who will receive the contact below,
        // because the turn has not moved in between. If no day is free, the initial date stays and
        // the writer's own quota check decides. The date goes on as text because the writer takes
        // it that way.
        const TDateTime livre = RetornaDataDisponivelVendedor(vendedor > 0 ? vendedor : VendedorDaLista(), primeiraData);
        if (livre > 0) data = runtime::DateTimeToStr(livre);
      }
      // The 0 and the empty text for the questionnaires switch that check off. The classification
      // goes on unfilled, since the writer completes it.
      auto grava = [&](int Empresa, int Revenda, int Campanha, int Vendedor, const QString &Descricao,
                       const QString &Origem) {
        s.GravaContatoCampanha(Empresa, Revenda, cliente, Campanha, Vendedor, cb, Descricao, Origem, tipoRevisao,
                               chassi, p.piLcTipoContato, p.piLcSubTipoContato, p.piLcAno, p.piLcMes,
                               p.piLcFormaContato, p.piLcOrigemTrafego, 0, QString(), data, contatoReparo,
                               empresaReparo, revendaReparo);
        // Reached only when the write raised nothing, so refused contacts are not counted.
        ++gravados;
      };
      // Only the silent refusal is caught for a customer. Any other exception, including the abort
      // after a message to the user, leaves the loop, and the remaining customers get no contact.
      try {
        // Description and origin go empty in this branch because the writer takes them from the
        // campaign.
        if (!p.pedtSelCampanha.isEmpty()) {
          // "A" sends the contact to a salesman, "M" to the one tied to the logged user, and "T"
          // writes one for each. The turn moves only when a salesman was served, and it moves even
          // if the customer had his own.
          if (p.pDestino == u"A" || p.pDestino == u"T") {
            grava(apl.Empresa(), apl.Revenda(), p.pCampanha, vendedor > 0 ? vendedor : VendedorDaLista(), {}, {});
            Avanca();
          }
          if (p.pDestino == u"M" || p.pDestino == u"T")
            grava(apl.Empresa(), apl.Revenda(), p.pCampanha, apl.VendedorUsuario(), {}, {});
        } else {
          QString descricao = p.pedtDescricaoContatoGerado;
          if (p.psLcOrigem == u"R") descricao += BuscaDescricaoRevisao(tipoRevisao);
          int empresa = apl.Empresa(), revenda = apl.Revenda();
          // A revision customer without a salesman of his own gets the contact in the branch he
          // came from. The salesman still comes from the current list, which is why the writer
          // looks up his user in the current branch and his department in the other.
          if (p.psLcOrigem == u"R" && tipoRevisao > 0 && vendedor == 0) {
            const int eo = clientes.FindField(QStringLiteral("EMPRESA_ORIGEM"))
                               ? clientes.FieldByName(QStringLiteral("EMPRESA_ORIGEM")).AsInteger()
                               : 0;
            const int ro = clientes.FindField(QStringLiteral("REVENDA_ORIGEM"))
                               ? clientes.FieldByName(QStringLiteral("REVENDA_ORIGEM")).AsInteger()
                               : 0;
            // Company and branch form one key, so with just one of them present the current branch
            // is kept for both.
            if (eo > 0 && ro > 0) {
              empresa = eo;
              revenda = ro;
            }
          }
          grava(empresa, revenda, 0, vendedor > 0 ? vendedor : VendedorDaLista(), descricao, p.psLcOrigem);
          Avanca();
        }
      } catch (const udmGeral::EContatoRecusado &) {
        // A customer refused without a word is passed over; the rest still get their contacts.
        ++ignorados;
      }
    }
    UEnviaCallback::Informacao(
        cb, QStringLiteral("Contatos gravados: %1. Clientes ignorados: %2.").arg(gravados).arg(ignorados));
  }
};

}  // namespace

// The customer list is walked from first to last and left at its end, and pcdsVenCliente is left
// with a new index. Nothing is returned; the counts reach the user through the callback.
void TdmGeralServer::DistribuiContatos(data::ClientDataSet &pClientes, data::ClientDataSet &pcdsVenCliente,
                                       data::ClientDataSet &pVeiculos, const udmGeral::TDistribuicao &Parametros,
                                       TDBXCallback *cbPfMensagem) {
  // The empty braces stand for the two key lists and the calendar, which Executa fills. The
  // rotation therefore starts at the first salesman of the list in every call.
  TDistribuidor d{*this, pClientes, pcdsVenCliente, pVeiculos, Parametros, cbPfMensagem, ContextoAplicacao(), {}, {}, {}};
  d.Executa();
}

// --- post-sale and telephone contacts -----------------------------------------------------------

void TdmGeralServer::GravaContatoPosVenda(data::Connection & /*Conexao*/, int Empresa, int Revenda, int Cliente,
                                          int Contato, int Usuario, const QString &Tipo, const QString &Banco,
                                          const QString &TipoServicoOS, const QString &TipoVeiculo,
                                          const QString &pChassi) {
  // The sibling module works with its own copy of the context, so application, connection and
  // session are handed over before the call that uses them. The connection passed in by the caller
  // plays no part.
  siblings::CurrentVODidad01().AtualizaTAplicacaoGeral01(Aplicacao, &udmGeral::Conexao().SQLConnection, iPvIDSessao);
  siblings::CurrentVODidad01().GravaContatoPosVenda(Empresa, Revenda, Cliente, Contato, Usuario, Tipo, Banco, TipoServicoOS,
                                             TipoVeiculo, pChassi, iPvIDSessao);
}

// Closes the post-sale contact linked to the given contact, working on the caller's connection
// instead of the module's datasets. It returns without a change when there is no link or when the
// link's survey is of another type than the one asked for.
void TdmGeralServer::FechaContatoPosVenda(data::Connection &Conexao, int Empresa, int Revenda, int Contato,
                                          const QString &Banco, int TipoPesquisa) {
  // Returns the first column of the first row. No row gives an invalid QVariant, which the callers
  // tell apart from a stored value.
  auto valor = [&Conexao](const QString &sql, std::initializer_list<std::pair<const char *, int>> params) {
    auto st = Conexao.Prepare(sql);
    for (const auto &[nome, v] : params) st->SetParam(QString::fromLatin1(nome), v);
    st->Execute();
    QVariant v = st->Fetch() ? st->GetValue(0) : QVariant();
    st->CloseCursor();
    return v;
  };
  const QVariant posVenda = valor(QStringLiteral("select CONTATO_POSVENDA from CAC_CONTATO where EMPRESA = :E and "
                                                 "REVENDA = :R and CONTATO = :C"),
                                  {{"E", Empresa}, {"R", Revenda}, {"C", Contato}});
  if (!posVenda.isValid()) return;
  const int contatoPosVenda = posVenda.toInt();
  const QVariant agenda = valor(QStringLiteral("select AGENDA_PESQUISA from CAC_CONTATO where EMPRESA = :E and "
                                               "REVENDA = :R and CONTATO = :C"),
                                {{"E", Empresa}, {"R", Revenda}, {"C", contatoPosVenda}});
  // The type is compared only when the caller asks for one and the contact has a survey schedule.
  // With TipoPesquisa 0, or without a schedule, the contact is closed whatever the type.
  if (TipoPesquisa > 0 && agenda.isValid() && !agenda.isNull()) {
    const QVariant tipo = valor(QStringLiteral("select TIPO_PESQUISA from CAC_AGENDA_PESQUISA where EMPRESA = :E and "
                                               "REVENDA = :R and AGENDA_PESQUISA = :A"),
                                {{"E", Empresa}, {"R", Revenda}, {"A", agenda.toInt()}});
    // A schedule that no longer exists gives 0, which differs from any type asked for, so the
    // contact stays open.
    if (tipo.toInt() != TipoPesquisa) return;
  }
  // A null link turns into 0 in the conversion above and ends here.
  if (contatoPosVenda <= 0) return;
  // The server's clock is read through the version row: without it there is no date, and the
  // contact would be closed on 30/12/1899. It stays open and the caller is told.
  std::optional<TDateTime> agora;
  // The clock comes as text on Oracle, in the day-first form asked for in the statement and parsed
  // right after; other databases give a timestamp that is read directly.
  if (Banco == u"ORACLE") {
    const QVariant texto =
        valor(QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from GER_DBVERSAO where VERSAO > ' '"),
              {});
    if (texto.isValid()) agora = runtime::StrToDateTime(texto.toString());
  } else {
    auto st = Conexao.Prepare(
        QStringLiteral("SELECT CURRENT_TIMESTAMP Campo1 from GER_DBVERSAO where VERSAO is not null"));
    st->Execute();
    if (st->Fetch()) agora = st->GetDateTime(0);
    st->CloseCursor();
  }
  if (!agora) throw data::DataError(QStringLiteral("GER_DBVERSAO sem versão: data e hora do servidor indisponíveis"));
  auto st = Conexao.Prepare(QStringLiteral("update CAC_CONTATO set SITUACAO = 'F', DTA_FECHAMENTO = :D where EMPRESA "
                                           "= :E and REVENDA = :R and CONTATO = :C"));
  // The closing date is stored without its time of day, unlike the one of a telephone contact
  // below.
  st->SetParam(QStringLiteral("D"), std::floor(*agora), data::FieldType::DateTime);
  st->SetParam(QStringLiteral("E"), Empresa);
  st->SetParam(QStringLiteral("R"), Revenda);
  st->SetParam(QStringLiteral("C"), contatoPosVenda);
  st->Execute();
}

void TdmGeralServer::SetaLigacaoTelefonica(int DDD, int Numero) {
  DDDLigacaoTelefonica = DDD;
  NroLigacaoTelefonica = Numero;
}

// Closes the customer's latest telephone contact with this number and records on it which new
// contact came out of the call. Contato is the new contact, used for the text alone; the one that
// is closed is found by customer and telephone.
void TdmGeralServer::FechaContatoLigacaoTel(int Empresa, int Revenda, int Cliente, int Contato, int DDD, int Telefone,
                                            const QString &Origem) {
  // Cleared before anything else, so the call counts as dealt with even if no telephone contact is
  // found.
  AtendeLigacao = false;
  TAplicacao &apl = ContextoAplicacao();
  TSQLDataSet &ds = sdsAuxLigacao;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  int encontrado = 0, forma = 0;
  {
    QString sql = QStringLiteral("select CONTATO, FORMA_CONTATO from CAC_CONTATO where EMPRESA = :E and REVENDA = :R "
                                 "and CLIENTE = :C and TELEFONE_1 = :T and ORIGEM = 'T'");
    // Area code 0 means unknown and must not be compared. The parameter is then missing from the
    // text, so the two calls below pass different lists.
    if (DDD != 0) sql += QStringLiteral(" and DDD_1 = :D");
    sql += QStringLiteral(" order by CONTATO desc");
    data::ClientDataSet &d =
        DDD != 0 ? udmGeral::Abre(ds, sql, {{"E", Empresa}, {"R", Revenda}, {"C", Cliente}, {"T", Telefone}, {"D", DDD}})
                 : udmGeral::Abre(ds, sql, {{"E", Empresa}, {"R", Revenda}, {"C", Cliente}, {"T", Telefone}});
    if (d.IsEmpty()) return;  // no telephone contact: nothing to close and nothing to record on
    d.First();
    // Copied out because the statements that follow run on the same dataset. The form of contact
    // is repeated in the record inserted at the end.
    encontrado = d.Fields(0).AsInteger();
    forma = d.Fields(1).AsInteger();
  }
  udmGeral::Executa(ds,
                    QStringLiteral("update CAC_CONTATO set DTA_FECHAMENTO = :D, SITUACAO = 'F' where EMPRESA = :E and "
                                   "REVENDA = :R and CONTATO = :C"),
                    {ParamDataHora("D", apl.DataHora(true, true)), {"E", Empresa}, {"R", Revenda}, {"C", encontrado}});
  QString descricao;
  const QString texto = QStringLiteral("Aberto contato nro. ") + QString::number(Contato);
  // An empty origin becomes the null character, since reading its first letter would be out of
  // range. It lands in the default case like any unknown letter: the record is still inserted,
  // with an empty description.
  switch (Origem.isEmpty() ? u'\0' : Origem.at(0).unicode()) {
    case u'O': descricao = texto + QStringLiteral(" na oficina."); break;
    case u'P': descricao = texto + QStringLiteral(" em peças."); break;
    case u'V': descricao = texto + QStringLiteral(" em veículos."); break;
    default: break;
  }
  // The greatest number plus one may be taken by another writer in the meantime: take the next.
  udmGeral::InsereNumerado(
      [&] {
        return PrimeiroValor(ds,
                             QStringLiteral("select coalesce(max(PROVIDENCIA), 0) + 1 from CAC_PROVIDENCIA where "
                                            "EMPRESA = :E and REVENDA = :R and CONTATO = :C"),
                             {{"E", Empresa}, {"R", Revenda}, {"C", encontrado}})
            .toInt();
      },
      [&](int providencia) {
        // The number is passed in afresh for every try, so the insert must use this argument and
        // not one computed earlier. The record carries the processing date, while the contact
        // above was closed with the clock's date and time.
        udmGeral::Executa(
            ds,
            QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, USUARIO, "
                           "FORMA_CONTATO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, DTA_PROVIDENCIA, DES_PROVIDENCIA, "
                           "ATIVO_PASSIVO, USUARIO_ENCAMINHADO) values (:E, :R, :C, :P, :U, :F, 'F', 'R', :D, :DES, "
                           "'P', :U2)"),
            {{"E", Empresa},
             {"R", Revenda},
             {"C", encontrado},
             {"P", providencia},
             {"U", apl.Usuario()},
             {"F", forma},
             ParamDataHora("D", apl.DataProcessamento()),
             {"DES", descricao},
             {"U2", apl.Usuario()}});
      });
}

bool TdmGeralServer::UtilizaIntegracaoCentralTelefonica() {
  return udmGeral::ParametroCRM(sdsAux, "INTEGRACAO_CENTRAL_TELEFONICA");
}

// Recomputes the alert status of a lead from its waiting time; a status other than 1 or 2 is
// returned untouched. Waiting time leaves out non-working days. From Friday 15:00 to Monday 10:00
// there are 67 hours; a Saturday and Sunday off take 48 of them, so 19 count. With limits of 12
// and 24 hours the result is 2.
int TdmGeralServer::BuscaStatusLeads(int Status, const QString &DtaContato) {
  if (Status != 1 && Status != 2) return Status;
  TAplicacao &apl = ContextoAplicacao();
  const TDateTime contato = runtime::StrToDateTime(DtaContato);
  const TDateTime agora = apl.DataHora(true, true);
  // Rounding to milliseconds first keeps a tiny error in the day fraction from costing a minute;
  // the division then drops the incomplete one, so 90 seconds count as 1 minute.
  const qint64 minutos = std::llround((agora - contato) * 86400000.0) / 60000;
  const double horas = double(minutos - NroFeriados(DtaContato, runtime::DateTimeToStr(agora))) / 60;
  double ini = 0, fim = 0;
  {
    // Opened only now because NroFeriados, called above, reads a parameter through this same
    // dataset.
    TSQLDataSet &ds = sdsAux;
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    data::ClientDataSet &d = UTabelaParametro::Abre(ds, QStringLiteral("CAC_PARAMETRO"),
                                                    QStringLiteral("HORA_ALERTA_INI, HORA_ALERTA_FIM"), apl.Empresa(),
                                                    apl.Revenda());
    // Without a parameter row both limits stay 0: a wait of 0 hours or less gives 1 and any longer
    // one gives 3.
    if (!d.IsEmpty()) {
      d.First();
      ini = d.Fields(0).AsFloat();
      fim = d.Fields(1).AsFloat();
    }
  }
  if (horas <= ini) return 1;
  if (horas <= fim) return 2;
  return 3;
}

// Returns the salesman number, or 0 when the user has no salesman in the branch. Departamento is
// reset first, so it never keeps the caller's earlier value.
int TdmGeralServer::BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int &Departamento) {
  Departamento = 0;
  TSQLDataSet &ds = sdsAux;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = udmGeral::Abre(ds,
                                          QStringLiteral("select VENDEDOR, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA "
                                                         "= :E and REVENDA = :R and USUARIO = :U"),
                                          {{"E", Empresa}, {"R", Revenda}, {"U", Usuario}});
  if (d.IsEmpty()) return 0;
  d.First();
  Departamento = d.Fields(1).AsInteger();
  return d.Fields(0).AsInteger();
}

// The opposite lookup; a salesman who is not found gives 0, as an invalid value converts to it.
int TdmGeralServer::BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor) {
  return PrimeiroValor(sdsAux, QStringLiteral("select USUARIO from FAT_VENDEDOR where EMPRESA = :E and REVENDA = :R and "
                                              "VENDEDOR = :V"),
                       {{"E", Empresa}, {"R", Revenda}, {"V", Vendedor}})
      .toInt();
}

namespace {
// The text ends in "and", so each user must append a condition, and one containing "or" needs
// parentheses or it would escape the filters before it. Leaving out the customer himself keeps his
// own record from being reported as a duplicate.
const QString kOutroCliente = QStringLiteral(
    "select NOME from FAT_CLIENTE where CLIENTE <> :C and (TIPO_DEPENDENTE = 'T' or TIPO_DEPENDENTE is null) and ");
}

// Returns the name of another customer who uses one of the two addresses, or an empty text. Each
// address is compared with both columns, so a home address that someone else registered as a work
// address is found too. The home address goes first and the first hit ends the search.
QString TdmGeralServer::Procura_Email(const QString &email_casa, const QString &email_trabalho, int CodCli) {
  for (const QString &email : {email_casa, email_trabalho}) {
    if (email.isEmpty()) continue;
    const QVariant nome =
        PrimeiroValor(sdsAux, kOutroCliente + QStringLiteral("(E_MAIL_CASA = :E1 or E_MAIL_TRABALHO = :E2)"),
                      {{"C", CodCli}, {"E1", email}, {"E2", email}});
    if (nome.isValid()) return nome.toString();
  }
  return {};
}

// Does the same for telephones, but a landline is compared only with landlines and a mobile only
// with mobiles. The area code must match as well.
QString TdmGeralServer::Procura_Telefones(const QString &ddd, const QString &telefone, const QString &dddcelular,
                                          const QString &celular, int CodCli) {
  // The members refer to the arguments without copying them, which holds because the array lives
  // no longer than the call.
  const struct {
    const QString &ddd, &numero;
    const char *colunas;
  } pares[] = {{ddd, telefone, "DDD_TELEFONE = :D and TELEFONE = :N"},
               {dddcelular, celular, "DDD_CELULAR = :D and CELULAR = :N"}};
  for (const auto &par : pares) {
    // A number without its area code, or the reverse, can't be compared and is skipped. Whatever
    // is filled in must be numeric, or the lookup ends in an exception.
    if (par.ddd.trimmed().isEmpty() || par.numero.trimmed().isEmpty()) continue;
    const QVariant nome =
        PrimeiroValor(sdsAux, kOutroCliente + QString::fromLatin1(par.colunas),
                      {{"C", CodCli}, {"D", Numero(par.ddd, QStringLiteral("DDD"))},
                       {"N", Numero(par.numero, QStringLiteral("Telefone"))}});
    if (nome.isValid()) return nome.toString();
  }
  return {};
}

// An unknown customer gives an empty text, not an error.
QString TdmGeralServer::BuscaNomeCliente(int Cliente) {
  return PrimeiroValor(sdsAux, QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = :C"), {{"C", Cliente}})
      .toString();
}

bool TdmGeralServer::EncerrarOSPorSolicitacaoScania() {
  // The workshop rules answer it (a failure on the way is a "no"), on the live connection module
  // and context.
  return TdmGeralOficinaServer(ContextoAtual()).EncerrarOSPorSolicitacaoScania();
}

int TdmGeralServer::BuscaUsuarioResgate(int iPfEmpresa, int iPfRevenda, int iPfUsuario) {
  // The context must reach the sibling module before the query. The same session number goes into
  // both calls, so that the second works on what the first handed over.
  siblings::CurrentQDCRM01().AtualizaTAplicacaoCRM01(Aplicacao, &udmGeral::Conexao().SQLConnection, iPvSessaoCRM);
  return siblings::CurrentQDCRM01().BuscaUsuarioResgateCRM01(iPfEmpresa, iPfRevenda, iPfUsuario, iPvSessaoCRM);
}

// --- client handlers -----------------------------------------------------------------------------

void TdmGeral::SetaNroCampanha(int NroCampanha, const QString &TipoCampanha) {
  // These values live in the client module and are not passed to the server module, whose own pair
  // is set separately.
  Nro_Campanha = NroCampanha;
  Tipo_Campanha = TipoCampanha;
}

int TdmGeral::BuscaNroCampanha(QString &TipoCampanha) {
  TipoCampanha = Tipo_Campanha;
  return Nro_Campanha;
}

void TdmGeral::DistribuiContatos(data::ClientDataSet &pClientes, data::ClientDataSet &pcdsVenCliente,
                                 data::ClientDataSet &pVeiculos, udmGeral::TDistribuicao Parametros,
                                 TDateTime pDataInicialContato) {
  // Parametros came by value, so the caller's copy keeps its date. No date becomes an empty text,
  // which the contact writer replaces with the processing date.
  Parametros.pDataInicialContato = pDataInicialContato > 0 ? runtime::DateTimeToStr(pDataInicialContato) : QString();
  Servidor().DistribuiContatos(pClientes, pcdsVenCliente, pVeiculos, Parametros, udmGeral::CallbackMensagem);
}

// The accessors from here on keep nothing in the client module: they read and write the server
// module's members, so both modules see the same value.
bool TdmGeral::AtendeLigacao() const { return Servidor().AtendeLigacao; }
void TdmGeral::SetAtendeLigacao(bool Valor) { Servidor().AtendeLigacao = Valor; }
int TdmGeral::DDDLigacaoTelefonica() const { return Servidor().DDDLigacaoTelefonica; }
void TdmGeral::SetDDDLigacaoTelefonica(int Valor) { Servidor().DDDLigacaoTelefonica = Valor; }
int TdmGeral::NroLigacaoTelefonica() const { return Servidor().NroLigacaoTelefonica; }
void TdmGeral::SetNroLigacaoTelefonica(int Valor) { Servidor().NroLigacaoTelefonica = Valor; }
bool TdmGeral::bPbFormularioEhNFe() const { return Servidor().bPbFormularioEhNFe; }
void TdmGeral::SetbPbFormularioEhNFe(bool Valor) { Servidor().bPbFormularioEhNFe = Valor; }
QString TdmGeral::sPbSerieNFe() const { return Servidor().sPbSerieNFe; }
void TdmGeral::SetsPbSerieNFe(const QString &Valor) { Servidor().sPbSerieNFe = Valor; }
QString TdmGeral::sPbSerieNFeContingencia() const { return Servidor().sPbSerieNFeContingencia; }
void TdmGeral::SetsPbSerieNFeContingencia(const QString &Valor) { Servidor().sPbSerieNFeContingencia = Valor; }
QString TdmGeral::sPbDepartamentoPromocao() const { return Servidor().sPbDepartamentoPromocao; }
void TdmGeral::SetsPbDepartamentoPromocao(const QString &Valor) { Servidor().sPbDepartamentoPromocao = Valor; }

// Once a call is saved, copies its telephone to the customer's record, but only if the telephone
// integration is on. The inherited handler must run first, because the test after it looks at what
// that handler left pending.
void TdmGeral::cdsRealizaChamadaAfterPost(data::ClientDataSet &DataSet) {
  UModuloDados::cdsPadraoAfterPost(DataSet);
  // A call the database refused stays in edit to be corrected: its phone is not the customer's yet.
  if (DataSet.ChangeCount() > 0) return;
  if (!UtilizaIntegracaoCentralTelefonica()) return;
  // Phone parts are numbers; a null one clears the column.
  auto numero = [&DataSet](const char *Campo) {
    // The parts are put into the statement as text, so each is either the word null or a number
    // rebuilt from its parsed value. A value that is no number raises an exception naming the
    // column.
    const data::Field &f = DataSet.FieldByName(QString::fromLatin1(Campo));
    return f.IsNull() ? QStringLiteral("null")
                      : QString::number(Numero(f.AsString(), QString::fromLatin1(Campo)));
  };
  // Persons and companies have separate tables with different telephone columns; anything but "F"
  // is handled as a company.
  const bool fisica = DataSet.FieldByName(QStringLiteral("FISJUR")).AsString() == u"F";
  const QString sql = QStringLiteral("update %1 set %2 = %3, %4 = %5 where CLIENTE = %6")
                          .arg(fisica ? QStringLiteral("FAT_PESSOA_FISICA") : QStringLiteral("FAT_PESSOA_JURIDICA"),
                               fisica ? QStringLiteral("DDD_COMERCIAL") : QStringLiteral("DDD_LOCADOR"),
                               numero("DDD_PESSOA"),
                               fisica ? QStringLiteral("TELEFONE_COMERCIAL") : QStringLiteral("TELEFONE_LOCADOR"),
                               numero("FONE_PESSOA"), QString::number(DataSet.FieldByName(QStringLiteral("CLIENTE")).AsInteger()));
  // A failed statement comes back as false, so the connection's message is turned into an
  // exception here and the failure does not pass unnoticed.
  if (!Conexao().ExecutaDML(sql)) throw runtime::Exception(Conexao().GetMensagemErro());
}

// Without the change log, edits to the rows of this list are not kept as pending changes, so there
// is nothing to apply or undo later.
void TdmGeral::cdsContatosAbertosAfterOpen(data::ClientDataSet &DataSet) { DataSet.SetLogChanges(false); }
