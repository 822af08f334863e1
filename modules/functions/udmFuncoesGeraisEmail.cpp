// The automatic e-mails of the general functions module: the paid-title notice to a supplier, the
// generic mail, the scheduled report, the leasing receipt, the service-invoice mail and the two
// HTML reminders, each with the current dealership's settings (EmailRevenda); the client's
// payment-link mail hands its attachment to the server's (udmFuncoesGeraisZelmor.cpp).

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/email/MensagemEmail.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/EmailRevenda.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/encoding/AnsiText.h"
#include "platform/os/WholeFile.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"

namespace {

using EmailQuor::TMensagemEmail;

const QString kAssuntoFalha = QStringLiteral("Erro ao enviar e-mail de geração autom.");
const QString kDetalhes = QStringLiteral("Abaixo seguem maiores detalhes sobre o ocorrido:");

// From and Reply-To of the generic, scheduled-report and service-invoice mails.
void RemetenteAgenda(TMensagemEmail &m, const EmailRevenda::TRevendaEmail &r) {
  m.From = {r.EmailAgenda, r.EmailAgenda};
  m.ReplyTo = {{r.EmailAgenda, {}}};
}

// The HTML reminders: the document as their one text part.
void CorpoHTML(TMensagemEmail &m, const QString &Conteudo) {
  m.AdicionaTexto(EmailRevenda::DocumentoHTML(Conteudo).join(QStringLiteral("\r\n")),
                  QString::fromLatin1(EmailRevenda::kTipoHTML));
}

// Replaces every occurrence of De, in any case.
void Troca(QString &Texto, const QString &De, const QString &Para) { Texto.replace(De, Para, Qt::CaseInsensitive); }

// The file name of a path written with either separator ("C:\Rel\vendas.pdf" gives vendas.pdf).
QString NomeDoArquivo(const QString &Caminho) {
  static const QRegularExpression separador(QStringLiteral("[/\\\\]"));
  return Caminho.section(separador, -1);
}

}  // namespace

// --- server ------------------------------------------------------------------------------------

void TdmFuncoesGeraisServer::EnviaEmailPagar(const QString &PDestinatario, const QString &pempresa,
                                             const QString &prevenda, const QString &PNrotitulo,
                                             const QString &pnroduplicata, double pvalor, const QString &pdatapagto) {
  try {
    // The supplier is a customer code: bound as a number, never pasted into the statement.
    bool numero = false;
    const int cliente = PDestinatario.trimmed().toInt(&numero);
    if (!numero) return;
    QStringList enderecos;
    QString nome;
    {
      const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
      data::ClientDataSet &d = udmGeral::Abre(
          sdsAux,
          QStringLiteral("select EMA.E_MAIL, CLI.NOME from FAT_CLIENTE_EMAIL EMA, FAT_CLIENTE CLI where CLI.CLIENTE = "
                         "EMA.CLIENTE and EMA.CLIENTE = :Cliente and EMA.RECEBE_EMAIL_TITULOS_Pagar = 'S'"),
          {{"Cliente", cliente}});
      for (d.First(); !d.Eof(); d.Next()) {
        const QString e = d.FieldByName(QStringLiteral("E_MAIL")).AsString().trimmed();
        if (!e.isEmpty()) enderecos << e;
        nome = d.FieldByName(QStringLiteral("NOME")).AsString().trimmed();
      }
    }
    if (enderecos.isEmpty()) return;

    const TAplicacao &apl = ContextoAplicacao();
    const EmailRevenda::TRevendaEmail r = EmailRevenda::LeRevenda(sdsAux, apl.Empresa(), apl.Revenda());
    const QString S = QStringLiteral("\n\r");
    const QString texto = QStringLiteral("Prezado Fornecedor ") + nome + QStringLiteral(", ") + S +
                          QStringLiteral("Pagamento de seu Título: ") + PNrotitulo + u'/' + pnroduplicata + S +
                          QStringLiteral(" Pago em ") + pdatapagto + S + QStringLiteral(" Valor de ") +
                          runtime::FormatFloat(QStringLiteral("###,###,###,##0.00"), pvalor) + S +
                          QStringLiteral(" Empresa: ") + pempresa + QStringLiteral(", Revenda:") + prevenda + u'.';
    TMensagemEmail m;
    m.From = {r.NFe.Usuario, r.NFe.Usuario};
    m.Recipients = EmailRevenda::Enderecos(enderecos.join(u';'));
    m.ReplyTo = m.Recipients;
    m.Subject = QStringLiteral("Pagamento de Título");
    m.Body = encoding::SplitLines(texto);
    EmailRevenda::Envia(r.NFe, m);
  } catch (const std::exception &) {
    // The notice is a courtesy: nobody is told when it does not go.
  }
}

void TdmFuncoesGeraisServer::EnviaEmailGenerico(const QString &sPfDestinatario, const QString &sPfAssunto,
                                                const QString &sPfCorpo, const QString &sPfAnexo) {
  EmailRevenda::TRevendaEmail r;
  try {
    const TAplicacao &apl = ContextoAplicacao();
    r = EmailRevenda::LeRevenda(sdsAux, apl.Empresa(), apl.Revenda());
    TMensagemEmail m;
    m.ContentType = QStringLiteral("text/plain");
    m.Body = QStringList{sPfCorpo};
    RemetenteAgenda(m, r);
    m.Subject = QStringLiteral("E-mail Automático - ") + sPfAssunto;
    m.Recipients = EmailRevenda::Enderecos(sPfDestinatario);
    if (!sPfAnexo.trimmed().isEmpty() && QFileInfo::exists(sPfAnexo)) m.AdicionaAnexo(sPfAnexo);
    EmailRevenda::Envia(r.Geral, m);
  } catch (const std::exception &e) {
    EmailRevenda::ReportaFalha(r.UsuarioRetorno, kAssuntoFalha,
                               QStringLiteral("Ocorreu um erro ao enviar o e-mail.\nAbaixo seguem mais detalhes sobre "
                                              "o ocorrido:\n") +
                                   data::ErrorText(e));
  }
}

void TdmFuncoesGeraisServer::EnviaEmails(const QString &Anexo, const QString &Padrao) {
  EmailRevenda::TRevendaEmail r;
  try {
    const TAplicacao &apl = ContextoAplicacao();
    r = EmailRevenda::LeRevenda(sdsAux, apl.Empresa(), apl.Revenda());
    QString corpo;
    bool corpoNoAssunto = false;
    {
      const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
      data::ClientDataSet &d = udmGeral::Abre(
          sdsAux,
          QStringLiteral("SELECT * FROM GER_AGENDAMENTO WHERE MENU = :Menu AND CONTADOR = :Contador order by FREQUENCIA"),
          {{"Menu", apl.MenuLoginAutomatico().toInt()}, {"Contador", apl.ProcessoLoginAutomatico().toInt()}});
      if (!d.IsEmpty()) {
        d.First();
        corpo = d.FieldByName(QStringLiteral("CORPO_MENSAGEM")).AsString();
        corpoNoAssunto = d.FieldByName(QStringLiteral("CORPO_NO_ASSUNTO")).AsString() == u"S";
      }
    }
    corpo += QStringLiteral("\r\n");
    TMensagemEmail m;
    m.Body = encoding::SplitLines(corpo);
    RemetenteAgenda(m, r);
    if (!Padrao.isEmpty()) m.Subject = NomeDoArquivo(Anexo);
    else if (corpoNoAssunto) m.Subject = QStringLiteral("E-mail Automático - ") + corpo;
    else m.Subject = QStringLiteral("E-mail Automático");
    m.Recipients = EmailRevenda::Enderecos(apl.AgendDest());
    if (!Anexo.trimmed().isEmpty() && QFileInfo::exists(Anexo)) m.AdicionaAnexo(Anexo);
    EmailRevenda::Envia(r.Geral, m);
  } catch (const std::exception &e) {
    EmailRevenda::ReportaFalha(r.UsuarioRetorno, kAssuntoFalha,
                               QStringLiteral("Ocorreu um erro ao enviar o relatório agendado ") + Anexo + u'\n' +
                                   kDetalhes + u'\n' + data::ErrorText(e));
  }
}

bool TdmFuncoesGeraisServer::EnviaEmailsarmazenagem(const QString &pAssunto, const QString &pConteudo,
                                                    const QString &pEmailUsuario, const QString &pDestinatarios) {
  try {
    const TAplicacao &apl = ContextoAplicacao();
    const EmailRevenda::TRevendaEmail r = EmailRevenda::LeRevenda(sdsAux, apl.Empresa(), apl.Revenda());
    TMensagemEmail m;
    m.Body.clear();
    // The user's own address both names and sends the reminder (the first one of a list).
    const QList<EmailQuor::TEnderecoEmail> usuario = EmailRevenda::Enderecos(pEmailUsuario);
    const QString remetente = usuario.isEmpty() ? pEmailUsuario : usuario.first().Address;
    m.From = {remetente, remetente};
    m.ReplyTo = usuario;
    m.Subject = pAssunto;
    m.Recipients = EmailRevenda::Enderecos(pDestinatarios);
    CorpoHTML(m, pConteudo);
    EmailRevenda::Envia(r.Geral, m);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

void TdmFuncoesGeraisServer::EnviaEmailsLocacao(const QString &Anexo, int /*Recibo*/, const QString &DataEmissao,
                                                QString &Retorno, const QString &NumeroNota,
                                                const QString & /*SerieNota*/, const QString &NomeCliente) {
  Retorno.clear();
  try {
    const TAplicacao &apl = ContextoAplicacao();
    const EmailRevenda::TRevendaEmail r = EmailRevenda::LeRevenda(sdsAux, apl.Empresa(), apl.Revenda());
    QString texto = r.NFeMensagemEmail;
    Troca(texto, QStringLiteral("<@#>"), QStringLiteral("\n"));
    Troca(texto, QStringLiteral("<@$>"), QStringLiteral("\r"));
    Troca(texto, QStringLiteral("@NUMERO_NOTA@"), NumeroNota);
    Troca(texto, QStringLiteral("@DATA_EMISSAO@"), DataEmissao);
    Troca(texto, QStringLiteral("@NOME_CLIENTE@"), NomeCliente);
    // A receipt has no carrier: its token shows nothing.
    Troca(texto, QStringLiteral("@NOME_TRANSPORTADOR@"), QString());
    TMensagemEmail m;
    m.Body = encoding::SplitLines(texto);
    m.From = {r.NFeEmailEnvio, r.NFeEmailEnvio};
    m.ReplyTo = {{r.NFeEmailEnvio, {}}};
    m.Subject = r.NFeAssuntoEmail;
    m.Recipients = EmailRevenda::Enderecos(apl.AgendDest());
    if (!Anexo.trimmed().isEmpty()) m.AdicionaAnexo(Anexo);
    EmailRevenda::Envia(r.NFe, m);
  } catch (const std::exception &e) {
    Retorno = QStringLiteral("Erro ao enviar e-mail do recibo de locação.\n") + kDetalhes + u'\n' + data::ErrorText(e);
  }
}

void TdmFuncoesGeraisServer::EnviaEmailsNFSe(const QStringList &pMensagem) {
  EmailRevenda::TRevendaEmail r;
  try {
    const TAplicacao &apl = ContextoAplicacao();
    r = EmailRevenda::LeRevenda(sdsAux, apl.Empresa(), apl.Revenda());
    TMensagemEmail m;
    m.Body = pMensagem;
    RemetenteAgenda(m, r);
    m.Subject = QStringLiteral("E-mail Automático");
    m.Recipients = EmailRevenda::Enderecos(apl.AgendDest());
    EmailRevenda::Envia(r.Geral, m);
  } catch (const std::exception &e) {
    EmailRevenda::ReportaFalha(r.UsuarioRetorno, kAssuntoFalha,
                               QStringLiteral("Ocorreu um erro ao enviar o relatório agendado \n") + kDetalhes + u'\n' +
                                   data::ErrorText(e));
  }
}

bool TdmFuncoesGeraisServer::EnviaEmailsTitulosReceber(const QString &pAssunto, const QString &pConteudo,
                                                       const QString &pEmailUsuario, const QString &pDestinatarios,
                                                       data::ClientDataSet &pArquivos, bool pEnvUsuario) {
  EmailRevenda::TRevendaEmail r;
  try {
    const TAplicacao &apl = ContextoAplicacao();
    r = EmailRevenda::LeRevenda(sdsAux, apl.Empresa(), apl.Revenda());
    TMensagemEmail m;
    m.Body.clear();
    m.From = {r.EmailAgenda, pEmailUsuario};
    m.ReplyTo = EmailRevenda::Enderecos(pEmailUsuario);
    if (pEnvUsuario) m.CCList = EmailRevenda::Enderecos(pEmailUsuario);
    m.Subject = pAssunto;
    m.Recipients = EmailRevenda::Enderecos(pDestinatarios);
    CorpoHTML(m, pConteudo);

    // The bills go through a private folder that disappears with this call, sent or not.
    QTemporaryDir pasta;
    if (!pasta.isValid()) throw runtime::Exception(QStringLiteral("Pasta temporária indisponível: ") + pasta.errorString());
    if (pArquivos.Active()) {
      int ordem = 0;
      for (pArquivos.First(); !pArquivos.Eof(); pArquivos.Next()) {
        // Only a file name: a folder in it would write elsewhere.
        const QString nome = QFileInfo(pArquivos.FieldByName(QStringLiteral("PDF_NOME")).AsString()).fileName();
        if (nome.isEmpty()) continue;
        // Each bill in a folder of its own, attached under its name: two titles of one customer
        // may share a name (the same number in two dealerships), and the second written over the
        // first would go out twice while the first is lost.
        const QString propria = QString::number(++ordem);
        if (!QDir(pasta.path()).mkdir(propria))
          throw runtime::Exception(QStringLiteral("Não foi possível gravar o boleto %1: pasta temporária").arg(nome));
        // A bill cut short (a full disk) is never sent in place of the whole one, nor left out.
        const QString arquivo = pasta.filePath(propria + u'/' + nome);
        QString motivo;
        if (!os::WriteWholeFile(arquivo, pArquivos.FieldByName(QStringLiteral("PDF_BOLETO")).AsBytes(), &motivo))
          throw runtime::Exception(QStringLiteral("Não foi possível gravar o boleto %1: %2").arg(nome, motivo));
        m.AdicionaAnexo(arquivo, nome);
      }
    }
    EmailRevenda::Envia(r.Geral, m);
    return true;
  } catch (const std::exception &e) {
    EmailRevenda::ReportaFalha(r.UsuarioRetorno, kAssuntoFalha,
                               QStringLiteral("Ocorreu um erro ao enviar o relatório agendado \n") + kDetalhes + u'\n' +
                                   data::ErrorText(e));
    return false;  // also without a return user: the titles must not be marked as mailed
  }
}

// --- client ------------------------------------------------------------------------------------

QString TdmFuncoesGerais::EnviaEmailZelmor(const QString &pEmail, const QString &pUrl, const QString &pAnexo,
                                           const QString &pNroOS, const QString &pTipo, const QString &pStatus) {
  QByteArray anexo;
  if (!pAnexo.isEmpty()) {
    // The copy lives in a private folder removed on every path: nothing is left beside the
    // executable when the send fails.
    QTemporaryDir pasta;
    const QString copia = pasta.filePath(QStringLiteral("OSTemp") +
                                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) +
                                         QStringLiteral(".pdf"));
    QFile arquivo(copia);
    if (!pasta.isValid() || !QFile::copy(pAnexo, copia) || !arquivo.open(QIODevice::ReadOnly))
      throw runtime::Exception(QStringLiteral("Não foi possível abrir o arquivo %1.").arg(pAnexo));
    anexo = arquivo.readAll();
  }
  return Servidor().EnviaEmailZelmor(pEmail, pUrl, pAnexo, pNroOS, anexo, pTipo, pStatus);
}
