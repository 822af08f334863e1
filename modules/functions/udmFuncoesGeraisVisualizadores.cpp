// File, image and link viewers of the general functions module: customer and invoice images and
// DANFE copies named from the dealership's image settings, the vehicle and proposal folders, links
// in a chosen browser, and the DANFE printout through the fiscal services. Everything opens
// through the launcher, so nothing here waits for the program it starts.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/aplicacao/Aplicacao.h"
#include "modules/functions/ServicosFiscais.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Launcher.h"
#include "platform/runtime/Format.h"

namespace {

const QString kParametrosIncorretos = QStringLiteral("Parâmetros de visualização de imagens incorretos.");

// The rows of a statement whose values are numbers of the program's own.
std::unique_ptr<data::ClientDataSet> Le(const QString &Comando) {
  std::unique_ptr<data::ClientDataSet> cds;
  udmGeral::Conexao().RetornaDataset(cds, Comando);
  return cds;
}

QString SQLRevenda(const QString &Colunas) {
  const TAplicacao &apl = udmGeral::Contexto();
  return QStringLiteral("select ") + Colunas + QStringLiteral(" from GER_REVENDA where EMPRESA = %1 and REVENDA = %2")
                                                     .arg(apl.Empresa())
                                                     .arg(apl.Revenda());
}

bool AbreNoDesktop(const QString &Alvo) { return os::CurrentLauncher().Start(QStringLiteral("xdg-open"), {Alvo}); }

// The existing files Base + "." + each extension of Terminacao, opened; true when one was.
bool AbreImagens(const QString &Base, const QString &Terminacao) {
  bool abriu = false;
  for (const QString &parte : Terminacao.split(u',')) {
    const QString arquivo = Base + u'.' + parte.trimmed();
    if (QFileInfo(arquivo).isFile()) {
      AbreNoDesktop(arquivo);
      abriu = true;
    }
  }
  return abriu;
}

// Opens Pasta + "/" + Nome under the folder setting Coluna of VEI_PARAMETRO, after asking to make it.
void AbrePastaVeiculo(int Empresa, int Revenda, const QString &Coluna, const QString &SemParametro,
                      const QString &Nome) {
  auto cds = Le(QStringLiteral("select %1 from VEI_PARAMETRO where EMPRESA = %2 and REVENDA = %3")
                    .arg(Coluna)
                    .arg(Empresa)
                    .arg(Revenda));
  const QString pasta = cds && !cds->IsEmpty() ? cds->Fields(0).AsString().trimmed() : QString();
  dialogs::Dialogs &d = dialogs::Current();
  if (pasta.isEmpty()) {
    d.Show(dialogs::Kind::Custom, SemParametro);  // a plain message
    return;
  }
  if (!QFileInfo(pasta).isDir()) {
    d.Information(runtime::Format(QStringLiteral("Diretório [%s] não existe."), {pasta}));
    return;
  }
  // The chassis or proposal names one folder inside the setting's folder: a name that would reach
  // another place (a path, "..") is refused before anything is opened or made.
  const QString nome = Nome.trimmed();
  if (nome.isEmpty() || nome == u"." || nome == u".." || nome.contains(u'/') || nome.contains(u'\\')) {
    d.Error(runtime::Format(QStringLiteral("Nome de pasta inválido: [%s]."), {Nome}));
    return;
  }
  const QString alvo = pasta.endsWith(u'/') ? pasta + nome : pasta + u'/' + nome;
  if (!QFileInfo(alvo).isDir()) {
    if (d.Show(dialogs::Kind::Confirmation,
               runtime::Format(QStringLiteral("Pasta de anexos [%s] não existe. Deseja criar?"), {alvo}),
               {dialogs::Button::Yes, dialogs::Button::No}) != dialogs::mrYes)
      return;
    QDir().mkpath(alvo);
  }
  AbreNoDesktop(alvo);
}

}  // namespace

bool TdmFuncoesGerais::CarregaParametrosImagem() {
  auto cds = Le(SQLRevenda(QStringLiteral("DIR_IMAGEM_CLIENTE, DIR_IMAGEM_NOTA_FISCAL, SEPARADOR_IMAGEM, "
                                          "TERMINACAO_IMAGEM")));
  if (cds && !cds->IsEmpty()) {
    dir_imagem_cliente = cds->Fields(0).AsString();
    dir_imagem_nota_fiscal = cds->Fields(1).AsString();
    separador = cds->Fields(2).AsString();
    terminacao = cds->Fields(3).AsString();
  }
  if (dir_imagem_cliente.isEmpty() || dir_imagem_nota_fiscal.isEmpty() || separador.isEmpty() ||
      terminacao.isEmpty()) {
    dialogs::Current().Information(kParametrosIncorretos);
    return false;
  }
  return true;
}

void TdmFuncoesGerais::CarregaCliente(int PCliente) {
  auto cds = Le(QStringLiteral("SELECT COALESCE(PF.CPF,0) + COALESCE(CAST(PJ.CGC AS NUMERIC(14)),0) CNPJ_CPF "
                               "  FROM FAT_CLIENTE CL "
                               "  LEFT JOIN FAT_PESSOA_FISICA PF ON PF.CLIENTE = CL.CLIENTE "
                               "  LEFT JOIN FAT_PESSOA_JURIDICA PJ ON PJ.CLIENTE = CL.CLIENTE "
                               " WHERE CL.CLIENTE = %1")
                    .arg(PCliente));
  if (cds && !cds->IsEmpty())
    Cliente = QStringLiteral("%1").arg(static_cast<qint64>(cds->Fields(0).AsFloat()), 14, 10, QChar(u'0'));
}

// The files are named by the customer's document: a customer without a row has none, and the
// number CarregaCliente kept from the last customer would show (or overwrite) that one's files.
namespace {
bool ClienteDaImagem(TdmFuncoesGerais &Modulo, int PCliente) {
  Modulo.Cliente.clear();
  Modulo.CarregaCliente(PCliente);
  return !Modulo.Cliente.isEmpty();
}
}  // namespace

bool TdmFuncoesGerais::VisualizaNota(int PCliente, const QString &Pnota, const QString &PSerie) {
  if (!CarregaParametrosImagem()) return true;
  if (!ClienteDaImagem(*this, PCliente)) return false;
  return AbreImagens(dir_imagem_nota_fiscal + Cliente + separador + Pnota + separador + PSerie, terminacao);
}

bool TdmFuncoesGerais::VisualizaImagemCliente(int PCliente, int PSequencia) {
  if (!CarregaParametrosImagem()) return true;
  if (!ClienteDaImagem(*this, PCliente)) return false;
  return AbreImagens(dir_imagem_cliente + Cliente + separador + QString::number(PSequencia), terminacao);
}

namespace {
// The invoice folder and separator alone (the DANFE needs no customer folder or extensions).
bool PastaDanfe(QString &Pasta, QString &Separador) {
  Pasta.clear();
  Separador.clear();
  auto cds = Le(SQLRevenda(QStringLiteral("DIR_IMAGEM_NOTA_FISCAL, SEPARADOR_IMAGEM")));
  if (cds && !cds->IsEmpty()) {
    Pasta = cds->Fields(0).AsString();
    Separador = cds->Fields(1).AsString();
  }
  if (Pasta.isEmpty()) {
    dialogs::Current().Information(kParametrosIncorretos);
    return false;
  }
  return true;
}
}  // namespace

bool TdmFuncoesGerais::GravaArquivoDanfe(const QString &PArquivoOrigem, int PCliente, const QString &Pnota,
                                         const QString &PSerie) {
  if (!PastaDanfe(dir_imagem_nota_fiscal, separador)) return false;
  if (!ClienteDaImagem(*this, PCliente)) return false;
  // The extension is the text from the last dot of the name, whatever separates the folders.
  const QString nome = PArquivoOrigem.mid(PArquivoOrigem.lastIndexOf(u'/') + 1);
  const int ponto = nome.lastIndexOf(u'.');
  const QString extensao = ponto < 0 ? QString() : nome.mid(ponto);
  sPbNomeArquivo = Cliente + separador + Pnota + separador + PSerie + separador + QStringLiteral("Danfe") + extensao;
  const QString destino = dir_imagem_nota_fiscal + sPbNomeArquivo;
  if (!QFileInfo(PArquivoOrigem).isFile()) return false;
  // Written beside the destination and put in its place only when whole: a copy that fails keeps
  // the older one, and a source that is the destination itself is not deleted before it is read.
  QFile origem(PArquivoOrigem);
  QSaveFile copia(destino);
  if (!origem.open(QIODevice::ReadOnly) || !copia.open(QIODevice::WriteOnly)) return false;
  while (!origem.atEnd()) {
    const QByteArray bloco = origem.read(1 << 16);
    if (bloco.isEmpty() || copia.write(bloco) != bloco.size()) {
      copia.cancelWriting();
      break;
    }
  }
  return copia.commit();
}

bool TdmFuncoesGerais::VisualizaArquivoDanfe(const QString &PNomeArquivo) {
  if (PNomeArquivo.isEmpty()) return true;
  if (!PastaDanfe(dir_imagem_nota_fiscal, separador)) return false;
  const QString arquivo = dir_imagem_nota_fiscal + PNomeArquivo;
  if (!QFileInfo(arquivo).isFile()) return false;
  AbreNoDesktop(arquivo);
  return true;
}

void TdmFuncoesGerais::AbrePastaAnexos(int pfEmpresa, int pfRevenda, const QString &pfChassi) {
  if (pfChassi.trimmed().isEmpty()) return;
  AbrePastaVeiculo(pfEmpresa, pfRevenda, QStringLiteral("DIR_PASTA_ANEXOS"),
                   QStringLiteral("Diretório da pasta de anexos não informada nos parâmetros de veículos."), pfChassi);
}

void TdmFuncoesGerais::AbrePastaDocVinculados(int PEmpresa, int PRevenda, const QString &PProposta) {
  AbrePastaVeiculo(PEmpresa, PRevenda, QStringLiteral("DIR_PASTA_DOC_VINCULADO"),
                   QStringLiteral("Diretório da Pasta de Documentos Vinculados não informada nos Parâmetros do "
                                  "Veículo."),
                   QStringLiteral("%1-%2-%3").arg(PEmpresa).arg(PRevenda).arg(PProposta));
}

bool TdmFuncoesGerais::VisualizaLink(const QString &PNavegador, const QString &PLink) {
  return os::CurrentLauncher().Start(PNavegador, {PLink});
}

void TdmFuncoesGerais::CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString &pChaveNFe,
                                        ZynUtils::TTipoIntegracaoNFe &pTipoIntegracaoNFe, QString &pLogotipo,
                                        QString &pMarcaDagua, bool PUtiliza4DecimaisPecas) {
  int tipo = -1;
  ServicosFiscais::Servicos().CriaImprimeDanfe(pEmpresa, pRevenda, pChaveNFe, tipo, pLogotipo, pMarcaDagua,
                                               PUtiliza4DecimaisPecas);
  if (tipo == 0) pTipoIntegracaoNFe = ZynUtils::TTipoIntegracaoNFe::tiVeltra;
  else if (tipo == 1) pTipoIntegracaoNFe = ZynUtils::TTipoIntegracaoNFe::tiTarvido;
}
