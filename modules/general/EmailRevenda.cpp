/*
 * Loads a dealership's mail settings, builds addresses and HTML text from plain strings, sends a
 * message and reports failures. LeRevenda fills a TRevendaEmail, whose Geral or NFe set is what
 * Envia takes and whose UsuarioRetorno is what ReportaFalha takes. Envia signals failure by an
 * exception and does not call ReportaFalha itself, so telling the return user is up to the caller.
 * The functions keep no state between calls beyond fixed patterns and constants.
 */
#include "modules/general/EmailRevenda.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include "common/zynutils/QDUtils01.h"
#include "core/conexao/SQLDataSet.h"
#include "core/email/EmailQuor.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

namespace EmailRevenda {

const char *const kTipoHTML = "text/html;charset=\"utf-8\"";
const char *const kTipoMensagem = "multipart/mixed; charset=\"utf-8\"";

// Null, zero, negative and non-numeric values all end up as 10: 30 stays 30, -5 gives 10.
int TimeOut(const QVariant &ReadTimeout) {
  const int t = ReadTimeout.isNull() ? 0 : ReadTimeout.toInt();
  return t > 0 ? t : 10;
}

TRevendaEmail LeRevenda(TSQLDataSet &ds, int Empresa, int Revenda) {
  // The guard closes ds on every way out, including the early return and an exception while
  // reading, so r must hold its own copies of the values.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = udmGeral::Abre(
      ds, QStringLiteral("select * from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda"),
      {{"Empresa", Empresa}, {"Revenda", Revenda}});
  TRevendaEmail r;
  if (d.IsEmpty()) return r;
  d.First();
  auto texto = [&d](const char *c) { return d.FieldByName(QString::fromLatin1(c)).AsString(); };
  // Only an exact capital "S" switches a flag on; a null, empty or lower-case value leaves it off.
  auto liga = [&](const char *c) { return texto(c) == u"S"; };
  auto inteiro = [&d](const char *c) { return d.FieldByName(QString::fromLatin1(c)).AsInteger(); };
  const int timeOut = TimeOut(d.FieldByName(QStringLiteral("READTIMEOUT")).Value());
  // No password stored is no password: there is nothing to decipher.
  auto senha = [&](const char *c) {
    const QString guardada = texto(c);
    return guardada.isEmpty() ? QString() : ZynUtils::DeCript(guardada);
  };
  r.Existe = true;
  // The values are matched to TConfiguracao by position, so their order must follow its fields.
  // Two swapped flags would still compile. Both sets share the one timeOut.
  r.Geral = {texto("HOST_EMAIL"), texto("USUARIO_EMAIL"), senha("SENHA_EMAIL"),
             inteiro("PORT_EMAIL"), liga("UTILIZA_SSL_EMAIL"), liga("REQUER_TLS_EMAIL"),
             liga("UTILIZA_OFFICE_365"), timeOut};
  r.NFe = {texto("NFE_SERVIDOR_EMAIL"), texto("NFE_USUARIO_EMAIL"), senha("NFE_SENHA_EMAIL"),
           inteiro("NFE_PORTA_EMAIL"), liga("NFE_UTILIZA_SSL_EMAIL"), liga("NFE_REQUER_TLS_EMAIL"),
           liga("NFE_UTILIZA_OFFICE_365"), timeOut};
  r.EmailAgenda = texto("EMAIL_AGENDA");
  r.NomeFantasia = texto("NOME_FANTASIA");
  r.NFeEmailEnvio = texto("NFE_EMAIL_ENVIO");
  r.NFeMensagemEmail = texto("NFE_MENSAGEM_EMAIL");
  r.NFeAssuntoEmail = texto("NFE_ASSUNTO_EMAIL");
  r.UsuarioRetorno = d.FieldByName(QStringLiteral("USUARIO_RETORNO")).Value();
  return r;
}

// Looks for the last "<" and the last ">", so `"Ana" <a@x>` gives address a@x and name Ana.
// Without such a pair in that order, the whole trimmed text becomes the address and the name stays
// empty.
EmailQuor::TEnderecoEmail Endereco(const QString &Texto) {
  const QString t = Texto.trimmed();
  const qsizetype abre = t.lastIndexOf(u'<');
  const qsizetype fecha = t.lastIndexOf(u'>');
  if (abre < 0 || fecha < abre) return {t, {}};
  QString nome = t.left(abre).trimmed();
  // The size check keeps a lone quote, which both starts and ends the name, from counting as a
  // pair.
  if (nome.size() >= 2 && nome.startsWith(u'"') && nome.endsWith(u'"')) nome = nome.mid(1, nome.size() - 2);
  return {t.mid(abre + 1, fecha - abre - 1).trimmed(), nome};
}

QList<EmailQuor::TEnderecoEmail> Enderecos(const QString &Lista) {
  QList<EmailQuor::TEnderecoEmail> r;
  static const QRegularExpression separador(QStringLiteral("[;,]"));
  for (const QString &parte : Lista.split(separador, Qt::SkipEmptyParts)) {
    const EmailQuor::TEnderecoEmail e = Endereco(parte);
    // SkipEmptyParts drops only zero-length pieces; a piece of blanks or "Nome <>" gets this far
    // and is dropped for its empty address.
    if (!e.Address.isEmpty()) r << e;
  }
  return r;
}

QStringList DocumentoHTML(const QString &Conteudo) {
  const QStringList cabeca = {
      QStringLiteral("<!DOCTYPE html PUBLIC "),
      QStringLiteral("-//W3C//DTD HTML 4.01 Transitional//EN"),
      QStringLiteral("><html><head><title></title><meta http-equiv="),
      QStringLiteral("Content-Type"),
      QStringLiteral(" content="),
      QStringLiteral("text/html; charset=utf-8"),
      QStringLiteral("><style type="),
      QStringLiteral("text/css"),
      QStringLiteral("><!--body {  margin: 5px 5px 5px 5px;background-color: #ffffff;}/* ========== Text Styles "
                     "========== */hr { color: #000000}body, table, span.rvts0 /* Font Style */{ font-size: 10pt; "
                     "font-family: 'Arial', 'Helvetica', sans-serif; font-style: normal; font-weight: normal; color: "
                     "#000000; text-decoration: none;}span.rvts1{ font-weight: bold;}/* ========== Para Styles "
                     "========== */p,ul,ol /* Paragraph Style */{ text-align: left; text-indent: 0px; padding: 0px 0px "
                     "0px 0px; margin: 0px 0px 0px 0px;}--></style></head><body>"),
  };
  // Joining with a double quote supplies the quotes around the attribute values, so adding or
  // removing a piece of cabeca shifts where each value opens and closes.
  QStringList r{cabeca.join(u'"')};
  QString conteudo = Conteudo;
  // CRLF has to go before the split, which would otherwise cut it twice and leave an empty
  // paragraph. "a\r\nb\nc\n" becomes the two paragraphs "a<br>b" and "c".
  conteudo.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  // The line breaks left (a lone LF or CR) split paragraphs; a final one opens no empty paragraph.
  static const QRegularExpression quebra(QStringLiteral("\r|\n"));
  QStringList linhas = conteudo.split(quebra);
  // Drops one trailing empty piece only: "a\n\n" still gives an empty second paragraph, while an
  // empty Conteudo gives none.
  if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
  for (const QString &linha : linhas) r << QStringLiteral("<p>") + linha + QStringLiteral("</p><br>");
  r << QStringLiteral("</body></html>");
  return r;
}

void Envia(const TConfiguracao &c, const EmailQuor::TMensagemEmail &Mensagem) {
  TEmailQuorObject email;
  bool enviado;
  // The Office 365 call takes no SSL or TLS flag, so those settings matter only in the other
  // branch.
  if (c.Office365) {
    const TAplicacao &apl = udmGeral::Contexto();
    enviado = email.Enviar365(c.Host, c.Usuario, c.Senha, c.Porta, Mensagem, c.TimeOut, apl.Empresa(), apl.Revenda(),
                              apl.APIQuorDMS());
  } else {
    enviado = email.Enviar(c.Host, c.Usuario, c.Senha, c.Porta, c.SSL, Mensagem, c.TimeOut, c.TLS);
  }
  if (!enviado) throw runtime::Exception(email.MensagemErro);
}

void ReportaFalha(const QVariant &UsuarioRetorno, const QString &Assunto, const QString &Texto, bool SemAspas) {
  // Tested before the module, so a dealership without a return user gets through even when
  // dmGeralServer was not created.
  if (UsuarioRetorno.isNull()) return;
  if (!udmGeral::dmGeralServer) throw runtime::Exception(QStringLiteral("Módulo servidor geral não criado"));
  // remove() edits in place, hence the copy of the const Texto.
  udmGeral::dmGeralServer->GravaMensagem(0, UsuarioRetorno.toInt(), Assunto,
                                       SemAspas ? QString(Texto).remove(u'\'') : Texto);
}

// Works one character at a time and only a plain blank starts a new word, so "ANA-MARIA" becomes
// "Ana-maria". Looking back at an already converted character is harmless, as a blank has no case.
QString NomeProprio(const QString &Texto) {
  QString r = Texto;
  for (qsizetype i = 0; i < r.size(); ++i)
    r[i] = (i == 0 || r.at(i - 1) == u' ') ? r.at(i).toUpper() : r.at(i).toLower();
  return r;
}

}  // namespace EmailRevenda
