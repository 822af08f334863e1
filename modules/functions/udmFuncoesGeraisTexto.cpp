// TdmFuncoesGerais: the dataset-to-text export (field choice, the three writers, the detail-line
// formatter), and the layout writers and the payroll client the module hands out.
#include <QApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "components/buscaumregistro/BuscaUmRegistro.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/ExportaDataset.h"
#include "modules/general/udmGeralCampos.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/encoding/AnsiText.h"
#include "platform/os/WholeFile.h"

namespace {

const QString kCancelou = QStringLiteral("Cancelou");

bool CampoOculto(const data::Field &f) {
  return f.ConstraintErrorMessage.contains(QStringLiteral("NAO MOSTRA")) || f.FieldName().startsWith(QStringLiteral("QUEBRA"));
}

void RestauraCursor() {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// The chosen fields of a dataset in its field order.
std::vector<const data::Field *> Escolhidos(const data::ClientDataSet &ds, const QString &Lista) {
  std::vector<const data::Field *> r;
  for (int i = 0; i < ds.FieldCount(); ++i)
    if (udmGeral::EncontrouCampo(Lista, ds.Fields(i).FieldName())) r.push_back(&ds.Fields(i));
  return r;
}

// One record: each value without its ";" and followed by one.
QString LinhaRegistro(const std::vector<const data::Field *> &Campos) {
  QString r;
  for (const data::Field *f : Campos) r += ExportaDataset::ValorColunaTexto(f->AsString()) + u';';
  return r;
}

// The file of one export: lines gathered in Windows-1252 with CR LF, written to a temporary beside
// the target and renamed over it by Conclui, so a failed export leaves any older file as it was.
class TArquivoTexto {
 public:
  // Guardado: a creation that fails where no file of that name exists shows error 2633 and aborts
  // silently; any other failure raises.
  TArquivoTexto(const QString &Nome, bool Guardado) : f_(Nome) {
    if (f_.open(QIODevice::WriteOnly)) return;
    if (Guardado && !QFileInfo::exists(Nome)) {
      dialogs::Current().Error(
          QStringLiteral("[Erro 2633] Erro na verificação de Permissão de Leitura e Escrita. O usuário logado não "
                         "tem permissão para efetuar gravações em : [%1]. ")
              .arg(Nome) +
          QStringLiteral("\r\n Verifique a permissão e tente novamente."));
      RestauraCursor();
      throw dialogs::SilentAbort();
    }
    Falha();
  }
  void Linha(const QString &Texto) {
    bytes_ += encoding::ToWindows1252(Texto);
    bytes_ += "\r\n";
  }
  void Conclui() {
    if (f_.write(bytes_) != bytes_.size()) Falha();
    QString erro;
    if (!os::CommitWhole(f_, &erro)) Falha(erro);
  }

 private:
  [[noreturn]] void Falha(const QString &Erro = {}) {
    throw runtime::Exception(QStringLiteral("Erro de entrada/saída no arquivo [%1]: %2")
                                 .arg(f_.fileName(), Erro.isEmpty() ? f_.errorString() : Erro));
  }
  QSaveFile f_;
  QByteArray bytes_;
};

}  // namespace

void TdmFuncoesGerais::CriaDatasetCamposArquivo() {
  data::ClientDataSet &c = cdsCamposArquivo;
  if (c.Active()) c.Close();
  c.ClearFields();
  c.FieldDefs().Clear();
  c.FieldDefs().Add(QStringLiteral("ORDEM"), data::FieldType::Integer);
  c.FieldDefs().Add(QStringLiteral("CAMPO"), data::FieldType::String, 40);
  for (const QString &nome : c.IndexNames()) c.DeleteIndex(nome);
  c.AddIndex(QStringLiteral("idxOrdem"), QStringLiteral("ORDEM"), data::IxPrimary | data::IxUnique);
  c.CreateDataSet();
  c.SetIndexName(QStringLiteral("idxOrdem"));
}

void TdmFuncoesGerais::SelecionaCamposArquivo(data::ClientDataSet &dtsTabela, bool TabelaMaster,
                                              const QString &NomeTabela) {
  auto form = std::make_unique<BuscaUmRegistro::TfrmBuscaUmRegistro>(QApplication::activeWindow());
  form->setWindowTitle(QStringLiteral("Selecione os Campos ") + NomeTabela);
  form->SelecaoMultipla = true;
  form->CriaCampos(QStringLiteral("Ordem"), data::FieldType::Integer, 0, QString());
  form->CriaCampos(QStringLiteral("Campo"), data::FieldType::String, 70, QString());
  form->CriaIndice(QStringLiteral("Ordem"));

  const QString atual = TabelaMaster ? CamposTabelaMaster : CamposTabelaDetalhe;
  data::ClientDataSet &c = cdsCamposArquivo;
  for (int i = 0; i < dtsTabela.FieldCount(); ++i) {
    const data::Field &f = dtsTabela.Fields(i);
    if (CampoOculto(f)) continue;
    c.Append();
    c.FieldByName(QStringLiteral("ORDEM")).SetAsInteger(f.Index());
    c.FieldByName(QStringLiteral("CAMPO")).SetAsString(f.FieldName());
    c.Post();
  }

  data::ClientDataSet &lista = form->cdsConsRegistro;
  data::Field &sel = lista.FieldByName(QStringLiteral("Sel"));
  data::Field &ordem = lista.FieldByName(QStringLiteral("Ordem"));
  data::Field &campo = lista.FieldByName(QStringLiteral("Campo"));
  for (c.First(); !c.Eof(); c.Next()) {
    const QString nome = c.FieldByName(QStringLiteral("CAMPO")).AsString();
    lista.Append();
    ordem.SetAsInteger(c.FieldByName(QStringLiteral("ORDEM")).AsInteger());
    campo.SetAsString(nome);
    sel.SetAsBoolean(udmGeral::EncontrouCampo(atual, nome));
    lista.Post();
  }
  c.Close();
  lista.First();

  QString escolhidos;
  if (form->exec() == QDialog::Accepted) {
    QStringList nomes;
    for (lista.First(); !lista.Eof(); lista.Next())
      if (sel.AsBoolean()) nomes << u'\'' + campo.AsString() + u'\'';
    escolhidos = nomes.join(u',');
  } else {
    escolhidos = kCancelou;
  }
  form.reset();
  (TabelaMaster ? CamposTabelaMaster : CamposTabelaDetalhe) = escolhidos;
}

void TdmFuncoesGerais::EscreveTextoRelatorios(const QString &Arquivo, bool Guardado, bool Ampulheta,
                                              data::ClientDataSet &Master, data::ClientDataSet *Detalhe,
                                              const std::function<void()> &CarregaDetalhe) {
  if (Arquivo.isEmpty()) {
    dialogs::Current().Warning(QStringLiteral("Campo requerido não informado. [%1]")
                                   .arg(QStringLiteral("Diretorio/Nome do arquivo de exportação")));
    RestauraCursor();
    return;
  }
  if (Ampulheta) QApplication::setOverrideCursor(Qt::WaitCursor);
  // A failure must not leave the hourglass behind.
  const auto cursor = qScopeGuard(RestauraCursor);
  TArquivoTexto arquivo(Arquivo, Guardado);
  const auto master = Escolhidos(Master, CamposTabelaMaster);
  std::vector<const data::Field *> detalhe;
  if (Detalhe) detalhe = Escolhidos(*Detalhe, CamposTabelaDetalhe);

  // The loader is the caller's and may be empty: no detail rows are then moved to.
  auto carrega = [&] {
    vGetFuncaoCarregaTabelaDetalhe = CarregaDetalhe;
    if (vGetFuncaoCarregaTabelaDetalhe) vGetFuncaoCarregaTabelaDetalhe();
  };

  Master.First();
  QString cabecalho;
  for (const data::Field *f : master) cabecalho += f->FieldName() + u';';
  arquivo.Linha(cabecalho);
  if (Detalhe) {
    carrega();
    cabecalho.clear();
    for (const data::Field *f : detalhe) cabecalho += u';' + f->FieldName();
    arquivo.Linha(cabecalho);
  }

  for (Master.First(); !Master.Eof(); Master.Next()) {
    arquivo.Linha(LinhaRegistro(master));
    if (!Detalhe) continue;
    carrega();
    for (; !Detalhe->Eof(); Detalhe->Next()) arquivo.Linha(LinhaRegistro(detalhe));
  }
  arquivo.Conclui();
  RestauraCursor();
  dialogs::Current().Information(QStringLiteral("Arquivo Texto [%1] gerado.").arg(Arquivo));
}

void TdmFuncoesGerais::GeraTextoRelatorios(data::ClientDataSet &dtsTabelaMaster, bool TabelaDetalhe,
                                           data::ClientDataSet *dtsTabelaDetalhe,
                                           std::function<void()> FuncaoCarregaTabelaDetalhe) {
  QString nome = ExportaDataset::NomePadraoArquivo(QStringLiteral("txt"));
  if (nome.isEmpty()) nome = ExportaDataset::PerguntaArquivoExportacao();
  EscreveTextoRelatorios(nome, false, false, dtsTabelaMaster, TabelaDetalhe ? dtsTabelaDetalhe : nullptr,
                         FuncaoCarregaTabelaDetalhe);
}

void TdmFuncoesGerais::GeraTextoRelatorios(data::ClientDataSet &dtsTabelaMaster, bool /*TabelaDetalhe*/) {
  QString nome = CaminhoeNomeArquivo;
  if (nome.trimmed().isEmpty()) {
    nome = ExportaDataset::NomePadraoArquivo(QStringLiteral("txt"));
    if (nome.isEmpty()) nome = ExportaDataset::PerguntaArquivoExportacao();
  }
  EscreveTextoRelatorios(nome, true, false, dtsTabelaMaster, nullptr, {});
}

void TdmFuncoesGerais::GeraTextoRelatorios(data::ClientDataSet &dtsTabelaMaster, bool /*TabelaDetalhe*/,
                                           bool PedeNomeArquivo) {
  QString nome;
  if (!PedeNomeArquivo) nome = ExportaDataset::NomePadraoArquivo(QStringLiteral("txt"));
  if (PedeNomeArquivo || !Aplicacao || Aplicacao->DirArquivosExportacao().isEmpty())
    nome = ExportaDataset::PerguntaArquivoExportacao();
  EscreveTextoRelatorios(nome, false, true, dtsTabelaMaster, nullptr, {});
}

void TdmFuncoesGerais::GeraCamposParaTabelaDetalhe(
    double pQuantidadeMovto, double pQtdPecPecaDuasTributacoes, double pValorICMS_Outros, double pAliqICMS_Outros,
    double pBaseICMS_Outros, double pOutros, double pIsento, double pValorICMS, double pAliqICMS, double pBaseICMS,
    double pValorICMSRet, double pBaseICMSRet, double pBasePis, double pValorPis, double pBaseCofins,
    double pValorCofins, double pCustoComICMSret, double pCustoSemICMSret, QString &pValorICMS_Outros_str,
    QString &pAliqICMS_Outros_str, QString &pBaseICMS_Outros_str, QString &pOutros_str, QString &pIsento_str,
    QString &pValorICMS_str, QString &pAliqICMS_str, QString &pBaseICMS_str, QString &pValorICMSRet_str,
    QString &pBaseICMSRet_str, QString &pBasePis_Str, QString &pValorPis_str, QString &pBaseCofins_str,
    QString &pValorCofins_str, QString &pCustoComICMSret_str, QString &pCustoSemICMSret_str) {
  // The amounts of the whole movement, prorated to this line's quantity. The lines of one
  // movement (a part under two taxations gives a line for each part of its quantity) add up to
  // the movement's amounts: each line bears what the share of the quantity written so far grows
  // by, as the PCC base of the titles does, so 10.01 over 1 and 3 units gives 2.50 and 7.51, not
  // 2.50 and 7.51 rounded apart from a cent lost. A negative amount (a return, a credit) is
  // prorated with its sign, not written as 0.00.
  // The quantity written so far belongs to the movement of these amounts; other amounts start
  // anew, and the line that completes it closes the movement. A line that passes the movement's
  // quantity goes on into the next movement of the same amounts (two such movements whose lines
  // alternate, or one not wholly written before another): the position wraps instead of starting
  // anew, so the lines of whole movements still add up to their amounts and no cent is made up.
  struct Movimento {
    double Quantidade = 0;
    std::array<double, 14> Valores{};
    double Escrita = 0;
  };
  static Movimento corrente;
  const std::array<double, 14> valores{pValorICMS_Outros, pBaseICMS_Outros, pOutros,       pIsento,
                                       pValorICMS,        pBaseICMS,        pValorICMSRet, pBaseICMSRet,
                                       pBasePis,          pValorPis,        pBaseCofins,   pValorCofins,
                                       pCustoComICMSret,  pCustoSemICMSret};
  // A return given by negative quantities, the movement's and the line's, is written so far as its
  // positive would be.
  const bool negativas = pQuantidadeMovto < 0 && pQtdPecPecaDuasTributacoes < 0;
  const double quantidadeMovto = negativas ? -pQuantidadeMovto : pQuantidadeMovto;
  const double quantidadeLinha = negativas ? -pQtdPecPecaDuasTributacoes : pQtdPecPecaDuasTributacoes;
  if (corrente.Quantidade != quantidadeMovto || corrente.Valores != valores || quantidadeMovto <= 0 ||
      quantidadeLinha < 0 || quantidadeLinha > quantidadeMovto + 1e-9)
    corrente = Movimento{quantidadeMovto, valores, 0};
  const double antes = corrente.Escrita;
  const double depois = antes + quantidadeLinha;
  corrente.Escrita = depois >= quantidadeMovto - 1e-9 ? std::max(0.0, depois - quantidadeMovto) : depois;
  if (corrente.Escrita < 1e-9) corrente.Escrita = 0;
  auto parte = [&](double valor, double quantidade) {
    return ZynUtils::Arredonda(-2, valor / quantidadeMovto * quantidade);
  };
  auto rateia = [&](double valor) {
    if (valor == 0) return 0.0;
    // A movement without quantity (a value alone, as a price complement) has no share to take:
    // its line bears the whole amount, where the division wrote NAN or INF.
    if (pQuantidadeMovto == 0) return valor < 0 ? -ZynUtils::Arredonda(-2, -valor) : ZynUtils::Arredonda(-2, valor);
    // The magnitude is prorated and the sign put back, so a negative amount splits as its
    // positive would (-10.01: -2.50, -2.51, -5.00).
    const double v = std::fabs(valor);
    const double r = ZynUtils::Arredonda(-2, parte(v, depois) - parte(v, antes));
    return valor < 0 ? -r : r;
  };
  auto texto = [](double valor) {
    return runtime::FormatFloat(QStringLiteral("##0.00"), valor).replace(u',', u'.');
  };
  pValorICMS_Outros_str = texto(rateia(pValorICMS_Outros));
  pAliqICMS_Outros_str = texto(pAliqICMS_Outros);
  pBaseICMS_Outros_str = texto(rateia(pBaseICMS_Outros));
  pOutros_str = texto(rateia(pOutros));
  pIsento_str = texto(rateia(pIsento));
  pValorICMS_str = texto(rateia(pValorICMS));
  pAliqICMS_str = texto(pAliqICMS);
  pBaseICMS_str = texto(rateia(pBaseICMS));
  pValorICMSRet_str = texto(rateia(pValorICMSRet));
  pBaseICMSRet_str = texto(rateia(pBaseICMSRet));
  pBasePis_Str = texto(rateia(pBasePis));
  pValorPis_str = texto(rateia(pValorPis));
  pBaseCofins_str = texto(rateia(pBaseCofins));
  pValorCofins_str = texto(rateia(pValorCofins));
  pCustoComICMSret_str = texto(rateia(pCustoComICMSret));
  pCustoSemICMSret_str = texto(rateia(pCustoSemICMSret));
}

LayoutTXT::ILayoutTXTPtr TdmFuncoesGerais::CriaLayoutTXT(const QString &Separador) {
  return LayoutTXT::CriaLayoutTXT(Separador);
}

LayoutTXT::ILayoutTXTPtr TdmFuncoesGerais::CriaLayoutTXTPavreno() { return LayoutTXT::CriaLayoutTXTPavreno(); }

PavrenoAPI::IPavrenoAPIPtr TdmFuncoesGerais::CriaPavrenoAPI() { return PavrenoAPI::CriaPavrenoAPI(); }
