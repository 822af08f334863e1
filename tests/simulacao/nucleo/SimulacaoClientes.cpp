/*
 * Runs a seeded month of typed customers against a test database and compares what the program
 * makes of each one with what was typed. SimulaClientes builds one Clientes object, whose Roda
 * sets up the database and modules, writes the scenario, then goes day by day through the data
 * lake, the LGPD document, the SMS contacts, the NF-e recipient and the SMS queue. The expected
 * values come from c_, and each mismatch goes to r_ under the step named in passo_. Customers must
 * be written before the data lake is asked for them, and contacts committed before the queue is
 * read. A day with a failure ends the run.
 */
#include "tests/simulacao/nucleo/SimulacaoClientes.h"

#include <QDate>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "common/json/Json.h"
#include "common/zynutils/TextoXML.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "core/lgpd/GerLogLgpd.h"
#include "fiscal/model/Rotinas.h"
#include "modules/ModulosServidor.h"
#include "modules/functions/ServicosPostagemModulos.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateTime.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/IdaEVolta.h"
#include "tests/simulacao/nucleo/Banco.h"
#include "tests/simulacao/nucleo/GeradorClientes.h"
#include "tests/support/TestDatabase.h"

namespace simulacao {

namespace {

using ZynUtils::Json;

// A JSON string gives its bare content and any other value its JSON text, so a number 7 reads "7".
// An absent member, read with the default Json(), becomes "null" and so shows up in the failure
// message.
QString Q(const Json &j) { return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString::fromStdString(j.dump()); }

// A phone part read as a number, with leading zeros up to Largura: how the data lake writes an
// area code (2) and a number (8); a longer one is kept whole.
QString Parte(const QString &Digitos, int Largura) {
  // The loop stops at one digit, so "0" stays "0" and then fills to "00" for width 2, while "011"
  // becomes "11".
  QString n = Digitos;
  while (n.size() > 1 && n.front() == u'0') n.remove(0, 1);
  // rightJustified pads but does not cut here: "12345" to width 8 gives "00012345", and a
  // nine-digit "987654321" stays whole.
  return n.rightJustified(Largura, u'0');
}

// The phone the data lake sends for an area code and a number as typed: "+55", the area code and
// every digit of the number; none without an area code or with fewer than eight digits.
QString FoneDataLake(const QString &DDD, const QString &Numero) {
  // Both parts are reduced to digits before they are judged: "011" and "987654321" give "+55",
  // "11" and "987654321", that is "+5511987654321".
  const QString a = SoDigitos(DDD), n = SoDigitos(Numero);
  // The length is taken before Parte drops leading zeros, so "00012345" counts as eight digits and
  // still goes out, as "00012345".
  if (n.size() <= 7 || a.isEmpty()) return {};
  return QStringLiteral("+55") + Parte(a, 2) + Parte(n, 8);
}

// The kind of document the data lake sends: "J" and "F" in any case choose; any other goes by
// the number the person has.
bool JuridicaDataLake(const ClienteDigitado &c) {
  // A null column is treated like an empty one, so both fall through to the rule by document at
  // the end.
  const QString t = c.FisjurNulo ? QString() : c.Fisjur.trimmed().toUpper();
  if (t == u"J") return true;
  if (t == u"F") return false;
  // Without a letter, a company that has no document counts as a natural person, and
  // ClientesDataLake then expects "cpf" for it and not "cnpj".
  return c.Juridica && !c.Documento.isEmpty();
}

// A value that is not an object gives an empty list, so ConfereMembros reports every expected
// member as missing and needs no type check of its own.
QStringList Membros(const Json &o) {
  QStringList r;
  if (o.is_object())
    for (auto it = o.begin(); it != o.end(); ++it) r << QString::fromStdString(it.key());
  return r;
}

// Holds the state of one run: the customers, the expected SMS queue, the invoice counter and the
// failures all build up from day to day, so an object serves for a single call of Roda.
class Clientes {
 public:
  // The seed is kept for the result and also starts sorte_. Scenario, customers, dealership of the
  // day and LGPD key all draw from that one sequence, so an added or moved draw changes the ones
  // after it.
  Clientes(std::uint64_t Semente, const OpcoesClientes &O) : semente_(Semente), o_(O), sorte_(Semente) {}
  Resultado Roda();

 private:
  void Monta();
  void Desmonta();
  // Records and goes on, so one pass can list several mismatches; Roda looks at the number of
  // failures only at the end of the day.
  void Falhou(const QString &Detalhe) { r_.Falhas.push_back({passo_, Detalhe}); }
  // Field by field: what the record holds against what its source column gives.
  void Confere(const QString &Registro, const QString &Campo, const QString &Tem, const QString &Esperado) {
    // The comparison is exact, including case and blanks, so a caller that wants to allow padding
    // must trim before calling.
    if (Tem != Esperado)
      Falhou(QStringLiteral("%1: %2 \"%3\", esperava \"%4\"").arg(Registro, Campo, Tem, Esperado));
  }
  // Both lists are sorted first, so the order of members in the JSON does not matter, but an extra
  // member fails just as a missing one does. Esperados is taken by value because it is sorted
  // here.
  void ConfereMembros(const QString &Registro, const Json &o, QStringList Esperados) {
    QStringList tem = Membros(o);
    tem.sort();
    Esperados.sort();
    if (tem != Esperados)
      Falhou(QStringLiteral("%1: membros [%2], esperava [%3]").arg(Registro, tem.join(u' '), Esperados.join(u' ')));
  }

  void ConfereContatos(const QString &Registro, const Json &r, const ClienteDigitado &c, bool EmailComArroba,
                       QStringList &Membros);
  void ClientesDataLake(const LojaDigitada &l);
  void LojasDataLake(int Empresa);
  void ConfereLoja(const LojaDigitada &l, const Json &j);
  void LogLgpd(const LojaDigitada &l, const QVector<ClienteDigitado> &Novos);
  void ContatoSMS(const LojaDigitada &l, const ClienteDigitado &c);
  void FilaSMS(const LojaDigitada &l);
  void Destinatario(const ClienteDigitado &c);

  std::uint64_t semente_;
  OpcoesClientes o_;
  Sorte sorte_;
  Resultado r_;
  // The source of every expected value: dealerships, street types and all customers typed so far,
  // which is how ClientesDataLake can look up a record by its code.
  CenarioClientes c_;
  // The label stored with each failure; Roda must set it before a step starts, or failures would
  // carry the name of the previous one.
  QString passo_;
  // The last NF-e number used; Destinatario raises it first, so the first invoice of a run is
  // number 1.
  int notas_ = 0;
  // The pending SMS each contact written should put in its dealership's queue, by company,
  // dealership and contact: destination, customer, name and text.
  std::map<std::tuple<int, int, int>, QStringList> filaSMS_;
  // Holds the queue file path given to the LGPD sending; the directory is removed with the object.
  QTemporaryDir pasta_;

  // These are declared in the order they are built, so even without Desmonta they would be
  // destroyed from the modules back to the database.
  std::unique_ptr<testsupport::TestDatabase> db_;
  std::unique_ptr<data::Connection> escrita_;
  std::unique_ptr<TAplicacao> apl_;
  std::unique_ptr<TdmConexao> dm_;
  std::unique_ptr<TdmGeral> geral_;
  std::unique_ptr<TdmFuncoesGerais> funcoes_;
};

// The connection comes first because ModulosServidor::Cria takes it, and the two client modules
// are made only once the server side exists.
void Clientes::Monta() {
  AbreBanco(db_, escrita_, apl_, dm_);
  apl_->SetMarca(QStringLiteral("VW"));
  ModulosServidor::Cria(dm_->SQLConnection);
  geral_ = std::make_unique<TdmGeral>();
  funcoes_ = std::make_unique<TdmFuncoesGerais>();
}

// Undoes Monta in reverse: the client modules go before ModulosServidor::Libera, and the database
// and its connections go last.
void Clientes::Desmonta() {
  funcoes_.reset();
  geral_.reset();
  ModulosServidor::Libera();
  FechaBanco(db_, escrita_, apl_, dm_);
}

// The phones and e-mails of a data-lake record (a store's are its customer row's): both phones by
// the customer's rule, the e-mails trimmed and, for a customer, only those with "@". Each member
// present only when it has one.
void Clientes::ConfereContatos(const QString &Registro, const Json &r, const ClienteDigitado &c, bool EmailComArroba,
                               QStringList &Membros) {
  // The order matters, as the lists are compared joined by a blank: landline before mobile, work
  // e-mail before home e-mail. With a seven-digit landline and a full mobile, one phone is
  // expected.
  QStringList fones, emails;
  for (const QString &f : {FoneDataLake(c.DDDTelefone, c.Telefone), FoneDataLake(c.DDDCelular, c.Celular)})
    if (!f.isEmpty()) fones << f;
  // A store passes EmailComArroba as false, so an address without "@" is still expected there,
  // while for a customer it must be left out.
  for (const QString &e : {c.EmailTrabalho, c.EmailCasa})
    if (!e.trimmed().isEmpty() && (!EmailComArroba || e.contains(u'@'))) emails << e.trimmed();
  // Adds "phones" or "emails" to Membros only when something is expected, so callers must run this
  // before ConfereMembros. A member missing from the record reads as an empty list here; an empty
  // list that is present is caught by ConfereMembros.
  for (const auto &[membro, esperado] : {std::pair{"phones", fones}, std::pair{"emails", emails}}) {
    if (!esperado.isEmpty()) Membros << QString::fromLatin1(membro);
    QStringList lidos;
    for (const Json &v : r.value(membro, Json::array())) lidos << Q(v);
    Confere(Registro, QString::fromLatin1(membro), lidos.join(u' '), esperado.join(u' '));
  }
}

// The customers not yet sent, in one bulk record: each one of them, field by field.
void Clientes::ClientesDataLake(const LojaDigitada &l) {
  QString texto;
  funcoes_->Servidor().MontaCustomersDataLake(l.Empresa, l.Revenda, 0, texto);
  Json j;
  if (!ZynUtils::ParseJSON(texto, j) || !j.is_array()) {
    Falhou(QStringLiteral("data lake: clientes não são uma lista: %1").arg(texto.left(300)));
    return;
  }
  // Codes already met in this answer; it finds repeats, and its size is the number of different
  // customers counted as checked.
  std::set<int> vistos;
  for (const Json &r : j) {
    // A record without a numeric "databaseId" turns into code 0 and is then looked up like any
    // other.
    const int codigo = Q(r.value("databaseId", Json())).toInt();
    const ClienteDigitado *c = c_.Cliente(codigo);
    const QString nome = QStringLiteral("data lake cliente %1").arg(codigo);
    if (!c) {
      Falhou(QStringLiteral("%1: cliente que o mês não digitou").arg(nome));
      continue;
    }
    // A repeated customer is reported and still compared, since the second record may differ from
    // the first.
    if (!vistos.insert(codigo).second) Falhou(QStringLiteral("%1: enviado duas vezes").arg(nome));
    const bool juridica = JuridicaDataLake(*c);
    const QString documento = juridica ? QStringLiteral("cnpj") : QStringLiteral("cpf");
    // The month types no birth or foundation date, so no record has "birthDate".
    QStringList membros = {QStringLiteral("addresses"), QStringLiteral("channel"),
                           documento, QStringLiteral("databaseId"), QStringLiteral("division"),
                           QStringLiteral("domain"), QStringLiteral("name"), QStringLiteral("storeBrand"),
                           QStringLiteral("storeCnpj")};
    // The number the person has, to its width; only a customer without one sends zeros.
    const QString numero = c->Documento.isEmpty() ? QString(juridica ? 14 : 11, u'0') : c->Documento;
    // With no document, "J" expects 14 zeros under "cnpj", and "F" or no letter expects 11 under
    // "cpf". A typed document is expected exactly as it stands.
    Confere(nome, documento, Q(r.value(documento.toStdString(), Json())), numero);
    Confere(nome, QStringLiteral("name"), Q(r.value("name", Json())), c->Nome);
    // Must come before ConfereMembros, because it adds "phones" and "emails" to the expected
    // members when this customer has them.
    ConfereContatos(nome, r, *c, true, membros);
    ConfereMembros(nome, r, membros);
    const Json end = r.value("addresses", Json::array()).empty() ? Json() : r["addresses"][0];
    // An unknown street type gives null, and the expected street then begins with a blank: type
    // "Avenida" and street "Brasil" give "Avenida Brasil", no type gives " Brasil".
    const TipoVia *via = c_.Via(c->TipoVia);
    Confere(nome, QStringLiteral("street"), Q(end.value("street", Json())),
            (via ? via->Descricao.left(30).trimmed() : QString()) + u' ' + c->Logradouro.left(70).trimmed());
    Confere(nome, QStringLiteral("number"), Q(end.value("number", Json())), c->Numero);
    Confere(nome, QStringLiteral("complement"), Q(end.value("complement", Json())), c->Complemento);
    Confere(nome, QStringLiteral("district"), Q(end.value("district", Json())), c->Bairro);
    Confere(nome, QStringLiteral("city"), Q(end.value("city", Json())), c->Municipio);
    Confere(nome, QStringLiteral("state"), Q(end.value("state", Json())), c->UF);
    // Nine positions, as the layout names them: the postal code's digits with zeros on the left.
    Confere(nome, QStringLiteral("zipcode"), Q(end.value("zipcode", Json())), SoDigitos(c->Cep).rightJustified(9, u'0'));
  }
  r_.Operacoes[QStringLiteral("registros de cliente conferidos")] += int(vistos.size());
  // Every customer typed so far went out once, in this send or an earlier one.
  const auto naoEnviados = Linhas(*escrita_, QStringLiteral("select CLIENTE from FAT_CLIENTE where "
                                                            "coalesce(ENVIADO_DATALAKE, 'N') <> 'S'"));
  // The query is not limited to the dealership of the day, so one send must have marked the new
  // customers of the whole table. A null mark counts as not sent. It reads through escrita_, so
  // the mark has to be visible outside the program's own connection.
  for (const auto &l : naoEnviados) Falhou(QStringLiteral("data lake: cliente %1 não enviado").arg(l[0].toInt()));
}

// Compares one store record with its dealership, taking the contacts from the customer row the
// dealership points to. That customer and the street type must exist in the scenario, as both
// pointers are used directly.
void Clientes::ConfereLoja(const LojaDigitada &l, const Json &r) {
  const QString nome = QStringLiteral("data lake loja %1/%2").arg(l.Empresa).arg(l.Revenda);
  const ClienteDigitado *c = c_.Cliente(l.Cliente);
  // For "brand", "channel", "division", "domain" and the two registrations only presence is
  // checked; their values are not compared.
  QStringList membros = {QStringLiteral("addresses"), QStringLiteral("brand"), QStringLiteral("channel"),
                         QStringLiteral("cnpj"), QStringLiteral("division"), QStringLiteral("domain"),
                         QStringLiteral("municipalRegistration"), QStringLiteral("name"),
                         QStringLiteral("stateRegistration"), QStringLiteral("tradingName")};
  Confere(nome, QStringLiteral("cnpj"), Q(r.value("cnpj", Json())), l.Cnpj);
  Confere(nome, QStringLiteral("name"), Q(r.value("name", Json())), l.RazaoSocial);
  Confere(nome, QStringLiteral("tradingName"), Q(r.value("tradingName", Json())), l.NomeFantasia);
  ConfereContatos(nome, r, *c, false, membros);
  ConfereMembros(nome, r, membros);
  const Json end = r.value("addresses", Json::array()).empty() ? Json() : r["addresses"][0];
  const TipoVia *via = c_.Via(l.TipoVia);
  // Only the type's description is cut and trimmed here; the dealership's street is expected
  // whole, unlike a customer's, which is cut at 70 characters.
  Confere(nome, QStringLiteral("street"), Q(end.value("street", Json())), via->Descricao.left(30).trimmed() + u' ' + l.Endereco);
  Confere(nome, QStringLiteral("number"), Q(end.value("number", Json())), l.Numero);
  Confere(nome, QStringLiteral("complement"), Q(end.value("complement", Json())), l.Complemento);
  Confere(nome, QStringLiteral("district"), Q(end.value("district", Json())), l.Bairro);
  Confere(nome, QStringLiteral("city"), Q(end.value("city", Json())), l.Cidade);
  Confere(nome, QStringLiteral("state"), Q(end.value("state", Json())), l.UF);
  // A store's postal code has eight positions, where a customer's has nine: "1310100" becomes
  // "01310100".
  Confere(nome, QStringLiteral("zipcode"), Q(end.value("zipcode", Json())), l.Cep.rightJustified(8, u'0'));
}

// Asks for all stores of one company, checks their number, then pairs each record with its
// dealership by CNPJ and hands it to ConfereLoja.
void Clientes::LojasDataLake(int Empresa) {
  QString texto;
  funcoes_->Servidor().MontaStoresDataLake(Empresa, 0, texto);
  Json j;
  if (!ZynUtils::ParseJSON(texto, j) || !j.is_array()) {
    Falhou(QStringLiteral("data lake: lojas não são uma lista: %1").arg(texto.left(300)));
    return;
  }
  // Only dealerships of the requested company count, so a record of another company's store shows
  // both in the total and in the lookup below.
  int esperadas = 0;
  for (const LojaDigitada &l : c_.Lojas)
    if (l.Empresa == Empresa) ++esperadas;
  if (int(j.size()) != esperadas) Falhou(QStringLiteral("data lake: %1 lojas da empresa %2, esperava %3").arg(j.size()).arg(Empresa).arg(esperadas));
  for (const Json &r : j) {
    const QString cnpj = Q(r.value("cnpj", Json()));
    const LojaDigitada *l = nullptr;
    // The company is tested along with the CNPJ, so a store that belongs to another company is
    // reported as unknown and not compared.
    for (const LojaDigitada &x : c_.Lojas)
      if (x.Cnpj == cnpj && x.Empresa == Empresa) l = &x;
    if (!l) {
      Falhou(QStringLiteral("data lake: loja de CNPJ %1 que o mês não tem").arg(cnpj));
      continue;
    }
    ConfereLoja(*l, r);
    ++r_.Operacoes[QStringLiteral("registros de loja conferidos")];
  }
}

// The day's new customers handed to a bank for a credit analysis: one LGPD entry each, with
// what was sent as the registration has it, posted as one document.
void Clientes::LogLgpd(const LojaDigitada &l, const QVector<ClienteDigitado> &Novos) {
  using uGerLogLgpdClasses::TColecaoLogLgpd;
  TColecaoLogLgpd colecao;
  // The same key opens the group, receives every entry and is sent at the end, which ties the
  // three calls together.
  const int chave = sorte_.Entre(1, 1000);
  colecao.CriaLogLgpd(chave);
  // The apostrophe, double quotes and accents have to survive the trip through JSON, since the
  // same text is compared after parsing.
  const QString instituicao = QStringLiteral("Banco d'Oeste \"Crédito\" S.A."), cnpj = QStringLiteral("00360305000104");
  // The phone is the mobile's area code and number joined as typed, with no cleaning: "11" and
  // "98765-4321" go in as "1198765-4321" and are expected back that way.
  for (const ClienteDigitado &c : Novos)
    colecao.AdicionaLogLgpd(chave, l.Empresa, l.Revenda, 7, c.Codigo, QStringLiteral("Análise de crédito"),
                            QStringLiteral("Dados cadastrais"), instituicao, cnpj,
                            TColecaoLogLgpd::MontaDadosEnviadosLgpd(c.Nome, c.Logradouro, c.Municipio, c.Bairro, c.UF,
                                                                     c.Cep, c.DDDCelular + c.Celular));
  QString documento;
  QStringList perdas;
  // The first callback stands in for the posting and just keeps the document, and the host lies in
  // the reserved .invalid domain, so nothing leaves the machine. Lines given to the second
  // callback end up in the failure message.
  const bool enviou = colecao.EnviaLogLgpd(
      chave, QStringLiteral("http://api.invalid"),
      [&documento](const QString &, const QString &d) { documento = d; },
      pasta_.filePath(QStringLiteral("fila-lgpd.txt")), [&perdas](const QString &linha) { perdas << linha; });
  if (!enviou) Falhou(QStringLiteral("LGPD: documento não enviado: %1").arg(perdas.join(u' ')));
  Json j;
  if (!ZynUtils::ParseJSON(documento, j) || !j.contains("Filtro") || !j["Filtro"].is_array()) {
    Falhou(QStringLiteral("LGPD: documento ilegível: %1").arg(documento.left(300)));
    return;
  }
  const Json &filtro = j["Filtro"];
  if (int(filtro.size()) != Novos.size())
    Falhou(QStringLiteral("LGPD: %1 registros para %2 clientes").arg(filtro.size()).arg(Novos.size()));
  // Entries are paired with customers by position, so they must come out in the order they were
  // added. The smaller of the two sizes bounds the loop, so a missing entry is reported above
  // without reading past the end.
  for (int i = 0; i < std::min<int>(int(filtro.size()), int(Novos.size())); ++i) {
    const ClienteDigitado &c = Novos[i];
    const QString nome = QStringLiteral("LGPD cliente %1").arg(c.Codigo);
    const Json &capa = filtro[std::size_t(i)].value("Capa", Json()), &item = filtro[std::size_t(i)].value("Item", Json());
    Confere(nome, QStringLiteral("Cliente"), Q(capa.value("Cliente", Json())), QString::number(c.Codigo));
    Confere(nome, QStringLiteral("Empresa"), Q(capa.value("Empresa", Json())), QString::number(l.Empresa));
    Confere(nome, QStringLiteral("Revenda"), Q(capa.value("Revenda", Json())), QString::number(l.Revenda));
    Confere(nome, QStringLiteral("Processo"), Q(capa.value("Processo", Json())), QStringLiteral("Análise de crédito"));
    Confere(nome, QStringLiteral("Instituicao"), Q(item.value("Instituicao", Json())), instituicao);
    Confere(nome, QStringLiteral("Cnpj"), Q(item.value("Cnpj", Json())), cnpj);
    const Json dados = item.value("DadosEnviados", Json::array());
    if (dados.size() != 1) {
      Falhou(QStringLiteral("%1: %2 dados enviados, esperava 1").arg(nome).arg(dados.size()));
      continue;
    }
    const Json &d = dados[0];
    Confere(nome, QStringLiteral("Nome"), Q(d.value("Nome", Json())), c.Nome);
    Confere(nome, QStringLiteral("Endereco"), Q(d.value("Endereco", Json())), c.Logradouro);
    Confere(nome, QStringLiteral("Cidade"), Q(d.value("Cidade", Json())), c.Municipio);
    Confere(nome, QStringLiteral("Bairro"), Q(d.value("Bairro", Json())), c.Bairro);
    Confere(nome, QStringLiteral("UF"), Q(d.value("UF", Json())), c.UF);
    Confere(nome, QStringLiteral("Cep"), Q(d.value("Cep", Json())), c.Cep);
    Confere(nome, QStringLiteral("Telefone"), Q(d.value("Telefone", Json())), c.DDDCelular + c.Celular);
    ++r_.Operacoes[QStringLiteral("registros LGPD conferidos")];
  }
}

// A requisitioned part arrives: the posting's SMS road, as the stock posting calls it.
void Clientes::ContatoSMS(const LojaDigitada &l, const ClienteDigitado &c) {
  // The application's current dealership is set to the same one that is passed to the service, so
  // both agree while the contact is written.
  apl_->SetEmpresa(l.Empresa);
  apl_->SetRevenda(l.Revenda);
  // The apostrophe and double quotes test that the part's name reaches the message text unchanged.
  const QString peca = QStringLiteral("Filtro d'óleo \"original\"");
  const auto antes = Linhas(*escrita_, QStringLiteral("select max(CONTATO) from CAC_CONTATO where EMPRESA = :E and REVENDA = :R"),
                            {{QStringLiteral("E"), l.Empresa}, {QStringLiteral("R"), l.Revenda}});
  // An aggregate over no rows still returns one row holding null, which reads as 0, so a
  // dealership's first contact is also found as greater than ultimo.
  const int ultimo = antes.empty() ? 0 : antes[0][0].toInt();
  TServicosPostagemModulos servicos;
  // The service writes inside a transaction opened here. The commit has to come before the checks,
  // which read through the other connection, escrita_.
  dm_->SQLConnection.StartTransaction();
  bool gravou = false;
  try {
    gravou = servicos.ContatoSMS(l.Empresa, l.Revenda, c.Codigo, QStringLiteral("P"), peca);
    dm_->SQLConnection.Commit();
  } catch (const std::exception &e) {
    dm_->SQLConnection.Rollback();
    Falhou(QStringLiteral("SMS do cliente %1 levantou: %2").arg(c.Codigo).arg(QString::fromUtf8(e.what())));
    return;
  }
  const QString ddd = SoDigitos(c.DDDCelular), celular = SoDigitos(c.Celular);
  // A contact is due only when the customer accepts SMS and both numbers are above zero. An area
  // code "00" reads as 0 and expects none, while "011" reads as 11 and is good.
  const bool esperado = c.AceitaSMS && ddd.toInt() > 0 && celular.toLongLong() > 0;
  const QString nome = QStringLiteral("SMS cliente %1").arg(c.Codigo);
  if (gravou != esperado) {
    Falhou(QStringLiteral("%1: contato %2, esperava %3 (aceita %4, celular \"%5\" \"%6\")")
               .arg(nome, gravou ? QStringLiteral("gravado") : QStringLiteral("não gravado"),
                    esperado ? QStringLiteral("gravado") : QStringLiteral("nenhum"), c.AceitaSMS ? QStringLiteral("S") : QStringLiteral("N"),
                    c.DDDCelular, c.Celular));
    return;
  }
  // Nothing was written and nothing was expected, so the customer gets no entry in filaSMS_ and
  // FilaSMS will not look for one.
  if (!gravou) return;
  const auto l2 = Linhas(*escrita_,
                         QStringLiteral("select CLIENTE, PAIS_CELULAR_SMS, DDD_CELULAR_SMS, CELULAR_SMS, DES_CONTATO, TIPO_SMS, "
                                        "ORIGEM from CAC_CONTATO where EMPRESA = :E and REVENDA = :R and CONTATO > :U"),
                         {{QStringLiteral("E"), l.Empresa}, {QStringLiteral("R"), l.Revenda}, {QStringLiteral("U"), ultimo}});
  // Exactly one row may be newer than the highest number seen before the call: if that was 12,
  // only one contact above 12 is allowed.
  if (l2.size() != 1) {
    Falhou(QStringLiteral("%1: %2 contatos gravados, esperava 1").arg(nome).arg(l2.size()));
    return;
  }
  const auto &x = l2[0];
  Confere(nome, QStringLiteral("CLIENTE"), x[0].toString(), QString::number(c.Codigo));
  // A customer without a country code gets 55, the value Roda writes to PAIS_CELULAR_PADRAO; the
  // two must change together.
  Confere(nome, QStringLiteral("PAIS_CELULAR_SMS"), x[1].toString(), QString::number(c.PaisCelular ? c.PaisCelular : 55));
  Confere(nome, QStringLiteral("DDD_CELULAR_SMS"), x[2].toString(), QString::number(ddd.toInt()));
  Confere(nome, QStringLiteral("CELULAR_SMS"), x[3].toString(), QString::number(celular.toLongLong()));
  // This is the letter text Roda inserts in CAC_TEXTO_CARTA with both tags filled in, so a change
  // there must be repeated here and in the queue entry below.
  Confere(nome, QStringLiteral("DES_CONTATO"), x[4].toString(),
          QStringLiteral("Olá %1, a peça %2 chegou.").arg(c.Nome.trimmed(), peca));
  Confere(nome, QStringLiteral("TIPO_SMS"), x[5].toString().trimmed(), QStringLiteral("P"));
  const auto numero = Linhas(*escrita_, QStringLiteral("select max(CONTATO) from CAC_CONTATO where EMPRESA = :E and REVENDA = :R"),
                             {{QStringLiteral("E"), l.Empresa}, {QStringLiteral("R"), l.Revenda}});
  // Recorded only after the single new row was confirmed, so the highest number is that row's. The
  // destination joins plain numbers: 55, 11 and 987654321 give "5511987654321".
  filaSMS_[{l.Empresa, l.Revenda, numero[0][0].toInt()}] = {
      QString::number(c.PaisCelular ? c.PaisCelular : 55) + QString::number(ddd.toInt()) + QString::number(celular.toLongLong()),
      QString::number(c.Codigo), c.Nome, QStringLiteral("Olá %1, a peça %2 chegou.").arg(c.Nome.trimmed(), peca)};
  ++r_.Operacoes[QStringLiteral("contatos SMS conferidos")];
}

// The queue the sending reads: every contact written is there once, to the customer's whole
// number, with its text and name; nothing else is.
void Clientes::FilaSMS(const LojaDigitada &l) {
  // The query text is set before the parameters are filled, and the set is closed and opened again
  // so that it reads the rows of this dealership afresh.
  funcoes_->SetSQLsdsEnviaSMS();
  data::ClientDataSet &fila = funcoes_->cdsEnviaSMS;
  fila.Close();
  fila.Params().ParamByName(QStringLiteral("EMPRESA")).SetValue(l.Empresa);
  fila.Params().ParamByName(QStringLiteral("REVENDA")).SetValue(l.Revenda);
  fila.Open();
  // Closes the query on every way out, including an exception, because the same data set serves
  // the next dealership.
  const auto fecha = qScopeGuard([&fila] { fila.Close(); });
  // Counts contacts of all days so far, not just today's: no step here sends the messages, so
  // earlier ones are expected to be still pending.
  int esperados = 0;
  for (const auto &[chave, valores] : filaSMS_)
    if (std::get<0>(chave) == l.Empresa && std::get<1>(chave) == l.Revenda) ++esperados;
  if (fila.RecordCount() != esperados)
    Falhou(QStringLiteral("fila SMS da revenda %1/%2: %3 linhas, esperava %4").arg(l.Empresa).arg(l.Revenda).arg(fila.RecordCount()).arg(esperados));
  for (fila.First(); !fila.Eof(); fila.Next()) {
    const int contato = fila.FieldByName(QStringLiteral("CONTATO")).AsInteger();
    const QString nome = QStringLiteral("fila SMS contato %1/%2/%3").arg(l.Empresa).arg(l.Revenda).arg(contato);
    // Together with the row count, this lookup finds contacts that the run did not write.
    const auto it = filaSMS_.find({l.Empresa, l.Revenda, contato});
    if (it == filaSMS_.end()) {
      Falhou(QStringLiteral("%1: contato que o mês não gravou").arg(nome));
      continue;
    }
    Confere(nome, QStringLiteral("DESTINO_SMS"), fila.FieldByName(QStringLiteral("DESTINO_SMS")).AsString().trimmed(), it->second[0]);
    Confere(nome, QStringLiteral("CLIENTE"), fila.FieldByName(QStringLiteral("CLIENTE")).AsString(), it->second[1]);
    Confere(nome, QStringLiteral("NOME"), fila.FieldByName(QStringLiteral("NOME")).AsString(), it->second[2]);
    Confere(nome, QStringLiteral("SMS"), fila.FieldByName(QStringLiteral("SMS")).AsString(), it->second[3]);
    ++r_.Operacoes[QStringLiteral("linhas da fila SMS conferidas")];
  }
}

// The customer as the recipient of an NF-e of layout 4.00: what the billing hands the writer
// (the name and street within the layout's 60 characters), written, signed, validated against
// the schema and read back by the reader.
void Clientes::Destinatario(const ClienteDigitado &c) {
  using namespace uNotaFiscalEletronicaObj;
  const QString nome = QStringLiteral("NF-e destinatário cliente %1").arg(c.Codigo);
  // Starts from a complete sample invoice and replaces mainly the recipient, so a schema failure
  // most likely comes from the customer's data.
  auto n = escrita400::NotaBase();
  n->Identificacao.nNF = ++notas_;
  TDestinatario &d = n->Destinatario;
  d.TipoPessoa = c.Juridica ? tpPessoaJuridica : tpPessoaFisica;
  d.SetIE(QString());
  // In the NF-e layout 9 marks a recipient who is not a taxpayer of ICMS, which goes with the
  // empty state registration set above.
  d.indIEDest = QStringLiteral("9");
  n->Identificacao.indFinal = QStringLiteral("1");
  // A foreign customer goes out with neither CNPJ nor CPF and with an empty foreign
  // identification, and the same emptiness is expected when read back.
  if (c.Estrangeiro) {
    d.SetCNPJCPF(QString());
    d.idEstrangeiro = QString();
  } else {
    d.SetCNPJCPF(c.Documento);
  }
  // A name of 75 characters goes out as its first 60; the comparison after reading makes the same
  // cut before cleaning the text.
  d.SetxNome(c.Nome.left(60));
  TEndereco &e = d.enderDest;
  e.SetxLgr(c.Logradouro.left(60));
  e.Setnro(c.Numero);
  e.SetxCpl(c.Complemento.left(60));
  e.SetxBairro(c.Bairro);
  e.SetxMun(c.Municipio);
  e.SetUF(c.UF);
  // Every domestic customer gets one fixed municipality code, whatever city was typed, and 9999999
  // is the layout's code for a place abroad. Only the city's name and state are compared later.
  e.cMun = c.Estrangeiro ? 9999999 : 3550308;
  // As an integer the postal code loses its leading zero, "01310100" becoming 1310100, so the
  // check after reading compares integers too.
  e.CEP = SoDigitos(c.Cep).toInt();
  e.cPais = c.Estrangeiro ? 8451 : 1058;
  e.SetxPais(c.Estrangeiro ? QStringLiteral("Uruguai") : QStringLiteral("Brasil"));
  // The mobile's area code alone decides which phone is used, for both the code and the number. A
  // mobile with an area code but no number therefore gives no phone, even if the landline is
  // complete.
  const QString dddFone = SoDigitos(c.DDDCelular).isEmpty() ? SoDigitos(c.DDDTelefone) : SoDigitos(c.DDDCelular);
  const QString numeroFone = SoDigitos(c.DDDCelular).isEmpty() ? SoDigitos(c.Telefone) : SoDigitos(c.Celular);
  const QString fone = dddFone.isEmpty() || numeroFone.isEmpty() ? QString() : Parte(dddFone, 2) + numeroFone;
  e.fone = fone;
  QString email;
  // The first address with "@" wins, work before home; one without it is passed over and may leave
  // the e-mail empty.
  for (const QString &m : {c.EmailTrabalho, c.EmailCasa})
    if (email.isEmpty() && m.contains(u'@')) email = m.trimmed();
  d.SetEmail(email);

  const escrita400::Escrito w = escrita400::Escreve(*n);
  if (!w.ok || w.xml.isEmpty()) {
    Falhou(QStringLiteral("%1: o escritor recusou: %2").arg(nome, w.erro));
    return;
  }
  QString assinado;
  // An empty answer means the signed XML fits the schema. A failure here does not stop the method,
  // so the reader is still tried, on the unsigned XML if no signed text came back.
  const QString invalido = escrita400::AssinaEValida(w.xml, &assinado);
  if (!invalido.isEmpty()) Falhou(QStringLiteral("%1: fora do esquema: %2").arg(nome, invalido));
  TNotaFiscalEletronica lida;
  QString erro;
  if (!idaevolta::LeNFe(assinado.isEmpty() ? w.xml : assinado, lida, erro)) {
    Falhou(QStringLiteral("%1: o leitor recusou: %2").arg(nome, erro));
    return;
  }
  const TDestinatario &r = lida.Destinatario;
  const auto limpo = [](const QString &t) { return TextoLimpo(t); };
  if (c.Estrangeiro)
    Confere(nome, QStringLiteral("idEstrangeiro"), r.idEstrangeiro, QString());
  else
    Confere(nome, c.Juridica ? QStringLiteral("CNPJ") : QStringLiteral("CPF"), r.CNPJCPF(), c.Documento);
  // The name is expected through TrataTextoXML, while the street, number and other free texts go
  // through TextoLimpo, so the two cleanings must not be swapped.
  Confere(nome, QStringLiteral("xNome"), r.xNome(), ZynUtils::TrataTextoXML(c.Nome.left(60), QStringLiteral("&"), true));
  Confere(nome, QStringLiteral("xLgr"), r.enderDest.xLgr(), limpo(c.Logradouro.left(60)));
  Confere(nome, QStringLiteral("nro"), r.enderDest.nro(), limpo(c.Numero));
  Confere(nome, QStringLiteral("xCpl"), r.enderDest.xCpl(), limpo(c.Complemento.left(60)));
  Confere(nome, QStringLiteral("xBairro"), r.enderDest.xBairro(), limpo(c.Bairro));
  Confere(nome, QStringLiteral("xMun"), r.enderDest.xMun(), limpo(c.Municipio));
  Confere(nome, QStringLiteral("UF"), r.enderDest.UF(), c.UF);
  Confere(nome, QStringLiteral("CEP"), QString::number(r.enderDest.CEP), QString::number(SoDigitos(c.Cep).toInt()));
  Confere(nome, QStringLiteral("fone"), r.enderDest.fone, fone);
  Confere(nome, QStringLiteral("email"), r.Email(), limpo(email));
  // Measured on what the reader gives back, so text that grew after the cut at 60 would show here.
  if (r.xNome().size() > 60 || r.enderDest.xLgr().size() > 60)
    Falhou(QStringLiteral("%1: nome ou rua além de 60 caracteres").arg(nome));
  ++r_.Operacoes[QStringLiteral("destinatários NF-e conferidos")];
}

// Prepares the month, then repeats the daily round until the days run out or one of them fails. A
// failure while the scenario is being written returns at once, with no day counted.
Resultado Clientes::Roda() {
  r_.Semente = semente_;
  Monta();
  // Set right after Monta, so each return below, early or not, takes the modules and the database
  // down.
  const auto fim = qScopeGuard([this] { Desmonta(); });
  passo_ = QStringLiteral("clientes: cenário");
  c_ = GeraCenarioClientes(sorte_);
  // The returned list is not needed: these customers are already in c_, where day 0 takes them
  // from, and EscreveCenarioClientes writes them with the scenario.
  GeraClientes(sorte_, c_, o_.ClientesPorDia);
  r_.Operacoes[c_.FonesTexto ? QStringLiteral("meses de telefones em texto") : QStringLiteral("meses de telefones inteiros")] = 1;
  try {
    EscreveCenarioClientes(c_, *escrita_);
    escrita_->StartTransaction();
    // Switches SMS on for each dealership and points the requisitioned-part message at letter 1,
    // the one inserted below; without these rows ContatoSMS would have no set-up of its own to
    // work from.
    for (const LojaDigitada &l : c_.Lojas) {
      auto st = escrita_->Prepare(QStringLiteral(
          "insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS, SMS_PECA_REQ, SMS_PECA_REQ_CARTA, "
          "TIPO_CONTATO_SMS, SUB_TIPO_CONTATO_SMS, ORIGEM_TRAFEGO_SMS, FORMA_CONTATO_SMS, SMS_AGENDA_TEMPO, "
          "PAIS_CELULAR_PADRAO) values (:E, :R, 'S', 'S', 1, 1, 1, 1, 1, 0, 55)"));
      st->SetParam(QStringLiteral("E"), l.Empresa);
      st->SetParam(QStringLiteral("R"), l.Revenda);
      st->Execute();
    }
    // The letters are written for companies 1 and 2 only, so a scenario with another company would
    // need its own here and in the store check below.
    for (int e : {1, 2}) {
      auto st = escrita_->Prepare(QStringLiteral("insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (:E, 1, "
                                                 "'Olá <NOME CLIENTE>, a peça <DES ITEM ESTOQUE> chegou.')"));
      st->SetParam(QStringLiteral("E"), e);
      st->Execute();
    }
    escrita_->Commit();
  } catch (const std::exception &e) {
    // The exception may come from before the transaction was opened or after it, hence the test
    // before rolling back.
    if (escrita_->InTransaction()) escrita_->Rollback();
    Falhou(QStringLiteral("cenário levantou: %1").arg(QString::fromUtf8(e.what())));
    return r_;
  }
  for (int d = 0; d < o_.Dias; ++d) {
    // The month runs from 2 March 2026, so d = 0 is the 2nd and d = 29 the 31st; Dias must not go
    // beyond 30.
    const int dia = 2 + d;
    apl_->SetDataProcessamento(runtime::EncodeDate(2026, 3, dia));
    const LojaDigitada &l = sorte_.Um(c_.Lojas);
    passo_ = QStringLiteral("clientes dia %1 na revenda %2/%3").arg(dia).arg(l.Empresa).arg(l.Revenda);
    // Compared at the end of the day to tell whether this day added a failure.
    const int falhasAntes = int(r_.Falhas.size());
    try {
      const QVector<ClienteDigitado> novos = d == 0 ? c_.Clientes : GeraClientes(sorte_, c_, o_.ClientesPorDia);
      // The first day's customers are already in the database; later ones must be written before
      // ClientesDataLake, which expects every customer in the table to have been sent.
      if (d > 0) EscreveClientes(c_, novos, *escrita_);
      ClientesDataLake(l);
      if (d == 0)
        for (int e : {1, 2}) LojasDataLake(e);
      LogLgpd(l, novos);
      for (const ClienteDigitado &c : novos) {
        ContatoSMS(l, c);
        Destinatario(c);
      }
      // Every dealership's queue is read, not just today's, so a contact that landed in the wrong
      // one is found as well.
      for (const LojaDigitada &x : c_.Lojas) FilaSMS(x);
    } catch (const std::exception &e) {
      // An exception can leave either connection inside a transaction, so both are checked before
      // the failure is recorded.
      if (escrita_->InTransaction()) escrita_->Rollback();
      if (dm_->SQLConnection.InTransaction()) dm_->SQLConnection.Rollback();
      Falhou(QStringLiteral("levantou: %1").arg(QString::fromUtf8(e.what())));
    }
    ++r_.Passos;
    // Stops after the first day with a failure, since later days build on the same data and would
    // repeat it. The failing day is already counted in Passos.
    if (int(r_.Falhas.size()) != falhasAntes) return r_;
  }
  return r_;
}

}  // namespace

// Each call has its own object and database, so runs share no state, and the seed starts the only
// sequence of draws used here.
Resultado SimulaClientes(std::uint64_t Semente, const OpcoesClientes &O) {
  Clientes c(Semente, O);
  return c.Roda();
}

}  // namespace simulacao
