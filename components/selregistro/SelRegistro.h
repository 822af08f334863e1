#pragma once
// TSelRegistro: lets the user pick one or several records out of the rows of a statement and
// hands their keys back as one text. Set CommandText, Columns, CampoChave and the separators,
// call Execute, read Selecionados / ListaSelecionados / DescSelecionados. The connection is not
// owned; the search window lives only during one Execute.
//
// Main form use: Connection = the connection module's; CampoChave "Empresa;Revenda";
// Columns ("Empresa", 6), ("Revenda", 10), ("Razão Social", 40); SeparadorCampos "." and
// SeparadorRegistros ", "; MultiplaEscolha true; Selecionados = the edit's text, and after
// Execute(true) returns true the edit takes Selecionados back («1.1, 1.5, 2.1»).

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "common/json/ObjetoJSON.h"
#include "components/pesquisaregistro/ColunasBusca.h"
#include "platform/data/ClientDataSet.h"

class QWidget;

namespace data {
class Connection;
class Provider;
}  // namespace data

namespace SelRegistro {

using TCamposColumn = FindRegistro::TColunaBusca;

class TCamposColumns : public FindRegistro::TListaColunas<TCamposColumn> {
 public:
  void Add(const QString &Title, int Width, const QString &Mask = {}) { itens_.push_back({Title, Width, Mask}); }
};

// The property bag of one selection (BuscaRegistro), as the web host receives it: ToJson gives
// one member per field, in this order, with the search dataset as a JSON text of its rows. The
// datasets belong to the component that made the bag.
class TPropriedadesSelResgistro : public ZynUtils::TObjetoJSON {
 public:
  int fIndice = 0;
  QString fCommandText;  // not filled
  QString fSeparadorRegistro;
  QString fCampoChave;
  QString fCaption;
  bool fMultiplaEscolha = true;
  bool fChaveTipoString = false;
  QString fCampoDescricao;
  QString fSeparadorCampo;
  QString fSelecionados;
  data::ClientDataSet *FTClientDataSet = nullptr;  // ListaSelecao: the opened search dataset
  data::ClientDataSet *FListaColunas = nullptr;    // not filled

  ZYN_JSON(TPropriedadesSelResgistro, ZYN_CAMPO(fIndice), ZYN_CAMPO(fCommandText), ZYN_CAMPO(fSeparadorRegistro),
           ZYN_CAMPO(fCampoChave), ZYN_CAMPO(fCaption), ZYN_CAMPO(fMultiplaEscolha), ZYN_CAMPO(fChaveTipoString),
           ZYN_CAMPO(fCampoDescricao), ZYN_CAMPO(fSeparadorCampo), ZYN_CAMPO(fSelecionados),
           ZYN_CAMPO(FTClientDataSet), ZYN_CAMPO(FListaColunas))
};

using TOnExecutaSelRegistro = std::function<QString(TPropriedadesSelResgistro &pParametros)>;

// The selection text of a list of keys ("<|>" between key fields), and back.
QString AgrupaSelecionados(const QStringList &Chaves, const QString &SeparadorRegistros,
                           bool ChaveTipoString, const QString &SeparadorCampos);
QStringList SeparaSelecionados(const QString &Texto, const QString &SeparadorRegistros,
                               bool ChaveTipoString, const QString &SeparadorCampos);

class TSelRegistro : public QObject {
  Q_OBJECT
 public:
  explicit TSelRegistro(QObject *owner = nullptr);
  ~TSelRegistro() override;

  // One selection. pRealizarPesquisa false reuses the rows of the last BuscaRegistro/Execute.
  // False when the right is missing or the window is cancelled.
  bool Execute(bool pRealizarPesquisa = true);
  // Opens the search dataset and describes the selection (no right check, no filter, no rewrite).
  std::unique_ptr<TPropriedadesSelResgistro> BuscaRegistro();

  data::Connection *Connection = nullptr;  // not owned
  QString Caption = QStringLiteral("Selecione um Registro");
  bool MultiplaEscolha = true;
  bool ChaveTipoString = false;
  QString CommandText;  // Execute leaves the filtered and rewritten statement here
  QString SeparadorCampos = QStringLiteral(";");
  QString SeparadorRegistros = QStringLiteral(",");
  TCamposColumns Columns;
  int Indice = 0;
  QString CampoChave() const { return campoChave_; }
  void SetCampoChave(const QString &v);
  QString CampoDescricao() const { return campoDescricao_; }
  void SetCampoDescricao(const QString &v);
  QString CamposOrdenacao() const { return camposOrdenacao_; }
  void SetCamposOrdenacao(const QString &v);
  bool SoPesquisa = false;
  int Largura = 411;
  int FuncaoPermissao = 0;  // 0: no right is checked
  int Usuario = 0;          // 0: no right is checked
  int Idioma = 1;
  QString Tecnologia;  // overwritten by Execute and BuscaRegistro
  QString BancoDados;  // database kind or driver name; overwritten likewise

  QString Selecionados;
  QStringList ListaSelecionados;  // record keys, "<|>" between key fields
  QString DescSelecionados;
  TOnExecutaSelRegistro ExecutaSelRegistro;  // kept for the web host; nothing here calls it

 private:
  void CopiaConfiguracoes();
  bool TemPermissao();
  data::ClientDataSet &AbreBusca(bool nova);

  QString campoChave_, campoDescricao_, camposOrdenacao_;
  // The statement as the caller wrote it, and what Execute last left in CommandText from it: a
  // run that finds its own text there prepares the written one again.
  QString comandoEscrito_, comandoPreparado_;
  std::unique_ptr<data::Provider> provider_;
  // The search dataset of the last Execute or BuscaRegistro. A new search makes another; the
  // earlier ones stay with the component, as a property bag handed out may still read its own.
  std::unique_ptr<data::ClientDataSet> busca_;
  std::vector<std::unique_ptr<data::ClientDataSet>> buscasAnteriores_;
};

}  // namespace SelRegistro
