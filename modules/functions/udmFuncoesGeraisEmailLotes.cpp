// The two batch mailings of the general functions module: a packet of records prepared by the
// caller becomes one HTML mail per seller (storage returns due) or per customer (receivable
// titles, with their bills and the banks' link-boleto instructions), sent through the HTML senders;
// the titles of a mail that went out are marked as mailed.

#include <QScopeGuard>
#include <map>
#include <vector>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"

namespace {

// Turns a packet of records into HTML mails, one per seller or one per customer. Agrupa first
// collects the record numbers of each key; the two Prepara methods then revisit those records with
// SetRecNo, build a table from the cell helpers, put it into a template and hand the result to the
// HTML sender. Addresses and bank settings are read through the one dataset sdsAuxiliar, so each
// read closes it before the next begins. For receivable titles, a successful send is followed by
// an update of every title in the mail.
const QString kFormatoValor = QStringLiteral("###,###,###,##0.00");

// The records of the packet grouped by the integer field Chave: each key once, in the order it
// first appears, with every record that carries it (a key in two separate runs is one group).
std::vector<std::pair<int, std::vector<int>>> Agrupa(data::ClientDataSet &Pacote, const QString &Chave) {
  // Record numbers are kept, not values, so the packet must not be reordered or lose records while
  // the groups are in use. Keys 7, 9, 7 in records 1 to 3 give 7 with {1, 3}, then 9 with {2}.
  std::vector<std::pair<int, std::vector<int>>> grupos;
  std::map<int, size_t> posicao;
  for (Pacote.First(); !Pacote.Eof(); Pacote.Next()) {
    const int chave = Pacote.FieldByName(Chave).AsInteger();
    // The size is taken before the push, so it is the index the new group will get. An index stays
    // good when the vector grows, where a pointer to a group would not.
    auto [it, novo] = posicao.try_emplace(chave, grupos.size());
    if (novo) grupos.push_back({chave, {}});
    grupos[it->second].second.push_back(Pacote.RecNo());
  }
  return grupos;
}

// --- the table markup ---
QString Celula(int Largura, const char *Alinhamento) {
  // Only opens the cell; Titulo, Dado and Valor add their content and the closing td.
  return QStringLiteral("<td width=%1 style=\"border-color: #000000; border-style: solid; padding: 1px;\" align=\"%2\">")
      .arg(Largura)
      .arg(QLatin1String(Alinhamento));
}
QString AberturaTabela() {
  // Leaves the heading row open: the caller adds its Titulo cells and then closes the row itself.
  return QStringLiteral("<div><table border=1 cellpadding=1 cellspacing=2 style=\"border-color: #000000; border-style: "
                        "solid; border-spacing: 2px;\"><tr valign=top>");
}
QString Titulo(int Largura, const QString &Legenda) {
  return Celula(Largura, "center") + QStringLiteral("<span class=rvts1>") + Legenda + QStringLiteral("</span></td>");
}
QString Dado(const QString &Valor) { return Celula(115, "center") + Valor + QStringLiteral("</td>"); }
QString Valor(double v) { return Celula(115, "right") + runtime::FormatFloat(kFormatoValor, v) + QStringLiteral("</td>"); }
const QString kFimTabela = QStringLiteral("</table></div>");

QString Negrito(const QString &Texto) {
  return QStringLiteral("<span class=rvts1><b>") + Texto + QStringLiteral("</span></b>");
}

// Non-empty trimmed addresses of the first column, ";" between them; ds is closed again.
QString ListaEnderecos(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TParametros Parametros) {
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = udmGeral::Abre(ds, Comando, Parametros);
  QStringList r;
  for (d.First(); !d.Eof(); d.Next()) {
    const QString e = d.Fields(0).AsString().trimmed();
    if (!e.isEmpty()) r << e;
  }
  // With no address the result is an empty string, which the callers test to decide that there is
  // nobody to write to.
  return r.join(u';');
}

// The fields stand in the order of the columns selected in LeLinkBoleto, which fills them by
// position; change both together.
struct TLinkBoleto {
  QString NomeBanco, UrlBanco, Instrucao;
};

// The link-boleto settings of the bank, when it offers link-boleto (some of the three filled).
bool LeLinkBoleto(TSQLDataSet &ds, int Empresa, int Revenda, int Banco, TLinkBoleto &Link) {
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = udmGeral::Abre(
      ds,
      QStringLiteral("select LINKBOLETO_NOMEBANCO, LINKBOLETO_URLBANCO, LINKBOLETO_INSTRUCAO from FIN_BANCO where "
                     "EMPRESA = :Empresa and REVENDA = :Revenda and BANCO = :Banco"),
      {{"Empresa", Empresa}, {"Revenda", Revenda}, {"Banco", Banco}});
  if (d.IsEmpty()) return false;
  d.First();
  Link = {d.Fields(0).AsString(), d.Fields(1).AsString(), d.Fields(2).AsString()};
  return !Link.NomeBanco.isEmpty() || !Link.UrlBanco.isEmpty() || !Link.Instrucao.isEmpty();
}

// Whole cents make amounts comparable: 0.1 + 0.2 and 0.3 differ as doubles, but both give 30.
qint64 Centavos(double v) { return qRound64(v * 100); }

}  // namespace

void TdmFuncoesGeraisServer::PreparaEmailarmazenagem(data::ClientDataSet &pcdsPvAux) {
  auto texto = [&pcdsPvAux](const char *c) { return pcdsPvAux.FieldByName(QString::fromLatin1(c)).AsString(); };
  // The grouping is finished before the first pass, so moving the cursor inside the loop does not
  // disturb it.
  for (const auto &[vendedor, registros] : Agrupa(pcdsPvAux, QStringLiteral("CODVENDEDOR"))) {
    QString tabela = AberturaTabela() + Titulo(115, QStringLiteral("T&#237;nota")) + Titulo(134, QStringLiteral("serie")) +
                     Titulo(134, QStringLiteral("nome")) + Titulo(137, QStringLiteral("Data de Vencimento")) +
                     Titulo(126, QStringLiteral("Valor")) + QStringLiteral("</tr>");
    QString nomeVendedor;
    for (int n : registros) {
      pcdsPvAux.SetRecNo(n);
      if (nomeVendedor.isNull()) nomeVendedor = texto("VENDEDOR");
      tabela += QStringLiteral("<tr valign=top>") + Dado(texto("NUMERO_NOTA_FISCAL")) + Dado(texto("SERIE_NOTA_FISCAL")) +
                Dado(texto("NOME_CLIENTE")) + Dado(texto("DTA_DEVOLUCAO")) +
                Valor(pcdsPvAux.FieldByName(QStringLiteral("TOT_NOTA_FISCAL")).AsFloat()) + QStringLiteral("</tr>");
    }
    tabela += kFimTabela;

    // Works on a copy, so the member keeps its markers for the next seller.
    QString corpo = sPbModeloEmailArmazenagem;
    corpo.replace(QStringLiteral("<NOME_VENDEDOR>"), Negrito(nomeVendedor), Qt::CaseInsensitive);
    corpo.replace(QStringLiteral("<RELACAO_NOTAS>"), tabela, Qt::CaseInsensitive);

    const QString enderecos = ListaEnderecos(
        sdsAuxiliar,
        QStringLiteral("select GER.EMAIL E_MAIL from fat_vendedor FAT,  GER_USUARIO  ger where FAT.vendedor = :Vendedor "
                       "      and GER.USUARIO = FAT.USUARIO"),
        {{"Vendedor", vendedor}});
    // The same list is passed as user and as recipients: the mail leaves under the seller's first
    // address, and replies go back to the seller.
    if (!enderecos.isEmpty())
      EnviaEmailsarmazenagem(QStringLiteral(" Verificar prazo de retornos de armazenagem"), corpo, enderecos, enderecos);
  }
}

bool TdmFuncoesGeraisServer::ValidaDadosLinkBoleto(data::ClientDataSet &pcdsPvAux, int pCliente) {
  // The scan moves the cursor through the packet, so the caller's record is remembered and
  // restored on every exit.
  const int registro = pcdsPvAux.RecNo();
  const auto volta = qScopeGuard([&] {
    if (registro > 0) pcdsPvAux.SetRecNo(registro);
  });
  for (pcdsPvAux.First(); !pcdsPvAux.Eof(); pcdsPvAux.Next()) {
    if (pcdsPvAux.FieldByName(QStringLiteral("CLIENTE")).AsInteger() != pCliente) continue;
    const int banco = pcdsPvAux.FieldByName(QStringLiteral("BANCO")).AsInteger();
    TLinkBoleto link;
    // One title with link-boleto is enough. Bank 0 is skipped without a query, and the company and
    // dealership come from the title itself, not from the current session.
    if (banco != 0 && LeLinkBoleto(sdsAuxiliar, pcdsPvAux.FieldByName(QStringLiteral("EMPRESA")).AsInteger(),
                                   pcdsPvAux.FieldByName(QStringLiteral("REVENDA")).AsInteger(), banco, link))
      return true;
  }
  return false;
}

void TdmFuncoesGeraisServer::PreparaEmailTitulosReceber(data::ClientDataSet &pcdsPvAux, bool pEnvUsuario,
                                                        bool pSenhaBoleto) {
  const TAplicacao &apl = ContextoAplicacao();
  QString assunto, modelo;
  {
    const auto fecha = qScopeGuard([this] { sdsAuxiliar.Close(); });
    // Subject and template are those of the session's dealership, read once for all customers,
    // even for titles that belong to another one.
    data::ClientDataSet &p = UTabelaParametro::Abre(sdsAuxiliar, QStringLiteral("FIN_PARAMETRO"),
                                                    QStringLiteral("EMAIL_TITULOS_ASSUNTO, EMAIL_TITULOS_CONTEUDO"),
                                                    apl.Empresa(), apl.Revenda());
    if (!p.IsEmpty()) {
      p.First();
      assunto = p.Fields(0).AsString();
      modelo = p.Fields(1).AsString();
    }
  }
  const QString emailUsuario =
      UConsultaValor::PrimeiroValor(sdsAuxiliar, QStringLiteral("select EMAIL from GER_USUARIO where USUARIO = :Usuario"),
                              {{"Usuario", apl.Usuario()}})
          .toString();

  // Reads whichever record is current, so SetRecNo must come before each use.
  auto campo = [&pcdsPvAux](const char *c) -> data::Field & {
    return pcdsPvAux.FieldByName(QString::fromLatin1(c));
  };
  for (const auto &[cliente, registros] : Agrupa(pcdsPvAux, QStringLiteral("CLIENTE"))) {
    // Decided once per customer, because the heading and every row must have the same bank
    // columns.
    const bool link = ValidaDadosLinkBoleto(pcdsPvAux, cliente);
    bool saldo = false;
    for (int n : registros) {
      pcdsPvAux.SetRecNo(n);
      // One partly paid title, say 500.00 with a balance of 350.00, adds the balance column for
      // all of this customer's titles.
      if (Centavos(campo("SALDO").AsFloat()) != Centavos(campo("VAL_TITULO").AsFloat())) saldo = true;
    }

    QString tabela = AberturaTabela() + Titulo(115, QStringLiteral("T&#237;tulo")) + Titulo(134, QStringLiteral("Parcela")) +
                     Titulo(137, QStringLiteral("Data de Vencimento")) + Titulo(126, QStringLiteral("Valor"));
    if (saldo) tabela += Titulo(126, QStringLiteral("Saldo"));
    if (link)
      tabela += Titulo(300, QStringLiteral("Nome do Banco")) + Titulo(115, QStringLiteral("Nosso N&#250;mero/DV"));
    tabela += QStringLiteral("</tr>");

    // The loop above left the cursor on the group's last record; the customer's name is taken from
    // the first.
    pcdsPvAux.SetRecNo(registros.front());
    QString corpo = modelo;
    corpo.replace(QStringLiteral("<NOME_CLIENTE>"), Negrito(campo("NOME").AsString()), Qt::CaseInsensitive);
    // The flag only adds this text; nothing in this method puts a password on the bills.
    if (pSenhaBoleto)
      corpo += QStringLiteral(
          "<br><hr>Para conferir a Fatura em anexo, no campo senha, é necessário digitar os 4 últimos dígitos do seu CPF "
          "ou CGC. Por exemplo, se seu CPF é 123.456.789-01, sua senha será 8901. Caso não consiga abrir, entre em "
          "contato com nossa revenda.");

    // Created anew for each customer, so one customer's bills cannot reach another.
    data::ClientDataSet anexos;
    anexos.AddField(QStringLiteral("PDF_BOLETO"), data::FieldType::Blob);
    anexos.AddField(QStringLiteral("PDF_NOME"), data::FieldType::String, 50);
    anexos.CreateDataSet();
    std::map<int, TLinkBoleto> bancos;  // ordered by bank code

    for (int n : registros) {
      pcdsPvAux.SetRecNo(n);
      QString nomeBanco, nossoNumero;
      const int banco = campo("BANCO").AsInteger();
      TLinkBoleto l;
      if (banco != 0 && LeLinkBoleto(sdsAuxiliar, campo("EMPRESA").AsInteger(), campo("REVENDA").AsInteger(), banco, l)) {
        // Keeps one entry per bank code, so ten titles of one bank show its instructions once
        // below the table.
        bancos.try_emplace(banco, l);
        nomeBanco = l.NomeBanco;
        // Without a number the cell stays empty instead of showing a lone slash; 12345 with digit
        // 7 gives 12345/7.
        if (!campo("NOSSONUMERO").AsString().isEmpty())
          nossoNumero = campo("NOSSONUMERO").AsString() + u'/' + campo("DV_NOSSO_NUMERO").AsString();
      }
      tabela += QStringLiteral("<tr valign=top>") + Dado(campo("TITULO").AsString()) + Dado(campo("DUPLICATA").AsString()) +
                Dado(campo("DTA_VENCIMENTO").AsString()) + Valor(campo("VAL_TITULO").AsFloat());
      if (saldo) tabela += Valor(campo("SALDO").AsFloat());
      // A title whose bank has no link-boleto still gets both cells, empty, to keep the columns
      // aligned.
      if (link) tabela += Dado(nomeBanco) + Dado(nossoNumero);
      tabela += QStringLiteral("</tr>");
      // A title without a bill is still listed, just not attached. The values follow the order of
      // the AddField calls; title 1234, instalment 01, becomes CR-1234-01.pdf.
      if (!campo("PDF_BOLETO").IsNull())
        anexos.AppendRecord({campo("PDF_BOLETO").AsBytes(), QStringLiteral("CR-") + campo("TITULO").AsString() + u'-' +
                                                                 campo("DUPLICATA").AsString() + QStringLiteral(".pdf")});
    }
    tabela += kFimTabela;
    if (link)
      for (const auto &[codigo, b] : bancos)
        tabela += QStringLiteral("<br />") + b.UrlBanco + QStringLiteral("<br />") + b.Instrucao + QStringLiteral("<br />");
    corpo.replace(QStringLiteral("<RELACAO_TITULOS>"), tabela, Qt::CaseInsensitive);

    QString destinatarios = ListaEnderecos(sdsAuxiliar,
                                           QStringLiteral("select E_MAIL from FAT_CLIENTE_EMAIL where CLIENTE = :Cliente "
                                                          "and RECEBE_EMAIL_TITULOS_RECEBER = 'S'"),
                                           {{"Cliente", cliente}});
    // Fallback when no address is flagged for receivable titles: the work address of the customer
    // record, or the home one if that is blank.
    if (destinatarios.isEmpty()) {
      const auto fecha = qScopeGuard([this] { sdsAuxiliar.Close(); });
      data::ClientDataSet &c = udmGeral::Abre(
          sdsAuxiliar, QStringLiteral("select E_MAIL_TRABALHO, E_MAIL_CASA from FAT_CLIENTE where CLIENTE = :Cliente"),
          {{"Cliente", cliente}});
      if (!c.IsEmpty()) {
        c.First();
        const QString trabalho = c.Fields(0).AsString().trimmed();
        destinatarios = trabalho.isEmpty() ? c.Fields(1).AsString().trimmed() : trabalho;
      }
    }
    if (destinatarios.isEmpty()) continue;
    // A failed send leaves this customer's titles unmarked and goes on to the next customer.
    if (!EnviaEmailsTitulosReceber(assunto, corpo, emailUsuario, destinatarios, anexos, pEnvUsuario)) continue;

    const TDateTime agora = runtime::Now();
    for (int n : registros) {
      pcdsPvAux.SetRecNo(n);
      // Marks each title under its own company and dealership, including those that went without a
      // bill; all titles of one mail share the same time.
      udmGeral::Executa(sdsAuxiliar,
                        QStringLiteral("UPDATE FIN_TITULO   SET ENVIADO_EMAIL_AUTOMATICO   = 'S', "
                                       "DTA_ENVIO_EMAIL_AUTOMATICO = :Agora WHERE EMPRESA = :Empresa AND REVENDA = "
                                       ":Revenda AND TITULO = :Titulo AND DUPLICATA = :Duplicata AND CLIENTE = :Cliente "
                                       "AND TIPO = 'CR'"),
                        {UConsultaValor::ParamDataHora("Agora", agora),
                         {"Empresa", campo("EMPRESA").AsInteger()},
                         {"Revenda", campo("REVENDA").AsInteger()},
                         {"Titulo", campo("TITULO").AsInteger()},
                         {"Duplicata", campo("DUPLICATA").AsString()},
                         {"Cliente", cliente}});
    }
  }
}
