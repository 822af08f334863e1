// SMS contacts of the general functions module: whether an event's message is configured and the
// customer takes it, the CRM contact that carries the finished text, the queue of messages still
// to send, the sending through the sibling library and the providences of sent e-mails and SMS.

#include <QScopeGuard>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "core/conexao/udmConexao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"
#include "platform/siblings/DURarorirEruvez01.h"

namespace {

using udmGeral::Abre;
using udmGeral::Contexto;
using UConsultaValor::PrimeiroValor;

// One row ties a message kind's letter to its texts and its CAC_PARAMETRO columns. GeraContatoSMS
// looks at the first character of Carta and Tag without a null test, so a field with nothing to
// hold must be an empty literal and not nullptr.
struct TEventoSMS {
  char Tipo;
  const char *Descricao;
  const char *Chave;  // switch column of CAC_PARAMETRO
  const char *Carta;  // letter column of CAC_PARAMETRO
  const char *Tag;    // replaced by the caller's text
};

// Evento takes the first row whose letter matches, so the letters must stay distinct. Descricao
// and Tag are decoded as UTF-8 and may hold accents; Chave and Carta are read as Latin-1 and used
// as column names. A new kind that depends on the work order's type must also be added to the test
// in SMSConfigurado.
const TEventoSMS kEventos[] = {
    {'A', "Abertura de O.S.", "SMS_ABERTURA_OS", "SMS_ABERTURA_OS_CARTA", "<NRO OS>"},
    {'I', "Início de Serviço", "SMS_INICIO_OS", "SMS_INICIO_OS_CARTA", "<NRO OS>"},
    {'C', "Conclusão de O.S.", "SMS_CONCLUSAO_OS", "SMS_CONCLUSAO_OS_CARTA", "<NRO OS>"},
    {'P', "Recebimento de Peça Requisitada", "SMS_PECA_REQ", "SMS_PECA_REQ_CARTA", "<DES ITEM ESTOQUE>"},
    {'O', "Orçamento", "SMS_ORCAMENTO", "SMS_ORCAMENTO_CARTA", "<NRO ORCAMENTO>"},
    {'S', "Vencimento de Seguro", "SMS_SEGURO", "SMS_SEGURO_CARTA", "<DTA VEN SEGURO>"},
    {'R', "Revisão", "SMS_REVISAO", "SMS_REVISAO_CARTA", "<DES REVISAO>"},
    {'N', "Aniversário", "SMS_ANIVER", "SMS_ANIVER_CARTA", "<DTA ANIVERSARIO>"},
    {'E', "Recall", "SMS_RECALL", "SMS_RECALL_CARTA", "<DES RECALL>"},
    {'G', "Agendamento da Oficina", "SMS_AGENDA", "SMS_AGENDA_CARTA", "<DTA AGENDAMENTO>"},
    {'T', "Entrega do veículo(Pós Venda)", "SMS_ENTREGA_VEI", "SMS_ENTREGA_VEI_CARTA", ""},
    {'M', "Mala Direta", "", "", ""},
};

// The event of a kind's whole text (the switches), or of its first character (the description).
const TEventoSMS *Evento(const QString &Tipo, bool SoPrimeiro) {
  // The two modes differ for longer texts: "AB" finds row A when SoPrimeiro is true and nothing
  // when it is false. The emptiness test must come first because at(0) on an empty text is out of
  // range.
  if (Tipo.isEmpty() || (!SoPrimeiro && Tipo.size() != 1)) return nullptr;
  for (const TEventoSMS &e : kEventos)
    if (Tipo.at(0) == QLatin1Char(e.Tipo)) return &e;
  return nullptr;
}

// Tolerant lookup for texts shown to the user: it goes by the first character, and an unknown kind
// gives an empty description instead of an error.
QString DescricaoSMS(const QString &Tipo) {
  const TEventoSMS *e = Evento(Tipo, true);
  return e ? QString::fromUtf8(e->Descricao) : QString();
}

// Decides whether the letter C counts as a work-order type. Both DescricaoTipoOS and
// SMSConfiguradoTipoOS depend on it, so the text and the switch agree on when C is recognised.
bool MarcaSCA() { return Contexto().Marca() == u"SCA"; }

// The description of a work-order kind shown in the question: the first of E, I, G, R, C found.
QString DescricaoTipoOS(const QString &TipoOS) {
  // The order of this array is the priority, whatever the order of letters in the text: "RG" gives
  // "Garantia" because G stands before R here.
  const std::pair<QChar, const char *> ordem[] = {
      {u'E', "Externa"}, {u'I', "Interna"}, {u'G', "Garantia"}, {u'R', "Revisão"}, {u'C', "Contrato PMS"}};
  for (const auto &[letra, descricao] : ordem) {
    // Under another brand the letter C is passed over, so a text holding C alone yields an empty
    // description and the question is shown without its suffix.
    if (letra == u'C' && !MarcaSCA()) continue;
    if (TipoOS.contains(letra)) return QString::fromUtf8(descricao);
  }
  return {};
}

// The text up to its first blank, trimmed.
QString PrimeiraPalavra(const QString &Texto) {
  // Trimming comes before the search, otherwise a leading blank would make the first word empty: "
  // Ana Maria" gives "Ana". A text without an inner blank is returned whole.
  const QString t = runtime::Trim(Texto);
  const qsizetype p = t.indexOf(u' ');
  return p < 0 ? t : t.left(p);
}

// Takes qint64 so that the contact number and the plain int values share one helper.
// QString::number writes no group separators, which lets the result go straight into SQL text.
QString Numero(qint64 n) { return QString::number(n); }

// A part of the customer's mobile as a number. Some installations keep these columns as text,
// typed with punctuation ("(51)", "99988-7766"): only its digits count, and a part without any,
// or too long for the number, reads 0, which callers take as no mobile.
int ParteCelular(const data::Field &Campo) {
  // Leading zeros vanish in the conversion, so "(051)" and "51" both give 51. "99988-7766" gives
  // 999887766, while 51999887766 exceeds the int limit of 2147483647, leaves ok false and gives 0.
  QString digitos;
  for (QChar c : Campo.AsString())
    if (c.isDigit()) digitos += c;
  bool ok = false;
  const int n = digitos.toInt(&ok);
  return ok ? n : 0;
}

}  // namespace

// --- switches ---------------------------------------------------------------------------------

bool TdmFuncoesGeraisServer::UsaSMS(int iPfEmpresa, int iPfRevenda) {
  // The general switch, which SMSCliente asks before it looks at the customer. It works on the
  // shared sdsSMSAux, so a caller must not hold an open result of that dataset across this call.
  return UTabelaParametro::Ligado(sdsSMSAux, QStringLiteral("CAC_PARAMETRO"), QStringLiteral("ENVIAR_MENSAGEM_SMS"),
                                  iPfEmpresa, iPfRevenda);
}

// Looks for letters anywhere in sPfTipoOS, so the text may name several types or carry quotes
// around them. A text with none of the known letters answers false.
bool TdmFuncoesGeraisServer::SMSConfiguradoTipoOS(int iPfEmpresa, int iPfRevenda, const QString &sPfTipoOS) {
  // The lambda below reads fields from the open dataset, so closing is left to the guard, which
  // runs after the last read on whichever path leaves the method.
  const auto fecha = qScopeGuard([this] { sdsSMSAux.Close(); });
  data::ClientDataSet &p =
      UTabelaParametro::Abre(sdsSMSAux, QStringLiteral("CAC_PARAMETRO"),
                             QStringLiteral("SMS_OS_INTERNA, SMS_OS_EXTERNA, SMS_OS_GARANTIA, SMS_OS_REVISAO"), iPfEmpresa,
                             iPfRevenda);
  // A company and branch without a parameter row count as switched off, and so does a column
  // holding anything but "S".
  auto liga = [&p](const char *coluna) {
    return !p.IsEmpty() && p.FieldByName(QString::fromLatin1(coluna)).AsString() == u"S";
  };
  // Each letter found replaces the answer of the one before: the last found in this order decides.
  bool r = false;
  // With "IG" the answer is that of SMS_OS_GARANTIA, even when SMS_OS_INTERNA is "S". The order of
  // these tests is therefore part of the rule and they cannot be sorted or turned into an else
  // chain freely.
  if (sPfTipoOS.contains(u'I')) r = liga("SMS_OS_INTERNA");
  if (sPfTipoOS.contains(u'E')) r = liga("SMS_OS_EXTERNA");
  if (sPfTipoOS.contains(u'G')) r = liga("SMS_OS_GARANTIA");
  if (sPfTipoOS.contains(u'R')) r = liga("SMS_OS_REVISAO");
  // C has no column of its own and borrows the guarantee switch. As it is tested last it overrides
  // the others: "RC" is answered by SMS_OS_GARANTIA, not by SMS_OS_REVISAO.
  if (MarcaSCA() && sPfTipoOS.contains(u'C')) r = liga("SMS_OS_GARANTIA");
  return r;
}

bool TdmFuncoesGeraisServer::SMSConfigurado(int iPfEmpresa, int iPfRevenda, const QString &sPfTipoSMS,
                                            const QString &sPfTipoOS) {
  // Asks for the whole text to be one known letter, so a longer or empty kind counts as not
  // configured. The general switch is not asked in this method; that is left to UsaSMS.
  const TEventoSMS *e = Evento(sPfTipoSMS, false);
  // M has no switch column in kEventos, so it must leave here before its Chave would be used as a
  // column name.
  if (!e || e->Tipo == 'M') return false;
  const bool ligado = UTabelaParametro::Ligado(sdsSMSAux, QStringLiteral("CAC_PARAMETRO"),
                                               QString::fromLatin1(e->Chave), iPfEmpresa, iPfRevenda);
  if (!ligado) return false;
  // These three kinds need two switches: the event's own and the one of the work order's type. A
  // start message for type "I" needs both SMS_INICIO_OS and SMS_OS_INTERNA on.
  if (e->Tipo == 'A' || e->Tipo == 'I' || e->Tipo == 'C') return SMSConfiguradoTipoOS(iPfEmpresa, iPfRevenda, sPfTipoOS);
  return true;
}

// True means that the company in use sends SMS and the customer accepts it; it does not promise a
// usable number, since any of the three parts may come back as 0. On false the three output
// arguments keep what the caller had in them.
bool TdmFuncoesGeraisServer::SMSCliente(int iPfCliente, int &iPfCodPais, int &iPfDDD, int &iPfCelular) {
  TAplicacao &apl = ContextoAplicacao();
  if (!UsaSMS(apl.Empresa(), apl.Revenda())) return false;
  const auto fecha = qScopeGuard([this] { sdsSMSAux.Close(); });
  data::ClientDataSet &c = Abre(sdsSMSAux,
                                QStringLiteral("select ACEITA_SMS, PAIS_CELULAR, DDD_CELULAR, CELULAR from FAT_CLIENTE "
                                               "where CLIENTE = :C"),
                                {{"C", iPfCliente}});
  // An unknown customer and any value of ACEITA_SMS other than "S" are both treated as a refusal,
  // so consent has to be recorded explicitly.
  if (c.IsEmpty() || c.FieldByName(QStringLiteral("ACEITA_SMS")).AsString() != u"S") return false;
  // A country of 0 can still be made good later, when GeraContatoSMS puts PAIS_CELULAR_PADRAO in
  // its place. The area code and the number have no such default, and a row with either at 0 is
  // not picked up by the queue.
  iPfCodPais = ParteCelular(c.FieldByName(QStringLiteral("PAIS_CELULAR")));
  iPfDDD = ParteCelular(c.FieldByName(QStringLiteral("DDD_CELULAR")));
  iPfCelular = ParteCelular(c.FieldByName(QStringLiteral("CELULAR")));
  return true;
}

// --- the contact of an event ------------------------------------------------------------------

void TdmFuncoesGeraisServer::EmpresaRevendaContatoSMS(int iPfNroContato, int iPfCliente, int &iPfEmpresa,
                                                      int &iPfRevenda) {
  // The company and branch in use are set first as the fallback, so both outputs hold a value on
  // every return path: no contact given, contact found here, found elsewhere or not found at all.
  TAplicacao &apl = ContextoAplicacao();
  iPfEmpresa = apl.Empresa();
  iPfRevenda = apl.Revenda();
  if (iPfNroContato <= 0) return;
  const auto fecha = qScopeGuard([this] { sdsSMSAux.Close(); });
  // The company in use is tried before the others, so a contact of the same number and customer in
  // another branch cannot win merely by being newer. The customer is part of the search because
  // the number alone may belong to somebody else's contact in another branch.
  const bool aqui = !Abre(sdsSMSAux,
                          QStringLiteral("select CONTATO from CAC_CONTATO where EMPRESA = :E and REVENDA = :R and "
                                         "CONTATO = :C and CLIENTE = :CLI"),
                          {{"E", iPfEmpresa}, {"R", iPfRevenda}, {"C", iPfNroContato}, {"CLI", iPfCliente}})
                         .IsEmpty();
  // The same dataset runs the second search, so the first result is closed here; its answer has
  // already been copied into aqui.
  sdsSMSAux.Close();
  if (aqui) return;
  data::ClientDataSet &o = Abre(sdsSMSAux,
                                QStringLiteral("select EMPRESA, REVENDA from CAC_CONTATO where CONTATO = :C and "
                                               "CLIENTE = :CLI order by DTA_CONTATO desc"),
                                {{"C", iPfNroContato}, {"CLI", iPfCliente}});
  if (o.IsEmpty()) return;
  // The rows come newest first by DTA_CONTATO, so when several branches hold this number for the
  // customer, the latest contact decides.
  o.First();
  iPfEmpresa = o.FieldByName(QStringLiteral("EMPRESA")).AsInteger();
  iPfRevenda = o.FieldByName(QStringLiteral("REVENDA")).AsInteger();
}

// Builds the text of one event, asks the user if wanted, and records it through GravaContatoSMS;
// nothing is sent here. False covers several outcomes: a conclusion message already on record,
// missing parameters or letter, a refusal by the user and a failed insert. Checks and text
// building come before the question, and the question before the first write, so an early return
// leaves no row behind.
bool TdmFuncoesGeraisServer::GeraContatoSMS(int iPfCliente, int iPfCodPais, int iPfDDD, int iPfCelular,
                                            const QString &sPfTipoSMS, const QString &sPfTextoTAG, bool bPfPerguntar,
                                            TDBXCallback *cbPfMensagem, const QString &sPfTipoOS, int iPfNroOS,
                                            int iPfNroContato, int iPfEmpresaProposta, int iPfRevendaProposta,
                                            int iPfPropostaProposta, int iPfTipoRevisaoServico,
                                            const QString &iPfChassi, const QString &iPfCampanhaRecall) {
  TAplicacao &apl = ContextoAplicacao();
  // Every query of this method goes through this one dataset, and the methods it calls use it too.
  // Values needed later must be copied into locals before the next statement is opened, because
  // references such as par then no longer show the same rows.
  TSQLDataSet &ds = sdsSMSAux;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  const QString descricao = DescricaoSMS(sPfTipoSMS);
  // The description is found by the first letter but the event by the whole text. A kind of more
  // than one character can thus have a description while evento is null, which is why evento is
  // tested before each use.
  const TEventoSMS *evento = Evento(sPfTipoSMS, false);
  QString tipoOS = sPfTipoOS;
  if (sPfTipoSMS == u"C") tipoOS.remove(u'\'');
  const QString descricaoOS = DescricaoTipoOS(tipoOS);

  // Parameters, letter and the search for an earlier conclusion message all follow the company and
  // branch of the contact being answered, which may differ from those in use.
  int empresa = 0, revenda = 0;
  EmpresaRevendaContatoSMS(iPfNroContato, iPfCliente, empresa, revenda);

  // One conclusion message per work order.
  if (sPfTipoSMS == u"C" &&
      PrimeiroValor(ds,
                    QStringLiteral("select count(*) from CAC_CONTATO where ORIGEM = 'A' and EMPRESA = :E and "
                                   "REVENDA = :R and NRO_OS = :OS and TIPO_SMS = 'C'"),
                    {{"E", empresa}, {"R", revenda}, {"OS", iPfNroOS}})
              .toInt() > 0)
    return false;

  ds.Close();
  data::ClientDataSet &par =
      UTabelaParametro::Abre(ds, QStringLiteral("CAC_PARAMETRO"), QStringLiteral("*"), empresa, revenda);
  // Only a kind that names a letter column can lack its letter, so M gets through with just a
  // parameter row. The test is for null in the column; whether the letter itself exists is checked
  // further down, when its text is read.
  const bool semCarta = evento && *evento->Carta &&
                        (par.IsEmpty() || par.FieldByName(QString::fromLatin1(evento->Carta)).IsNull());
  if (par.IsEmpty() || semCarta) {
    UEnviaCallback::Aviso(cbPfMensagem,
          QStringLiteral("Parâmetros não informados para o tipo de mensagem SMS selecionado [%1] (Parâmetros "
                         "Calvorin).")
              .arg(descricao));
    return false;
  }
  // Reads from the open parameter row, so each use of it has to come before the ds.Close() below.
  // That is why all settings are gathered here, even those needed much later.
  auto inteiro = [&par](const char *c) { return par.FieldByName(QString::fromLatin1(c)).AsInteger(); };
  const int tipoContato = inteiro("TIPO_CONTATO_SMS"), subTipo = inteiro("SUB_TIPO_CONTATO_SMS");
  const int origemTrafego = inteiro("ORIGEM_TRAFEGO_SMS"), formaContato = inteiro("FORMA_CONTATO_SMS");
  const int agendaTempo = inteiro("SMS_AGENDA_TEMPO");
  const TDateTime entregaHora = par.FieldByName(QStringLiteral("SMS_ENTREGA_HORA")).AsDateTime();
  const int carta = evento && *evento->Carta ? inteiro(evento->Carta) : 0;
  // A customer without a country code gets the configured one: with iPfCodPais 0 and
  // PAIS_CELULAR_PADRAO 55 the row is written with 55. Any other code is kept.
  const int codPais = iPfCodPais == 0 ? inteiro("PAIS_CELULAR_PADRAO") : iPfCodPais;
  ds.Close();

  // The appointment is read before anything is written: a text that is no date-time must not
  // leave the first row behind.
  const bool lembrete = sPfTipoSMS == u"G" && agendaTempo > 0;
  // The tag text has to be a date-time only when a reminder is due; with SMS_AGENDA_TEMPO at 0 it
  // is not parsed and merely fills its tag. The 0 stored otherwise is not used, as the later
  // reading of agendamento is also guarded by lembrete.
  const TDateTime agendamento = lembrete ? runtime::StrToDateTime(sPfTextoTAG) : 0;

  QString mensagem;
  // For M the caller's text is the finished message: no letter is read and no tag is replaced in
  // it.
  if (sPfTipoSMS == u"M") {
    mensagem = sPfTextoTAG;
  } else {
    mensagem = PrimeiroValor(ds,
                             QStringLiteral("select TEXTO from CAC_TEXTO_CARTA where EMPRESA = :E and TEXTO_CARTA = :T"),
                             {{"E", empresa}, {"T", carta}})
                   .toString();
    // Catches a letter number without a row as well as a letter made of blanks. Trimming serves
    // the test alone; the message keeps its own spacing.
    if (runtime::Trim(mensagem).isEmpty()) {
      UEnviaCallback::Aviso(cbPfMensagem,
            QStringLiteral("Carta não cadastrada para o tipo de mensagem SMS selecionado [%1].").arg(descricao));
      return false;
    }
    const QString nomeCliente =
        PrimeiroValor(ds, QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = :C"), {{"C", iPfCliente}})
            .toString();
    // This has to run before the general name replacement further down. Here <NOME CLIENTE>
    // becomes the first word, "Ana" for "Ana Maria", while the later block would put the whole
    // name.
    if (sPfTipoSMS == u"T") {
      // The schedule is searched by the proposal's own company and branch, not by those of the
      // contact. The joins are inner ones, so a schedule whose user, vehicle or model is missing
      // counts as no schedule.
      data::ClientDataSet &a = Abre(ds,
                                    QStringLiteral("select M.DES_MODELO, U.NOME from VEI_AGENDA_ENTREGA A "
                                                   "join GER_USUARIO U on U.USUARIO = A.USUARIO "
                                                   "join VEI_VEICULO V on V.EMPRESA = A.EMPRESA and V.VEICULO = A.VEICULO "
                                                   "join VEI_MODELO M on M.EMPRESA = V.EMPRESA and M.MODELO = V.MODELO "
                                                   "where A.EMPRESA = :E and A.REVENDA = :R and A.PROPOSTA = :P"),
                                    {{"E", iPfEmpresaProposta}, {"R", iPfRevendaProposta}, {"P", iPfPropostaProposta}});
      // Without a schedule row both tags become empty: a tag never reaches the customer.
      QString modelo, consultor;
      if (!a.IsEmpty()) {
        a.First();
        modelo = PrimeiraPalavra(a.FieldByName(QStringLiteral("DES_MODELO")).AsString());
        consultor = PrimeiraPalavra(a.FieldByName(QStringLiteral("NOME")).AsString());
      }
      ds.Close();
      ZynUtils::SubstituiTexto(QStringLiteral("<MODELO>"), modelo, mensagem);
      ZynUtils::SubstituiTexto(QStringLiteral("<NOME CONSULTOR>"), consultor, mensagem);
      ZynUtils::SubstituiTexto(QStringLiteral("<NOME CLIENTE>"), PrimeiraPalavra(nomeCliente), mensagem);
    }
    // Holds the chassis of the contact's service visit, if there is one, so that the model query
    // below can be narrowed to that vehicle.
    QString chassi;
    {
      // The salesman is joined with a left join so that a visit without one still returns its row,
      // and with it the chassis.
      data::ClientDataSet &at = Abre(ds,
                                     QStringLiteral("select A.CHASSI, V.NOME from OFI_ATENDIMENTO A "
                                                    "left join FAT_VENDEDOR V on V.EMPRESA = A.EMPRESA and "
                                                    "V.REVENDA = A.REVENDA and V.VENDEDOR = A.VENDEDOR_AGENDADO "
                                                    "where A.EMPRESA = :E and A.REVENDA = :R and A.CONTATO = :C"),
                                     {{"E", empresa}, {"R", revenda}, {"C", iPfNroContato}});
      if (!at.IsEmpty()) {
        at.First();
        chassi = at.FieldByName(QStringLiteral("CHASSI")).AsString();
        if (sPfTipoSMS == u"G" && !at.FieldByName(QStringLiteral("NOME")).IsNull())
          ZynUtils::SubstituiTexto(QStringLiteral("<NOME CONSULTOR>"),
                                   PrimeiraPalavra(at.FieldByName(QStringLiteral("NOME")).AsString()), mensagem);
      }
      ds.Close();
    }
    if (mensagem.contains(QStringLiteral("<NOME CLIENTE>")) || mensagem.contains(QStringLiteral("<PRIMEIRO NOME CLIENTE>"))) {
      // The two tags do not disturb one another: the opening bracket keeps <NOME CLIENTE> from
      // matching inside <PRIMEIRO NOME CLIENTE>. For "Ana Maria Souza" the first becomes the full
      // name and the second "Ana".
      ZynUtils::SubstituiTexto(QStringLiteral("<NOME CLIENTE>"), runtime::Trim(nomeCliente), mensagem);
      ZynUtils::SubstituiTexto(QStringLiteral("<PRIMEIRO NOME CLIENTE>"), PrimeiraPalavra(nomeCliente), mensagem);
      QString sql = QStringLiteral(
          "select M.DES_MODELO from OFI_FICHA_SEGUIMENTO F "
          "join OFI_FICHA_PROPRIETARIO P on P.CHASSI = F.CHASSI "
          "join VEI_MODELO M on M.EMPRESA = F.EMPRESA and M.MODELO = F.MODELO "
          "where F.EMPRESA = :E and F.REVENDA = :R and P.CLIENTE = :C and P.PROPRIETARIO_ATUAL = 'S'");
      // The condition and the :CH parameter go together, so the two calls below must keep making
      // the same choice. Without a chassis the model comes from a vehicle the customer currently
      // owns in this branch.
      if (!chassi.isEmpty()) sql += QStringLiteral(" and F.CHASSI = :CH");
      data::ClientDataSet &v =
          chassi.isEmpty() ? Abre(ds, sql, {{"E", empresa}, {"R", revenda}, {"C", iPfCliente}})
                           : Abre(ds, sql, {{"E", empresa}, {"R", revenda}, {"C", iPfCliente}, {"CH", chassi}});
      QString modelo;
      // Without a vehicle modelo stays empty and <MODELO> is replaced by nothing.
      if (!v.IsEmpty()) {
        v.First();
        modelo = PrimeiraPalavra(v.FieldByName(QStringLiteral("DES_MODELO")).AsString());
      }
      ds.Close();
      ZynUtils::SubstituiTexto(QStringLiteral("<MODELO>"), modelo, mensagem);
    }
    // The event's own tag comes last, so text supplied by the caller is not searched for the other
    // tags. For kind A and the text "1234", "O.S. <NRO OS>" becomes "O.S. 1234".
    if (evento && *evento->Tag) ZynUtils::SubstituiTexto(QString::fromUtf8(evento->Tag), sPfTextoTAG, mensagem);
  }

  // The user is asked once the text is complete, so a missing letter is reported without a
  // pointless question. One answer covers both the message and its reminder.
  if (bPfPerguntar) {
    QString pergunta;
    if (sPfTipoSMS == u"A" || sPfTipoSMS == u"I" || sPfTipoSMS == u"C") {
      pergunta = QStringLiteral("Enviar mensagem SMS [%1] ao cliente?").arg(descricao);
      // The type is added for work-order events when one was recognised, as in "Enviar mensagem
      // SMS [Conclusão de O.S.] ao cliente? - Garantia".
      if (!descricaoOS.isEmpty()) pergunta += QStringLiteral(" - ") + descricaoOS;
    } else if (sPfTipoSMS == u"G") {
      pergunta = QStringLiteral("Enviar mensagem SMS [%1] ao cliente?").arg(descricao);
    } else {
      pergunta = QStringLiteral("Confirma geração da mensagem SMS?");
    }
    if (!UEnviaCallback::Confirma(cbPfMensagem, pergunta, UEnviaCallback::TLeituraResposta::VerdadeiroOuSIM, false))
      return false;
  }

  TDateTime dataContato = apl.DataHora(false, true);
  // A TDateTime counts in days, so adding 1 moves to the next day and the time of day is the
  // fraction. A call on the 10th at 15:40 with SMS_ENTREGA_HORA at 09:00 dates the contact on the
  // 11th at 09:00.
  if (sPfTipoSMS == u"T")  // the next day at the delivery hour
    dataContato = runtime::DateOf(dataContato) + 1 + runtime::TimeOf(entregaHora);

  // Passes codPais, with the default applied, and not the raw argument. Company and branch are not
  // passed: GravaContatoSMS works them out again from the same contact and customer.
  bool r = GravaContatoSMS(mensagem, sPfTipoSMS, dataContato, tipoContato, subTipo, formaContato, origemTrafego,
                           codPais, iPfDDD, iPfCelular, iPfCliente, iPfNroOS, cbPfMensagem, iPfNroContato,
                           iPfTipoRevisaoServico, iPfChassi, iPfCampanhaRecall);
  // The reminder goes with a recorded message: written alone after a failed first row, the event
  // was reported as recorded and a repeat of it left a second reminder.
  if (r && lembrete) {
    // The setting is in hours and dates are in days; 24.0 keeps the division from being done in
    // integers, where 3 / 24 would be 0. With 3 hours, an appointment at 14:00 gets its reminder
    // at 11:00.
    const TDateTime dataLembrete = agendamento - agendaTempo / 24.0;
    // A reminder whose time is not later than the first message is left out, and r stays true.
    // Otherwise r takes the result of the second insert.
    if (dataContato < dataLembrete)
      r = GravaContatoSMS(QStringLiteral("Lembrete: ") + mensagem, sPfTipoSMS, dataLembrete, tipoContato, subTipo,
                          formaContato, origemTrafego, codPais, iPfDDD, iPfCelular, iPfCliente, iPfNroOS,
                          cbPfMensagem, iPfNroContato, iPfTipoRevisaoServico, iPfChassi, iPfCampanhaRecall);
  }
  return r;
}

bool TdmFuncoesGeraisServer::GravaContatoSMS(const QString &sPfMensagem, const QString &sPfTipoSMS,
                                             TDateTime tPfDataContato, int iPfTipoContato, int iPfSubTipoContato,
                                             int iPfFormaContato, int iPfOrigemTrafego, int iPfCodPais, int iPfDDD,
                                             int iPfCelular, int iPfCliente, int iPfNroOS, TDBXCallback *cbPfMensagem,
                                             int iPfNroContato, int iPfTipoRevisaoServico, const QString &iPfChassi,
                                             const QString &iPfCampanhaRecall) {
  // Writes one pending message as a CAC_CONTATO row. Errors inside the try are shown through the
  // callback and turned into false, so the caller sees no exception from the number, the
  // department or the insert.
  TAplicacao &apl = ContextoAplicacao();
  TSQLDataSet &ds = sdsSMSAux;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  try {
    int empresa = 0, revenda = 0;
    EmpresaRevendaContatoSMS(iPfNroContato, iPfCliente, empresa, revenda);
    // A salesman without a department writes 0; only a user who is no salesman here takes the
    // department of the contact answered.
    const UConsultaValor::TValor vendedor =
        UConsultaValor::Primeiro(ds,
                                 QStringLiteral("select DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :E "
                                                "and REVENDA = :R and USUARIO = :U"),
                                 {{"E", empresa}, {"R", revenda}, {"U", apl.Usuario()}});
    // Two cases must be told apart here: a salesman row with no department gives 0 and stops
    // there, while no row at all lets the department of the answered contact be used. Testing
    // departamento for 0 would merge them.
    int departamento = vendedor.Inteiro(0);
    if (!vendedor.TemLinha() && iPfNroContato > 0)
      departamento = PrimeiroValor(ds,
                                   QStringLiteral("select DEPARTAMENTO from CAC_CONTATO where EMPRESA = :E and "
                                                  "REVENDA = :R and CONTATO = :C"),
                                   {{"E", empresa}, {"R", revenda}, {"C", iPfNroContato}})
                         .toInt();
    // Thrown inside the try on purpose of reporting: it reaches the user through the same error
    // callback as a failed insert, before the pointer is used.
    if (!udmGeral::dmGeralServer) throw data::DataError(QStringLiteral("Módulo servidor geral não criado"));
    const qint64 contato = udmGeral::dmGeralServer->BuscaProximoNumeroTran(
        *Conexao(), empresa, revenda, QStringLiteral("CAC_CONTATO"), QStringLiteral("CONTATO"), 1);
    const QString usuario = Numero(apl.Usuario());

    // Names and values are matched by position, 23 of each, so a change in one list needs the same
    // change in the other. STATUS_SMS is not among them: the queue looks for rows where it is
    // null. ORIGEM 'A' is what both the queue and the search for an earlier conclusion message
    // filter on.
    QString colunas = QStringLiteral(
        "EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, DES_CONTATO, ATIVO_PASSIVO, DEPARTAMENTO, NRO_OS, "
        "TIPO_CONTATO, SUB_TIPO_CONTATO, USUARIO_ABRIU, USUARIO_ENCAMINHADO_ORIGINAL, USUARIO_ENCAMINHADO, CLIENTE, "
        "FORMA_CONTATO, ORIGEM_TRAFEGO, ORIGEM, FORMA_CADASTRO, PAIS_CELULAR_SMS, DDD_CELULAR_SMS, CELULAR_SMS, "
        "TIPO_SMS");
    // Every entry is finished SQL text, not a parameter. Strings must therefore pass through
    // QuotedStr, above all the message, which carries customer names and text from the caller. A
    // work order of 0 is written as null, so the contact is not tied to an order numbered 0.
    QStringList valores{Numero(empresa),
                        Numero(revenda),
                        Numero(contato),
                        ZynUtils::DataHoraPSql(apl.BancoDados(), tPfDataContato),
                        QStringLiteral("'A'"),
                        runtime::QuotedStr(sPfMensagem),
                        QStringLiteral("'P'"),
                        Numero(departamento),
                        iPfNroOS == 0 ? QStringLiteral("null") : Numero(iPfNroOS),
                        Numero(iPfTipoContato),
                        Numero(iPfSubTipoContato),
                        usuario,
                        usuario,
                        usuario,
                        Numero(iPfCliente),
                        Numero(iPfFormaContato),
                        Numero(iPfOrigemTrafego),
                        QStringLiteral("'A'"),
                        QStringLiteral("'A'"),
                        Numero(iPfCodPais),
                        Numero(iPfDDD),
                        Numero(iPfCelular),
                        runtime::QuotedStr(sPfTipoSMS)};
    // The optional columns are added in pairs, a name and its value, which keeps the two lists
    // level. A 0 or an empty text leaves the column out of the insert altogether.
    if (iPfTipoRevisaoServico > 0) {
      colunas += QStringLiteral(", TIPO_REVISAO_SERVICO");
      valores << Numero(iPfTipoRevisaoServico);
    }
    if (!iPfChassi.isEmpty()) {
      colunas += QStringLiteral(", CHASSI");
      valores << runtime::QuotedStr(iPfChassi);
    }
    if (!iPfCampanhaRecall.isEmpty()) {
      colunas += QStringLiteral(", CAMPANHA_RECALL");
      valores << runtime::QuotedStr(iPfCampanhaRecall);
    }
    // Links the message to the contact it answers. The new row has a number of its own, so this
    // column is the way back to the original.
    if (iPfNroContato > 0) {
      colunas += QStringLiteral(", CONTATO_ORIGEM_SMS");
      valores << Numero(iPfNroContato);
    }
    udmGeral::Executa(ds, QStringLiteral("insert into CAC_CONTATO (") + colunas + QStringLiteral(") values (") +
                              valores.join(QStringLiteral(", ")) + u')');
    return true;
  } catch (const std::exception &e) {
    UEnviaCallback::Erro(cbPfMensagem,
          QStringLiteral("Erro ao gravar o contato de SMS\r\nErro ocorrido: \r\n") + data::ErrorText(e));
    return false;
  }
}

// --- the queue --------------------------------------------------------------------------------

void TdmFuncoesGeraisServer::SetSQLsdsEnviaSMS() {
  // The origin texts as varchar: as plain literals the union pads "Contato" to the longer one.
  sdsEnviaSMS.Close();
  // Two halves share one result: contacts, marked 'C' in ORIGEM, and providences, marked 'P'.
  // Their column lists must agree in number and order. A row is pending while STATUS_SMS is null,
  // and the tests above 0 also drop null mobile parts. DESTINO_SMS joins the parts as text: 55, 51
  // and 999887766 give 5551999887766. There is no condition on the date, so rows dated ahead, such
  // as reminders, appear too, with their time in DATA.
  sdsEnviaSMS.SetCommandText(QStringLiteral(
      "select CC.EMPRESA, CC.REVENDA, CC.CONTATO, FC.CLIENTE, CC.DES_CONTATO SMS, CC.PAIS_CELULAR_SMS, "
      "CC.DDD_CELULAR_SMS, CC.CELULAR_SMS, "
      "cast(CC.PAIS_CELULAR_SMS as varchar(100)) || cast(CC.DDD_CELULAR_SMS as varchar(100)) || "
      "cast(CC.CELULAR_SMS as varchar(100)) DESTINO_SMS, CC.STATUS_SMS, CC.TIPO_SMS, FC.NOME, CC.DTA_CONTATO DATA, "
      "0 PROVIDENCIA, 'C' ORIGEM, cast('Contato' as varchar(11)) DES_ORIGEM, cast('S' as varchar(1)) GRAVA "
      "from CAC_CONTATO CC join FAT_CLIENTE FC on FC.CLIENTE = CC.CLIENTE "
      "where CC.EMPRESA = :Empresa and CC.REVENDA = :Revenda and CC.ORIGEM = 'A' and CC.STATUS_SMS is null "
      "and CC.PAIS_CELULAR_SMS > 0 and CC.DDD_CELULAR_SMS > 0 and CC.CELULAR_SMS > 0 "
      "union all "
      "select CP.EMPRESA, CP.REVENDA, CP.CONTATO, FC.CLIENTE, CP.DES_PROVIDENCIA SMS, CP.PAIS_CELULAR_SMS, "
      "CP.DDD_CELULAR_SMS, CP.CELULAR_SMS, "
      "cast(CP.PAIS_CELULAR_SMS as varchar(100)) || cast(CP.DDD_CELULAR_SMS as varchar(100)) || "
      "cast(CP.CELULAR_SMS as varchar(100)) DESTINO_SMS, CP.STATUS_SMS, CP.TIPO_SMS, FC.NOME, CP.DTA_PROVIDENCIA DATA, "
      "CP.PROVIDENCIA, 'P' ORIGEM, cast('Providência' as varchar(11)) DES_ORIGEM, cast('S' as varchar(1)) GRAVA "
      "from CAC_PROVIDENCIA CP join CAC_CONTATO CC on CC.EMPRESA = CP.EMPRESA and CC.REVENDA = CP.REVENDA and "
      "CC.CONTATO = CP.CONTATO join FAT_CLIENTE FC on FC.CLIENTE = CC.CLIENTE "
      "where CP.EMPRESA = :Empresa and CP.REVENDA = :Revenda and CP.STATUS_SMS is null "
      "and CP.PAIS_CELULAR_SMS > 0 and CP.DDD_CELULAR_SMS > 0 and CP.CELULAR_SMS > 0"));
  // Attached together with the statement because the handler works on the fields that opening this
  // statement creates.
  sdsEnviaSMS.AfterOpen = sdsEnviaSMSAfterOpen;
}

std::optional<data::RowTarget> TdmFuncoesGeraisServer::AlvoDaFilaSMS(
    const std::function<QVariant(const QString &)> &Valor) {
  // A providence's row is that providence's, found by its four key columns; a contact's row goes
  // to CAC_CONTATO, the statement's first table, as always.
  if (Valor(QStringLiteral("ORIGEM")).toString() != u"P") return std::nullopt;
  // Maps the queue's result columns to those of CAC_PROVIDENCIA. The shared names SMS and DATA
  // stand for different columns in each half of the union, so a providence's row cannot be saved
  // by the names of the result alone.
  data::RowTarget alvo;
  alvo.table = QStringLiteral("CAC_PROVIDENCIA");
  // These names are the same in the result and in the table. Columns the statement computes or
  // takes from the customer, such as DESTINO_SMS, GRAVA and NOME, are left out because they are
  // not read from this table.
  for (const char *c : {"EMPRESA", "REVENDA", "CONTATO", "PROVIDENCIA", "PAIS_CELULAR_SMS", "DDD_CELULAR_SMS",
                        "CELULAR_SMS", "STATUS_SMS", "TIPO_SMS"})
    alvo.columns.emplace_back(QString::fromLatin1(c), QString::fromLatin1(c));
  // The pair goes from result column to table column: the message text shown as SMS is stored in
  // DES_PROVIDENCIA.
  alvo.columns.emplace_back(QStringLiteral("SMS"), QStringLiteral("DES_PROVIDENCIA"));
  alvo.columns.emplace_back(QStringLiteral("DATA"), QStringLiteral("DTA_PROVIDENCIA"));
  // PROVIDENCIA has to be in the key: one contact can have several providences, and the other
  // three columns would match them all.
  alvo.keyFields = {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("CONTATO"),
                    QStringLiteral("PROVIDENCIA")};
  return alvo;
}

void TdmFuncoesGeraisServer::sdsEnviaSMSAfterOpen(data::ClientDataSet &Campos) {
  // The inherited handler runs first so that the flags set below have the last word.
  TModuloServidor::sdsPadraoAfterOpen(Campos);
  // These three identify a contact's row. PROVIDENCIA is not marked here because it is a constant
  // 0 for contacts; for providences the key comes from AlvoDaFilaSMS.
  for (const char *c : {"EMPRESA", "REVENDA", "CONTATO"})
    if (data::Field *f = Campos.FindField(QString::fromLatin1(c)))
      f->ProviderFlags = data::InUpdate | data::InWhere | data::InKey;
  // The name comes from FAT_CLIENTE through the join, so with no flags it takes part neither in
  // the update nor in finding the row.
  if (data::Field *f = Campos.FindField(QStringLiteral("NOME"))) f->ProviderFlags = 0;
  if (data::Field *f = Campos.FindField(QStringLiteral("GRAVA"))) {
    // GRAVA is a constant of the statement and not a table column. Clearing this one bit keeps an
    // edited value out of the update while the other flags stay as they were; it may also be left
    // blank.
    f->ProviderFlags &= ~unsigned(data::InUpdate);
    f->Required = false;
  }
}

// --- sending through the sibling library -----------------------------------------------------

QString TdmFuncoesGeraisServer::EnviaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, const QString &sPfProvedor,
                                         TDBXCallback *cbPfMensagem) {
  // All three calls into the sibling library are preceded by this step, and a new one should keep
  // the order: refresh first, then call with the session id.
  AtualizaTAplicacaoDLL();
  // The library's answer is handed back unread, so its meaning is a matter between the library and
  // the caller.
  return siblings::CurrentDURarorirEruvez01().EnviaSMS(iPfEmpresa, iPfRevenda, iPfContato, sPfProvedor, cbPfMensagem,
                                                       iPvIDSessao);
}

QString TdmFuncoesGeraisServer::EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato,
                                                    int iPfProvidencia, const QString &sPfProvedor,
                                                    TDBXCallback *cbPfMensagem) {
  AtualizaTAplicacaoDLL();
  // Needs the providence number beside the contact, since a contact can have several providences.
  return siblings::CurrentDURarorirEruvez01().EnviaSMSProvidencia(iPfEmpresa, iPfRevenda, iPfContato, iPfProvidencia,
                                                                  sPfProvedor, cbPfMensagem, iPvIDSessao);
}

int TdmFuncoesGeraisServer::BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda) {
  AtualizaTAplicacaoDLL();
  // The frequency is returned exactly as the library gives it; no unit or limit is applied here.
  return siblings::CurrentDURarorirEruvez01().BuscaFrequenciaSMS(iPfEmpresa, iPfRevenda, iPvIDSessao);
}

// --- providences of sent messages ---------------------------------------------------------------

bool TdmFuncoesGeraisServer::GravaProvidencia(bool bPfSMS, int iPfEmpresa, int iPfRevenda, int iPfContato,
                                              int iPfUsuario, int iPfFormaContato, const QString &tPfDtaProvidencia,
                                              const QString &sPfTexto, int iPfCodPais, int iPfDDD, int iPfCelular,
                                              const QString &sPfTipoSMS, TDBXCallback *cbPfMensagem) {
  TAplicacao &apl = ContextoAplicacao();
  TSQLDataSet &ds = sdsSMSAux;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  try {
    // Parsed inside the try and before a number is sought, so a text that is no date ends in the
    // error callback and false, with nothing written.
    const TDateTime data = runtime::StrToDateTime(tPfDtaProvidencia);
    // Only an e-mail can name another user: with iPfUsuario 7 it is recorded under 7, with 0 under
    // the user in use. An SMS goes under the user in use whatever was passed.
    const int usuario = !bPfSMS && iPfUsuario > 0 ? iPfUsuario : apl.Usuario();
    // The number is the greatest plus one, read and written apart: a number another writer of the
    // same contact took in between is refused on the key and the next one is tried.
    udmGeral::InsereNumerado(
        [&] {
          // For a contact without providences max gives null, which reads as 0, so numbering
          // starts at 1; with 3 as the greatest the next is 4. The query sits in a lambda so that
          // another attempt reads the greatest number afresh.
          return PrimeiroValor(ds,
                               QStringLiteral("select max(PROVIDENCIA) from CAC_PROVIDENCIA where EMPRESA = :E and "
                                              "REVENDA = :R and CONTATO = :C"),
                               {{"E", iPfEmpresa}, {"R", iPfRevenda}, {"C", iPfContato}})
                     .toInt() +
                 1;
        },
        [&](int providencia) {
          // The statement is built anew for each number tried. Twelve names match twelve values by
          // position, and errors are let out of the lambda because InsereNumerado has to learn of
          // a refused key to try again.
          QString colunas = QStringLiteral(
              "EMPRESA, REVENDA, CONTATO, PROVIDENCIA, USUARIO, FORMA_CONTATO, TIPO_PROVIDENCIA, "
              "SUB_TIPO_PROVIDENCIA, DTA_PROVIDENCIA, DES_PROVIDENCIA, ATIVO_PASSIVO, USUARIO_ENCAMINHADO");
          QStringList valores{Numero(iPfEmpresa),      Numero(iPfRevenda),
                              Numero(iPfContato),      Numero(providencia),
                              Numero(usuario),         Numero(iPfFormaContato),
                              QStringLiteral("'C'"),   QStringLiteral("'N'"),
                              ZynUtils::DataHoraPSql(apl.BancoDados(), data),
                              runtime::QuotedStr(sPfTexto),
                              bPfSMS ? QStringLiteral("'P'") : QStringLiteral("'A'"),
                              Numero(usuario)};
          // The mobile columns are what brings an SMS providence into the second half of the
          // queue, which wants all three above 0 and STATUS_SMS null. An e-mail does not write
          // them and gets its two own columns instead.
          if (bPfSMS) {
            colunas += QStringLiteral(", PAIS_CELULAR_SMS, DDD_CELULAR_SMS, CELULAR_SMS, TIPO_SMS");
            valores << Numero(iPfCodPais) << Numero(iPfDDD) << Numero(iPfCelular) << runtime::QuotedStr(sPfTipoSMS);
          } else {
            colunas += QStringLiteral(", POSSIBILIDADE_FECHAR, AGENDA_TIPO_PROV");
            valores << QStringLiteral("0") << QStringLiteral("'M'");
          }
          udmGeral::Executa(ds, QStringLiteral("insert into CAC_PROVIDENCIA (") + colunas +
                                    QStringLiteral(") values (") + valores.join(QStringLiteral(", ")) + u')');
        });
    return true;
  } catch (const std::exception &e) {
    // Reached for a bad date as well as for an insert that failed for good; the kind of message
    // decides the wording.
    UEnviaCallback::Erro(cbPfMensagem,
          (bPfSMS ? QStringLiteral("Erro ao gravar o providência de SMS\r\nErro ocorrido: \r\n")
                  : QStringLiteral("Erro ao gravar a providência de E-mail\r\nErro ocorrido: \r\n")) +
              data::ErrorText(e));
    return false;
  }
}

bool TdmFuncoesGeraisServer::GravaProvidenciaEmail(int iPfEmpresa, int iPfRevenda, int iPfContato, int,
                                                   int iPfUsuario, int iPfFormaContato,
                                                   const QString &tPfDtaProvidencia, const QString &sPfTexto,
                                                   TDBXCallback *cbPfMensagem) {
  // The unnamed fourth argument is ignored. The zeros and the empty kind fill the SMS arguments,
  // which GravaProvidencia does not read when its first argument is false.
  return GravaProvidencia(false, iPfEmpresa, iPfRevenda, iPfContato, iPfUsuario, iPfFormaContato, tPfDtaProvidencia,
                          sPfTexto, 0, 0, 0, {}, cbPfMensagem);
}

bool TdmFuncoesGeraisServer::GravaProvidenciaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, int, int iPfCodPais,
                                                 int iPfDDD, int iPfCelular, int iPfFormaContato,
                                                 const QString &tPfDtaProvidencia, const QString &sPfTexto,
                                                 const QString &sPfTipoSMS, TDBXCallback *cbPfMensagem) {
  // The 0 stands for the user, so the providence is recorded under the user in use. The unnamed
  // fourth argument is ignored here as well.
  return GravaProvidencia(true, iPfEmpresa, iPfRevenda, iPfContato, 0, iPfFormaContato, tPfDtaProvidencia, sPfTexto,
                          iPfCodPais, iPfDDD, iPfCelular, sPfTipoSMS, cbPfMensagem);
}

// --- facade -----------------------------------------------------------------------------------

void TdmFuncoesGerais::SetSQLsdsEnviaSMS() {
  // The server's statement is set first; the client's parameters below are then laid out to match
  // its placeholders.
  Servidor().SetSQLsdsEnviaSMS();
  // Emptied before filling, so that calling this again does not pile up a second set of
  // parameters.
  cdsEnviaSMS.Params().Clear();
  // The union names company and branch once in each half, so the list has four entries in the
  // order of the placeholders. The names repeat: a caller has to give a value to both pairs, the
  // first for contacts and the second for providences.
  for (const char *p : {"EMPRESA", "REVENDA", "EMPRESA", "REVENDA"})
    cdsEnviaSMS.Params().Add(QString::fromLatin1(p)).SetDataType(data::FieldType::Integer);
}

