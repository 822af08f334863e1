// TAplicacao's feature switches (rows of GER_PROJETOS) and the module parameters they depend on,
// each answer cached for 900 s.
#include <QStringList>

#include <memory>

#include "core/aplicacao/Aplicacao.h"
#include "core/aplicacao/CacheParametros.h"
#include "core/aplicacao/Lista.h"
#include "core/aplicacao/Projetos.h"
#include "core/aplicacao/Consulta.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace UAplicacao {
namespace {

// Whatever the question depends on goes into its key: the same project asked by another user,
// company or dealership, or with other options, is another question.
QString ChaveProjeto(const TAplicacao &apl, const QString &AProcName, bool AConsideraTodasMarcas, bool ALiberado,
                     const QString &ATipo, bool ForcaValidacao) {
  // For company 1, dealership 2, user 57, ForcaValidacao alone and empty texts, the key is
  // "|1.2|57|F--|". The project is not in it, because it goes to the cache separately.
  QString chave;
  chave.reserve(AProcName.size() + ATipo.size() + 32);
  chave += AProcName;
  chave += u'|';
  chave += QString::number(apl.Empresa());
  chave += u'.';
  chave += QString::number(apl.Revenda());
  chave += u'|';
  chave += QString::number(apl.Usuario());
  chave += u'|';
  // Each option has its own place and a dash when off, so two different combinations cannot give
  // the same three letters.
  chave += ForcaValidacao ? u'F' : u'-';
  chave += AConsideraTodasMarcas ? u'M' : u'-';
  chave += ALiberado ? u'L' : u'-';
  chave += u'|';
  chave += ATipo;
  return chave;
}

// Answers a yes/no parameter of the current dealership, querying only when the cache has no
// current answer. Sql must select the wanted column first, as only that one is read.
bool ParametroEmpresaRevenda(TAplicacao &apl, const QString &Nome, const QString &Sql) {
  bool novo = false;
  // These parameters share the group PGER, so the name has to be in the key:
  // "UtilizaAgendaOnline|1.2" is a different entry from the recall parameter of the same
  // dealership. The user is left out, since the queries do not depend on one.
  const QString chave = QStringLiteral("%1|%2.%3").arg(Nome).arg(apl.Empresa()).arg(apl.Revenda());
  IDataStore &store = CacheParametros::Registra(QStringLiteral("PGER"), chave, novo);
  if (CacheParametros::Atual(store, novo)) return store.GetDataAsBoolean();
  auto cds = RetornaConsulta(Sql);
  // A missing row answers false, and so does any value other than S.
  const bool resposta = !cds->IsEmpty() && cds->Fields(0).AsString() == u"S";
  // A negative answer is cached like a positive one, so a dealership without the parameter does
  // not query on each call.
  store.SetData(resposta);
  return resposta;
}

// The switches that turn any failure into "not in force".
template <class F>
bool FalsoNaFalha(F &&Pergunta) {
  // Covers both the question and whatever it calls, but only exceptions derived from
  // std::exception; others still reach the caller.
  try {
    return Pergunta();
  } catch (const std::exception &e) {
    qWarning("Chave de projeto tratada como inativa: %s", e.what());
    return false;
  }
}

}  // namespace

QString SQLProjeto(const QString &BancoDados, const QString &AProjeto, const QString &Marca,
                   bool AConsideraTodasMarcas, bool ALiberado, const QString &ATipo, bool ForcaValidacao) {
  QString sql = QStringLiteral("SELECT USUARIO, EMPRESA_REVENDA, TIPO_MARCA, MARCA, SITUACAO, DESCRICAO FROM "
                               "GER_PROJETOS WHERE      PROJETO = ") +
                runtime::QuotedStr(AProjeto) + QStringLiteral(" AND ATIVO   = 'S' ");
  // With ForcaValidacao the type, brand and status conditions are skipped, and ATipo, Marca and
  // ALiberado have no effect on the rows read.
  if (ForcaValidacao) return sql;
  sql += QStringLiteral(" AND TIPO = ") + runtime::QuotedStr(ATipo) + QStringLiteral(" ");
  if (!AConsideraTodasMarcas) {
    // Commas around both the brand and the column make whole items match: ",AB," is found in
    // ",AB,CD," but not in ",ABX,CD,".
    const QString procurada = runtime::QuotedStr(QStringLiteral(",") + Marca + QStringLiteral(","));
    // The three branches make the same test in different dialects. A kind that is neither of the
    // two named ones gets the CHARINDEX form.
    if (BancoDados == u"ORACLE")
      sql += QStringLiteral(" AND (INSTR(',' || MARCA || ',', ") + procurada + QStringLiteral(") > 0)");
    else if (BancoDados == u"INTERBASE")
      // Firebird has neither CHARINDEX nor "+" on strings; a null MARCA gives ",," as on Oracle.
      sql += QStringLiteral(" AND (POSITION(") + procurada +
             QStringLiteral(" IN ',' || coalesce(MARCA, '') || ',') > 0)");
    else
      sql += QStringLiteral(" AND (CHARINDEX(") + procurada + QStringLiteral(", ',' + MARCA + ',') > 0)");
  }
  return sql + (ALiberado ? QStringLiteral(" AND SITUACAO IN('L')") : QStringLiteral(" AND SITUACAO IN('H','L')"));
}

// Lets a changed row or parameter take effect before the cached answers run out.
void TAplicacao::RelerParametros_GERProjeto() { CacheParametros::Limpa(); }

// Works in two stages: the statement narrows the rows by project and options, then the loop checks
// the comma lists of each row. The result is cached under the project and the key of ChaveProjeto.
bool TAplicacao::ProjetoAtivo_GerProjeto(const QString &AProjeto, const QString &AProcName, bool AConsideraTodasMarcas,
                                         bool ALiberado, const QString &ATipo, bool ForcaValidacao) {
  bool novo = false;
  // AProcName has no influence on the answer. It only separates cache entries, so the same project
  // asked under two names is queried for each.
  IDataStore &store = CacheParametros::Registra(
      AProjeto, ChaveProjeto(*this, AProcName, AConsideraTodasMarcas, ALiberado, ATipo, ForcaValidacao), novo);
  if (CacheParametros::Atual(store, novo)) return store.GetDataAsBoolean();

  // ListaPermite trims the items of the list but not the value sought, so brand and brand type
  // must arrive without blanks.
  const QString marca = runtime::Trim(FMarca);
  const QString sql =
      SQLProjeto(FBancoDados, AProjeto, marca, AConsideraTodasMarcas, ALiberado, ATipo, ForcaValidacao);

  auto cds = RetornaConsulta(sql);
  // The project is in force when any of its active rows takes in this user, dealership, brand
  // type and brand: a project released by one row to dealership 1.1 and by another to 2.1 is in
  // force at both, whichever row the database happens to return first.
  bool ativo = false;
  const QString par = QStringLiteral("%1.%2").arg(FEmpresa).arg(FRevenda);
  const QString usuario = QString::number(FUsuario);
  const QString tipoMarca = runtime::Trim(FTipoMarca);
  // Ends at the first row that accepts everything; conditions met by different rows do not add up.
  for (cds->First(); !ativo && !cds->Eof(); cds->Next()) {
    const QString usuarios = cds->FieldByName(QStringLiteral("USUARIO")).AsString();
    const QString pares = cds->FieldByName(QStringLiteral("EMPRESA_REVENDA")).AsString();
    // An X here accepts any brand type, as a blank list does.
    const QString tipos = cds->FieldByName(QStringLiteral("TIPO_MARCA")).AsString();
    const QString marcas = cds->FieldByName(QStringLiteral("MARCA")).AsString();
    // Whole items of the comma lists: user 1 is not in "12,13", nor the pair 1.1 in "11.12".
    ativo = ListaPermite(usuarios, usuario) && ListaPermite(pares, par) &&
            (runtime::Trim(tipos) == u"X" || ListaPermite(tipos, tipoMarca)) && ListaPermite(marcas, marca);
  }
  // No rows at all also end here, and that false is kept like any other answer.
  store.SetData(ativo);
  return ativo;
}

// Asks by project alone. The row's user, dealership and brand lists still have to accept the
// current ones.
bool TAplicacao::ProjetoAtivo_GerProjetos(const QString &AProjeto) {
  return ProjetoAtivo_GerProjeto(AProjeto, {}, false, false, {}, true);
}

// Besides answering, it selects the log name. Only P537 in force gives the RWIL name; asking about
// another project afterwards sets the plain one back, so the latest call decides.
bool TAplicacao::ProjetoAtivo_StatusGerProjetos(const QString &AProjeto) {
  const bool ativo = ProjetoAtivo_GerProjetos(AProjeto);
  FNomeLogXMLPPSo = ativo && AProjeto == u"P537" ? QStringLiteral("ILS_PPSVW_XML_RWIL") : QStringLiteral("ILS_PPSVW_XML");
  return ativo;
}

bool TAplicacao::ParOfi_UtilizaGarRecall() {
  return ParametroEmpresaRevenda(*this, QStringLiteral("ParOfi_UtilizaGarRecall"),
                                 QStringLiteral("SELECT UTILIZA_GAR_RECALL FROM OFI_PARAMETRO WHERE EMPRESA = %1 AND "
                                                "REVENDA = %2")
                                     .arg(FEmpresa)
                                     .arg(FRevenda));
}

bool TAplicacao::UtilizaAgendaOnline() {
  return ParametroEmpresaRevenda(*this, QStringLiteral("UtilizaAgendaOnline"),
                                 QStringLiteral("SELECT rn.UTILIZA_AGENDA_ONLINE FROM REN_PARAMETRO rn WHERE rn.EMPRESA "
                                                "= %1 AND rn.REVENDA = %2")
                                     .arg(FEmpresa)
                                     .arg(FRevenda));
}

// The parameter is asked only when project P639 is in force. A failure of either question gives
// false.
bool TAplicacao::UtilizaGarantiaRemessaPertencenteTerceiro() {
  return FalsoNaFalha([this] {
    return ProjetoAtivo_GerProjeto(QStringLiteral("P639"), QStringLiteral("ProjetoGarRecallAtivo"), false, false,
                                   QStringLiteral("P"), false) &&
           ParOfi_UtilizaGarRecall();
  });
}

// Not wrapped in FalsoNaFalha, so a failed query reaches the caller as an exception;
// UtilizaServiceBoxPSA and UtilizaReagendamentoRenault behave the same way.
bool TAplicacao::UtilizaGrupoEconomico() {
  return ProjetoAtivo_GerProjeto(QStringLiteral("P649"), {}, false, false, QStringLiteral("P"), false);
}

bool TAplicacao::UtilizaLeadsNok() {
  return FalsoNaFalha(
      [this] { return ProjetoAtivo_GerProjeto(QStringLiteral("P521"), {}, false, false, QStringLiteral("P"), false); });
}

bool TAplicacao::UtilizaServiceBoxPSA() {
  return ProjetoAtivo_GerProjeto(QStringLiteral("P027"), {}, false, false, QStringLiteral("P"), false);
}

// Needs both the project and the dealership's online-agenda parameter; the second is not queried
// while the first is false.
bool TAplicacao::UtilizaReagendamentoRenault() {
  return ProjetoAtivo_GerProjeto(QStringLiteral("P519"), {}, false, false, QStringLiteral("P"), false) &&
         UtilizaAgendaOnline();
}

}  // namespace UAplicacao
