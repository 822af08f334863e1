/*
 * Draws customers and dealerships with deliberately awkward typed values from a Sorte, then
 * inserts them as database rows. GeraCenarioClientes settles the phone layout and the street types
 * first, because GeraClientes reads both while it draws each customer. More customers can be drawn
 * later into the same scenario, and EscreveClientes then takes just that new batch.
 * EscreveCenarioClientes comes before such batches, since it sets the column types and writes the
 * street types they refer to. Values depend on the sequence of draws, so adding, dropping or
 * moving a draw changes what the same seed gives afterwards.
 */
#include "tests/simulacao/nucleo/GeradorClientes.h"

#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

#include "platform/data/Connection.h"
#include "tests/simulacao/nucleo/Banco.h"

namespace simulacao {

namespace {

// Tests isNull rather than isEmpty: an unset text is bound as a database null, while a blank such
// as " " goes in as typed.
QVariant Texto(const QString &t) { return t.isNull() ? QVariant() : QVariant(t); }

// Names as they are typed: apostrophes, quotes, accents, an ampersand, a double blank, and some
// longer than the 60 characters an NF-e takes.
const QVector<QString> kNomesPessoas = {
    QStringLiteral("João d'Ávila"),
    QStringLiteral("Maria \"Mary\" Conceição"),
    QStringLiteral("Ângela  Müller"),
    QStringLiteral("Zé D'Angelo"),
    QStringLiteral("Luíza Araújo de Assunção Gonçalves Magalhães Pinheiro de Albuquerque Neta"),
    QStringLiteral("Antônio Carlos"),
    QStringLiteral("Iñaki Etxeberría"),
    QStringLiteral("Ana"),
};
// Serves both company customers and dealerships. The first word becomes the user part of an e-mail
// and the first two words a store's trade name, so a new entry should start with words that suit
// both uses.
const QVector<QString> kNomesEmpresas = {
    QStringLiteral("Auto Peças Três Irmãos Ltda"),
    QStringLiteral("O'Brien & Filhos Distribuidora"),
    QStringLiteral("Transportadora São Cristóvão do Vale do Rio Pardo Comércio e Serviços Eireli"),
    QStringLiteral("Açaí \"Norte\" Logística"),
    QStringLiteral("Mecânica Pinhão"),
};
// Streets of up to 100 characters (the column), some past the 60 of an NF-e and the 70 of the
// data lake.
const QVector<QString> kRuas = {
    QStringLiteral("Paulista"),
    QStringLiteral("Sant'Ana do Livramento"),
    QStringLiteral("Dr. José Bonifácio de Andrada e Silva"),
    QStringLiteral("Estrada Velha do Vale dos Vinhedos entre Garibaldi e Bento Gonçalves sentido norte km 12"),
    QStringLiteral("Marechal Floriano Peixoto, esquina com a Travessa D'Ouro Preto e a Praça São Sebastião"),
    QStringLiteral("das Acácias"),
};
// Includes an apostrophe and a cedilla, so that neighbourhoods too exercise quoting and encoding.
const QVector<QString> kBairros = {QStringLiteral("Bela Vista"), QStringLiteral("Conceição"),
                                   QStringLiteral("Jardim Sant'Anna"), QStringLiteral("Centro")};
// City and state are drawn as one pair, so a Brazilian address does not end up with a city in the
// wrong state.
const QVector<std::pair<QString, QString>> kCidades = {{QStringLiteral("São Paulo"), QStringLiteral("SP")},
                                                       {QStringLiteral("Porto Alegre"), QStringLiteral("RS")},
                                                       {QStringLiteral("Pau-d'Arco"), QStringLiteral("PA")},
                                                       {QStringLiteral("Brasília"), QStringLiteral("DF")}};

// Draws digit by digit and stays text, so leading zeros survive and the length is exactly Quantos,
// as the check digit functions need.
QString Numeros(Sorte &S, int Quantos) {
  QString r;
  for (int i = 0; i < Quantos; ++i) r += QChar(u'0' + S.Entre(0, 9));
  return r;
}

// A phone of eight (landline) or nine (mobile) digits, and its area code; typed with punctuation
// where the columns are text, and now and then without an area code.
void Telefone(Sorte &S, bool Texto, bool Celular, QString &DDD, QString &Numero) {
  // The range starts at 11, so the area code has two digits in whatever style it is then written.
  const QString ddd = QString::number(S.Entre(11, 99));
  // A mobile gets the leading 9 and eight digits in 80 % of cases; the rest look like a landline,
  // eight digits starting with 2 to 5. For a landline the && stops before the Chance, so no draw
  // is spent on it.
  const QString n = Celular && S.Chance(80) ? u'9' + Numeros(S, 8) : QString::number(S.Entre(2, 5)) + Numeros(S, 7);
  if (!Texto) {
    // An integer column cannot hold punctuation, so here the variation is only whether the area
    // code is missing, which leaves it null.
    DDD = S.Chance(15) ? QString() : ddd;
    Numero = n;
    return;
  }
  // Five equally likely styles; for area code 11 they are "11", "(11)", "011", null and " 11".
  switch (S.Entre(0, 4)) {
    case 0: DDD = ddd; break;
    case 1: DDD = u'(' + ddd + u')'; break;
    case 2: DDD = u'0' + ddd; break;
    case 3: DDD = QString(); break;
    default: DDD = u' ' + ddd; break;
  }
  // The separator goes before the last four digits: position 4 for eight digits, 5 for nine.
  const int corte = n.size() - 4;
  switch (S.Entre(0, 3)) {
    case 0: Numero = n; break;
    case 1: Numero = n.left(corte) + u'-' + n.mid(corte); break;
    case 2: Numero = n.left(corte) + u' ' + n.mid(corte); break;
    default:
      // Nine digits come out as "9 8765-4321", eight as "3456.7890".
      Numero = n.size() == 9 ? n.left(1) + u' ' + n.mid(1, 4) + u'-' + n.mid(5) : n.left(corte) + u'.' + n.mid(corte);
      break;
  }
}

QString Cep(Sorte &S) {
  // Some begin with zero (São Paulo's do), typed with or without the hyphen, or not at all.
  const QString c = (S.Chance(40) ? QStringLiteral("0") : QString::number(S.Entre(1, 9))) + Numeros(S, 7);
  // Of ten equal outcomes, one gives no CEP, four the plain eight digits and five the hyphenated
  // form, such as "01310-100". The digits are drawn beforehand, so a missing CEP uses up the same
  // draws as a present one.
  const int k = S.Entre(0, 9);
  return k == 0 ? QString() : k <= 4 ? c : c.left(5) + u'-' + c.mid(5);
}

}  // namespace

// Keeps the order of the digits and their leading zeros: "01310-100" gives "01310100". A text
// without digits gives an empty result.
QString SoDigitos(const QString &Texto) {
  QString r;
  for (QChar c : Texto)
    if (c.isDigit()) r += c;
  return r;
}

// Returns a pointer into Clientes, or nullptr for an unknown code. GeraClientes appends to that
// vector and may move its elements, so don't hold the pointer across such a call.
const ClienteDigitado *CenarioClientes::Cliente(int Codigo) const {
  for (const ClienteDigitado &c : Clientes)
    if (c.Codigo == Codigo) return &c;
  return nullptr;
}

// The comparison is exact, including case. A customer typed without a street type has an empty
// code, which matches none of the generated types and gives nullptr, so callers must check.
const TipoVia *CenarioClientes::Via(const QString &Codigo) const {
  for (const TipoVia &v : Vias)
    if (v.Codigo == Codigo) return &v;
  return nullptr;
}

// Appends the new customers to C.Clientes and also returns them. Write a later batch from the
// returned vector: passing C.Clientes again would insert the earlier codes a second time.
QVector<ClienteDigitado> GeraClientes(Sorte &S, CenarioClientes &C, int Quantos) {
  QVector<ClienteDigitado> novos;
  // Numbering continues from the last element, not from the highest code, so Clientes must stay in
  // ascending order. The increment comes before use, which makes 5001 the first code.
  int codigo = C.Clientes.isEmpty() ? 5000 : C.Clientes.last().Codigo;
  for (int i = 0; i < Quantos; ++i) {
    ClienteDigitado c;
    c.Codigo = ++codigo;
    c.Estrangeiro = S.Chance(8);
    // A foreign customer is never a company, so the FISJUR letter and the person row treat it as
    // an individual.
    c.Juridica = !c.Estrangeiro && S.Chance(35);
    c.Nome = c.Juridica ? S.Um(kNomesEmpresas) : S.Um(kNomesPessoas);
    // The kind as typed: the person's own letter in either case, or blank, another letter, null.
    const int k = S.Entre(1, 100);
    // Cumulative bands over 1 to 100: 55 % the right letter, 15 % lower case, 10 % null, 10 %
    // blank and 10 % "X". Juridica keeps the true kind whatever is typed.
    const QString letra = c.Juridica ? QStringLiteral("J") : QStringLiteral("F");
    if (k <= 55) c.Fisjur = letra;
    else if (k <= 70) c.Fisjur = letra.toLower();
    else if (k <= 80) c.FisjurNulo = true;
    else if (k <= 90) c.Fisjur = QStringLiteral(" ");
    else c.Fisjur = QStringLiteral("X");
    // Overrides the letter drawn above, so a foreign customer ends up with either "F" or null.
    if (c.Estrangeiro && !c.FisjurNulo) c.Fisjur = QStringLiteral("F");
    // Leading zeros: a third of the documents begin with 000.
    if (!c.Estrangeiro) {
      // Both branches give the length the check digit functions take: 3 + 5 digits plus the branch
      // 0001 make 12 for a CNPJ, 3 + 6 make 9 for a CPF. A foreign customer skips this and keeps a
      // null document.
      const bool zeros = S.Chance(35);
      c.Documento = c.Juridica ? ComDigitosCNPJ((zeros ? QStringLiteral("000") + Numeros(S, 5) : Numeros(S, 8)) +
                                                QStringLiteral("0001"))
                               : ComDigitosCPF(zeros ? QStringLiteral("000") + Numeros(S, 6) : Numeros(S, 9));
    }
    // A phone that is not drawn leaves both its fields null. FonesTexto decides the style here and
    // the binding in EscreveClientes, so it must not change between the two.
    if (S.Chance(75)) Telefone(S, C.FonesTexto, false, c.DDDTelefone, c.Telefone);
    if (S.Chance(80)) Telefone(S, C.FonesTexto, true, c.DDDCelular, c.Celular);
    // The isEmpty test must come first: Um on an empty vector would ask for a number between 0 and
    // -1, which the distribution does not allow.
    if (!C.Vias.isEmpty() && S.Chance(80)) c.TipoVia = S.Um(C.Vias).Codigo;
    c.Logradouro = S.Um(kRuas);
    c.Numero = S.Chance(80) ? QString::number(S.Entre(1, 9999)) : QStringLiteral("s/n");
    c.Complemento = S.Chance(30) ? QStringLiteral("Apto 12 \"B\"") : QString();
    c.Bairro = S.Um(kBairros);
    const auto &cidade = S.Um(kCidades);
    // The city is drawn for foreign customers too and then replaced; their CEP is not drawn at
    // all.
    c.Municipio = c.Estrangeiro ? QStringLiteral("Montevidéu") : cidade.first;
    c.UF = c.Estrangeiro ? QStringLiteral("EX") : cidade.second;
    c.Cep = c.Estrangeiro ? QString() : Cep(S);
    // Quotes are removed but accents stay: "O'Brien & Filhos Distribuidora" gives "obrien" and
    // "João d'Ávila" gives "joão".
    const QString usuario = c.Nome.section(u' ', 0, 0).toLower().remove(u'\'').remove(u'"');
    switch (S.Entre(0, 5)) {
      case 0: break;  // none
      case 1: c.EmailTrabalho = usuario + QStringLiteral("@empresa.com.br"); break;
      case 2: c.EmailCasa = usuario + QStringLiteral("@casa.com"); break;
      // A blank work address beside a usable home one: code that only tests for null would pick
      // the blank.
      case 3: c.EmailTrabalho = QStringLiteral(" "); c.EmailCasa = usuario + QStringLiteral("@casa.com"); break;
      case 4: c.EmailTrabalho = QStringLiteral("sem arroba"); break;
      default:
        // Blanks around a valid address show whether a reader trims it.
        c.EmailTrabalho = QStringLiteral(" ") + usuario + QStringLiteral("@empresa.com.br ");
        c.EmailCasa = QStringLiteral("");
        break;
    }
    c.AceitaSMS = S.Chance(70);
    // 0 stands for no country code and is written as null.
    c.PaisCelular = S.Chance(60) ? 55 : 0;
    novos << c;
    C.Clientes << c;
  }
  return novos;
}

// Sets FonesTexto and Vias before the first customer, since GeraClientes uses them; a customer
// drawn earlier would have no street type and the wrong phone style.
CenarioClientes GeraCenarioClientes(Sorte &S) {
  CenarioClientes c;
  c.FonesTexto = S.Chance(50);
  c.Vias = {{QStringLiteral("R"), QStringLiteral("Rua")},
            {QStringLiteral("AV"), QStringLiteral("Avenida")},
            {QStringLiteral("VM"), QStringLiteral("Via Municipal de Acesso Secundário Rural")},
            {QStringLiteral("TV"), QStringLiteral("Travessa")}};
  // Each dealership's customer is a company typed as any other.
  int revendas = 0;
  // Company 1 gets dealerships 1 and 2, company 2 only dealership 1. Number 1 thus occurs twice,
  // and a lookup by dealership alone finds the wrong store.
  for (int e = 1; e <= 2; ++e)
    for (int r = 1; r <= (e == 1 ? 2 : 1); ++r) {
      ClienteDigitado cliente = GeraClientes(S, c, 1).front();
      LojaDigitada l;
      l.Empresa = e;
      l.Revenda = r;
      l.Cliente = cliente.Codigo;
      l.RazaoSocial = S.Um(kNomesEmpresas);
      l.NomeFantasia = l.RazaoSocial.section(u' ', 0, 1);
      // Eight root digits plus a running branch number, 0001 to 0003, so the stores' CNPJs differ
      // even if two roots were drawn alike.
      l.Cnpj = ComDigitosCNPJ((S.Chance(40) ? QStringLiteral("00") + Numeros(S, 6) : Numeros(S, 8)) +
                              QStringLiteral("%1").arg(++revendas, 4, 10, QLatin1Char('0')));
      l.TipoVia = S.Um(c.Vias).Codigo;
      l.Endereco = S.Um(kRuas);
      l.Numero = QString::number(S.Entre(1, 5000));
      l.Complemento = S.Chance(50) ? QStringLiteral("Loja 2") : QString();
      l.Bairro = S.Um(kBairros);
      const auto &cidade = S.Um(kCidades);
      l.Cidade = cidade.first;
      l.UF = cidade.second;
      // Unlike a customer's, a store's CEP is reduced to digits, because it is converted to a
      // number when written.
      l.Cep = SoDigitos(Cep(S));
      c.Lojas << l;
    }
  return c;
}

// Needs a database where these rows do not exist yet. It commits in steps, so a failure in a later
// step leaves the earlier ones in place.
void EscreveCenarioClientes(const CenarioClientes &C, data::Connection &Conexao) {
  if (C.FonesTexto) {
    // DDL goes in a transaction of its own, committed before the rows that depend on it.
    Conexao.StartTransaction();
    // A column name cannot be a bound parameter, so it is put into the statement text; the names
    // come from this fixed list.
    for (const char *coluna : {"DDD_TELEFONE", "TELEFONE", "DDD_CELULAR", "CELULAR"})
      Conexao.ExecuteDirect(QStringLiteral("alter table FAT_CLIENTE alter %1 type varchar(20)").arg(QString::fromLatin1(coluna)));
    Conexao.Commit();
  }
  Conexao.StartTransaction();
  for (const TipoVia &v : C.Vias)
    Insere(Conexao, QStringLiteral("GER_TIPOVIA"), {{QStringLiteral("TIPOVIA"), v.Codigo}, {QStringLiteral("DES_TIPOVIA"), v.Descricao}});
  // The same two companies for which GeraCenarioClientes draws dealerships; the two loops must
  // change together.
  for (int e : {1, 2})
    Insere(Conexao, QStringLiteral("GER_EMPRESA"), {{QStringLiteral("EMPRESA"), e}, {QStringLiteral("NOME"), QStringLiteral("Grupo %1").arg(e)}});
  // A CEP goes in as a number, so "01310100" is stored as 1310100, and an empty one as null.
  // CLIENTE holds codes whose own rows are only inserted by EscreveClientes below.
  for (const LojaDigitada &l : C.Lojas)
    Insere(Conexao, QStringLiteral("GER_REVENDA"),
           {{QStringLiteral("EMPRESA"), l.Empresa}, {QStringLiteral("REVENDA"), l.Revenda},
            {QStringLiteral("RAZAO_SOCIAL"), l.RazaoSocial}, {QStringLiteral("NOME_FANTASIA"), l.NomeFantasia},
            {QStringLiteral("CNPJ"), l.Cnpj}, {QStringLiteral("CLIENTE"), l.Cliente}, {QStringLiteral("MARCA"), QStringLiteral("VW")},
            {QStringLiteral("UF"), l.UF}, {QStringLiteral("CIDADE"), l.Cidade}, {QStringLiteral("TIPOVIA"), l.TipoVia},
            {QStringLiteral("ENDERECO"), l.Endereco}, {QStringLiteral("NRO_ENDERECO"), l.Numero},
            {QStringLiteral("CEP"), l.Cep.isEmpty() ? QVariant() : QVariant(l.Cep.toLongLong())},
            {QStringLiteral("COMPLEMENTO"), Texto(l.Complemento)}, {QStringLiteral("BAIRRO"), l.Bairro},
            {QStringLiteral("ENVIADO_DATALAKE"), QStringLiteral("N")}});
  Conexao.Commit();
  EscreveClientes(C, C.Clientes, Conexao);
}

void EscreveClientes(const CenarioClientes &C, const QVector<ClienteDigitado> &Novos, data::Connection &Conexao) {
  // In the integer layout the text is converted to a number, which works because Telefone then
  // produced digits only; a punctuated "(11)" would convert to 0.
  const auto fone = [&C](const QString &t) -> QVariant {
    if (t.isNull()) return {};
    return C.FonesTexto ? QVariant(t) : QVariant(t.toLongLong());
  };
  Conexao.StartTransaction();
  for (const ClienteDigitado &c : Novos) {
    Insere(Conexao, QStringLiteral("FAT_CLIENTE"),
           {{QStringLiteral("CLIENTE"), c.Codigo}, {QStringLiteral("NOME"), c.Nome},
            {QStringLiteral("FISJUR"), c.FisjurNulo ? QVariant() : QVariant(c.Fisjur)},
            {QStringLiteral("CPF_CNPJ"), Texto(c.Documento)},
            {QStringLiteral("DDD_TELEFONE"), fone(c.DDDTelefone)}, {QStringLiteral("TELEFONE"), fone(c.Telefone)},
            {QStringLiteral("DDD_CELULAR"), fone(c.DDDCelular)}, {QStringLiteral("CELULAR"), fone(c.Celular)},
            {QStringLiteral("PAIS_CELULAR"), c.PaisCelular ? QVariant(c.PaisCelular) : QVariant()},
            {QStringLiteral("ACEITA_SMS"), c.AceitaSMS ? QStringLiteral("S") : QStringLiteral("N")},
            {QStringLiteral("TIPOVIA_ENTREGA"), Texto(c.TipoVia)}, {QStringLiteral("LOGRADOURO_ENTREGA"), c.Logradouro},
            {QStringLiteral("NUMERO_ENTREGA"), c.Numero}, {QStringLiteral("COMPLEMENTO_ENTREGA"), Texto(c.Complemento)},
            {QStringLiteral("BAIRRO_ENTREGA"), c.Bairro}, {QStringLiteral("MUNICIPIO_ENTREGA"), c.Municipio},
            {QStringLiteral("UF_ENTREGA"), c.UF}, {QStringLiteral("CEP_ENTREGA"), Texto(c.Cep)},
            {QStringLiteral("E_MAIL_TRABALHO"), Texto(c.EmailTrabalho)}, {QStringLiteral("E_MAIL_CASA"), Texto(c.EmailCasa)},
            {QStringLiteral("ENVIADO_DATALAKE"), QStringLiteral("N")}});
    // Customers without a document, the foreign ones, get no person row, so a join on those tables
    // must allow for its absence.
    if (c.Documento.isEmpty()) continue;
    // The table follows the true kind, not the typed FISJUR. Documents are numbers here, so a CPF
    // 00012345678 is stored as 12345678, while FAT_CLIENTE keeps its zeros.
    if (c.Juridica)
      Insere(Conexao, QStringLiteral("FAT_PESSOA_JURIDICA"),
             {{QStringLiteral("CLIENTE"), c.Codigo}, {QStringLiteral("CGC"), c.Documento.toLongLong()}});
    else
      Insere(Conexao, QStringLiteral("FAT_PESSOA_FISICA"),
             {{QStringLiteral("CLIENTE"), c.Codigo}, {QStringLiteral("CPF"), c.Documento.toLongLong()}});
  }
  Conexao.Commit();
}

}  // namespace simulacao
