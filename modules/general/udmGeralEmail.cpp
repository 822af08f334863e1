// Small services of the general module pair: the grid text export, the dealership's HTML e-mail
// and logo body, the reduced JPEG of a blob field, the e-mail address cleaner, the cancelled batch
// invoice sent to the web API and four lookups.

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include "common/imagem/Imagem.h"
#include "common/json/DataSetJSON.h"
#include "components/gradeselecao/DBGridZyn.h"
#include "core/email/MensagemEmail.h"
#include "modules/general/EmailRevenda.h"
#include "modules/general/ExportaDataset.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/encoding/AnsiText.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

// --- server --------------------------------------------------------------------------------------

void TdmGeralServer::EnviaEmail(const QString &pAssunto, const QString &pMensagem, const QString &pDestinatario,
                                const QString &pAnexo, const QString &pEmailResposta, const QString &pEmailCopia,
                                const QString &pNomeConsultor) {
  EmailRevenda::TRevendaEmail revenda;
  try {
    const TAplicacao &apl = ContextoAplicacao();
    revenda = EmailRevenda::LeRevenda(sdsAux, apl.Empresa(), apl.Revenda());

    EmailQuor::TMensagemEmail msg;
    msg.Body.clear();
    msg.AdicionaTexto(pMensagem, QStringLiteral("text/html; charset=UTF-8"));
    msg.From = {revenda.EmailAgenda, pNomeConsultor.isEmpty() ? revenda.EmailAgenda
                                                                 : EmailRevenda::NomeProprio(pNomeConsultor)};
    msg.ReplyTo = EmailRevenda::Enderecos(pEmailResposta.isEmpty() ? revenda.EmailAgenda : pEmailResposta);
    if (!pEmailCopia.isEmpty()) msg.BccList = EmailRevenda::Enderecos(pEmailCopia);
    msg.Subject = pAssunto;
    msg.Recipients = EmailRevenda::Enderecos(pDestinatario);
    if (!pAnexo.trimmed().isEmpty()) msg.AdicionaAnexo(pAnexo);
    EmailRevenda::Envia(revenda.Geral, msg);
  } catch (const std::exception &e) {
    EmailRevenda::ReportaFalha(revenda.UsuarioRetorno, QStringLiteral("Erro ao enviar e-mail"), data::ErrorText(e),
                               false);
  }
}

QString TdmGeralServer::RetornaLogoCorpoEmail(int pEmpresa, int pRevenda, const QString &pConteudo) {
  const QVariant logo =
      UConsultaValor::PrimeiroValor(sdsAux, QStringLiteral("select LOGOMARCA  FROM GER_REVENDA  WHERE EMPRESA = :E   AND "
                                                     "REVENDA = :R"),
                              {{"E", pEmpresa}, {"R", pRevenda}});
  const QString base64 = QString::fromLatin1(ZynUtils::BytesParaBase64(logo.toByteArray()));
  return QStringLiteral("<html><body>") + pConteudo + QStringLiteral("<h1> </h1>") +
         QStringLiteral("<img src=\"data:image/jpeg;base64, ") + base64 + QStringLiteral("\">") +
         QStringLiteral("</body></html>");
}

// --- client --------------------------------------------------------------------------------------

void TdmGeral::GeraTexto(DBGridZyn::TDBGridZyn &grdAux, const QString &PArquivo) {
  GeraTexto(grdAux, PArquivo, ContextoAplicacao().DirArquivosExportacao(), QString());
}

void TdmGeral::GeraTexto(const QString &PExtensao, DBGridZyn::TDBGridZyn &grdAux, const QString &PArquivo) {
  GeraTexto(grdAux, PArquivo, ContextoAplicacao().DirArquivosExportacao(), PExtensao);
}

void TdmGeral::GeraTexto(DBGridZyn::TDBGridZyn &grdAux, const QString &PArquivo, const QString &PDiretorio,
                         const QString &pExtensao) {
  const TAplicacao &apl = ContextoAplicacao();
  QString pasta = PDiretorio;
  // An empty folder is the folder of a dealership that has none set: its export folder too.
  if (pasta == apl.DirArquivos()) pasta = apl.DirArquivosExportacao();

  QString caminho;
  if (!pasta.isEmpty()) {
    // A folder without its final separator would put the file beside it, named after it.
    if (!pasta.endsWith(u'/') && !pasta.endsWith(u'\\')) pasta += u'/';
    caminho = pasta + PArquivo + (pExtensao.isEmpty() ? QStringLiteral(".txt") : u'.' + pExtensao);
  } else {
    caminho = ExportaDataset::PerguntaArquivoExportacao();
    if (caminho.isEmpty()) {
      QApplication::restoreOverrideCursor();
      dialogs::Current().Warning(QStringLiteral("Campo requerido não informado. [%1]")
                                     .arg(QStringLiteral("Diretorio/Nome do arquivo de exportação")));
      return;
    }
  }

  const QString avisoPasta = QStringLiteral(
      "O diretório para geração do arquivo, definido em Configuração > Cadastro > Empresas e Revendas > Aba "
      "Arquivos, não existe nesta máquina. Por favor, altere-o ou configure o diretório conforme parametrizado.");
  // The file first: a folder that cannot take it is told before the user's grid is walked and
  // left on another row.
  QSaveFile arquivo(caminho);
  if (!arquivo.open(QIODevice::WriteOnly)) {
    dialogs::Current().Warning(avisoPasta);
    return;
  }

  // Columns shown by the grid: hidden ones are left out of the header and of every row.
  std::vector<int> colunas;
  for (int i = 0; i < grdAux.ColumnCount(); ++i) {
    const data::Field *f = grdAux.ColumnField(i);
    if (!grdAux.isColumnHidden(i) && (!f || f->Visible)) colunas.push_back(i);
  }
  QString texto;
  // One rule with the dataset-to-text export: a ";" inside a value would shift its line's columns.
  for (int i : colunas) texto += ExportaDataset::ValorColunaTexto(grdAux.Column(i).Caption) + u';';
  texto += QStringLiteral("\r\n");
  data::ClientDataSet *ds = grdAux.DataSet();
  if (ds && ds->Active()) {
    ds->First();
    while (!ds->Eof()) {
      for (int i : colunas) {
        const data::Field *f = grdAux.ColumnField(i);
        texto += ExportaDataset::ValorColunaTexto(f ? f->AsString() : QString()) + u';';
      }
      texto += QStringLiteral("\r\n");
      QCoreApplication::processEvents();
      ds->Next();
    }
  }

  const QByteArray bytes = encoding::ToWindows1252(texto);
  if (arquivo.write(bytes) != bytes.size() || !arquivo.commit()) {
    dialogs::Current().Warning(avisoPasta);
    return;
  }
  dialogs::Current().Information(QStringLiteral("Arquivo Texto [%1] gerado.").arg(caminho));
}

void TdmGeral::ReduzImagemJPG(const QString &CaminhoArquivo, int altura, int largura, data::ClientDataSet &cds,
                              const QString &NomeCampo) {
  if (!cds.Active() || cds.IsEmpty()) return;
  QFile arquivo(CaminhoArquivo);
  if (!QFileInfo::exists(CaminhoArquivo) || !arquivo.open(QIODevice::ReadOnly)) {
    dialogs::Current().Show(dialogs::Kind::Custom, QStringLiteral("Arquivo não encontrado."));
    return;
  }
  QByteArray jpeg;
  QBuffer saida(&jpeg);
  saida.open(QIODevice::WriteOnly);
  Imagem::RedimensionaImagem(arquivo, saida, largura, altura, graphics::clBlack, Imagem::tiJPEG);
  if (cds.State() == data::DataSetState::Browse) cds.Edit();
  cds.FieldByName(NomeCampo).SetAsBytes(jpeg);
}

QString TdmGeral::RemoveCaracterEspecialEmail(const QString &Email) {
  // A plus sign stays: it is part of the address (vendas+nf@loja.com.br is a mailbox of its own,
  // the dealership's tag of one kind of mail), and without it the mail went to vendasnf@loja.com.br,
  // another address and possibly another person's.
  static const QString validos = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_.@-+");
  QString r;
  for (QChar c : Email) {
    // Only a to z have a capital form here: accented letters are dropped, not folded.
    const QChar maiuscula = (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
    if (validos.contains(maiuscula)) r += c;
  }
  return r;
}

bool TdmGeral::CancelaNotaEntradaLoteXml(const udmGeral::NotaFiscalModel &request) {
  try {
    const QString resposta =
        RequisicaoJSON(ContextoAplicacao().APIQuorDMS() +
                           QStringLiteral("/Pecas/Transacoes/Entradas/EntradaLoteXmlNfe/NotaCanceladaExcluidaSistema"),
                       QStringLiteral("POST"), request.ToJsonTexto(), true, true, nullptr);
    // The web API answers the Boolean true or false (a JSON literal, or a JSON string the clean-up
    // unquotes, blanks around its quotes aside). Any other answer is no confirmation: one that only
    // holds the word ("untrue", an error whose text or fields carry a true) was taken for the
    // cancellation's acceptance.
    return TrataRetornoQuorDMS(resposta.trimmed()).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  } catch (...) {
    return false;
  }
}

QString TdmGeral::BuscaDirArquivo(int pfEmpresa, int pfRevenda) {
  // A row without a folder differs from no row at all: read the row, not only its value.
  cdsAux.Close();
  const auto fecha = qScopeGuard([this] { cdsAux.Close(); });
  cdsAux.SetCommandText(QStringLiteral("select DIR_ARQUIVOS from GER_REVENDA  where EMPRESA = ") +
                        QString::number(pfEmpresa) + QStringLiteral("   and REVENDA = ") + QString::number(pfRevenda));
  cdsAux.Open();
  if (cdsAux.IsEmpty()) return {};
  const QString pasta = cdsAux.Fields(0).AsString();
  return pasta.isEmpty() ? QCoreApplication::applicationDirPath() + u'/' : pasta;
}

QString TdmGeral::ObterDirFotoVei(int pEmpresa) {
  return udmConexao::Conexao().ExecutaSQLString(QStringLiteral("SELECT DIR_FOTO_VEI FROM GER_EMPRESA WHERE EMPRESA = ") +
                                                 QString::number(pEmpresa));
}

double TdmGeral::BuscaCpfVendedor(int pfEmpresa, int pfRevenda, int pfVendedor) {
  const QVariant cpf = LeAux(QStringLiteral("select CPF from FAT_VENDEDOR  where EMPRESA  = ") +
                             QString::number(pfEmpresa) + QStringLiteral("   and REVENDA  = ") +
                             QString::number(pfRevenda) + QStringLiteral("   and VENDEDOR = ") +
                             QString::number(pfVendedor));
  return cpf.isValid() && !cpf.isNull() ? cpf.toDouble() : 0.0;
}

bool TdmGeral::UsaListag() {
  if (ContextoAplicacao().BancoDados() != u"ORACLE") return false;
  return !SelQueryStr(QStringLiteral(
                          "select listagg(NOME_FANTASIA,',') within group (order by NOME_FANTASIA) from GER_REVENDA"))
              .isEmpty();
}
