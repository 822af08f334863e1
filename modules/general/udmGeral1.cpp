/*
 * Pairs a server module, which holds the SQL datasets, providers and database work for users,
 * groups, menus and their functions, with a client module that holds the client datasets and
 * passes its database and service calls on to that server. Building the client registers it in
 * udmGeral1::dmGeral1, wires the dataset events and, last, installs a server; Servidor() throws
 * when there is none. Paged queries keep state in the server between calls: ConsultaSobDemanda
 * reads a cursor on a cloned connection, and LiberaConsultaSobDemanda frees both. Trigger, signing
 * and credit work is delegated to ServicosGerais. The LGPD log calls and the status translation
 * need no server.
 */
#include "modules/general/udmGeral1.h"

#include <QStringList>

#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLConnection.h"
#include "core/conexao/SQLDataSetQuor.h"
#include "core/conexao/udmConexao.h"
#include "core/ponte/PonteWeb.h"
#include "modules/general/ServicosGerais.h"
#include "platform/data/Transaction.h"
#include "platform/encoding/AnsiText.h"

namespace {

using udmConexao::Conexao;

// Items separated by commas or blanks; a double-quoted item may hold either and loses its quotes.
QStringList Itens(const QString &Lista) {
  QStringList itens;
  QString atual;
  // temItem records that an item has begun, which an empty atual can't show: a pair of quotes with
  // nothing inside still counts as an item, while the gap in "10,,20" does not.
  bool temItem = false, aspas = false;
  for (const QChar c : Lista) {
    if (aspas) {
      // Inside quotes only the closing quote is special, so commas and blanks are kept. If it
      // never comes, the rest of the text becomes part of this item.
      if (c == u'"') aspas = false;
      else atual += c;
    } else if (c == u'"') {
      // A quote in the middle of an item does not start a new one: a"b c"d gives the single item
      // ab cd.
      aspas = temItem = true;
    } else if (c == u',' || c.isSpace()) {
      // Both separators end the current item. In "10, 20" the comma stores 10, and the blank after
      // it finds temItem false and adds nothing, so the result is 10 and 20.
      if (temItem || c == u',') {
        if (temItem || !atual.isEmpty()) itens << atual;
      }
      atual.clear();
      temItem = false;
    } else {
      atual += c;
      temItem = true;
    }
  }
  // The last item has no separator after it, so it is stored here; a trailing comma leaves temItem
  // false and adds no empty item.
  if (temItem) itens << atual;
  return itens;
}

}  // namespace

// --- server ---------------------------------------------------------------------------------

TdmGeral1Server::TdmGeral1Server(QObject *Owner)
    : TModuloServidor(Owner, TOpcoesModuloServidor{.ReescreveNaCriacao = true}),
      sdsConsultaLoc(CriaSQLDataSet(QStringLiteral("sdsConsultaLoc"))),
      sdsConsultaSobDem(CriaSQLDataSet(QStringLiteral("sdsConsultaSobDem"))) {
  // One row of the table below: the suffix shared by a dataset and its provider, the initial SQL,
  // and the flag handed to CriaProvider. Each row with an empty command has aceita true;
  // UsuarioFuncao and Usuario1 have it true as well, although they come with a query.
  struct Def {
    const char *nome, *comando;
    bool aceita;
    bool porChave = false;  // the caller's key fields find the row to update
  };
  // The suffix is part of the runtime names: "Grupo" becomes sdsGrupo and dspGrupo. Renaming a row
  // therefore changes the names under which both are created. sdsConsultaLoc and sdsConsultaSobDem
  // are created in the initializer list instead and get no provider here.
  static const Def defs[] = {
      {"GrupoMenu", "select * from GER_GRUPO_MENU where EMPRESA = :Empresa and REVENDA = :Revenda and GRUPO = :Grupo order by EMPRESA, REVENDA, MENU", false},
      {"Grupo", "select * from GER_GRUPO where GRUPO > -1 order by DES_GRUPO", false},
      {"Usuario", "select * from GER_USUARIO where USUARIO >= 0 order by LOGIN", false},
      {"Aux", "", true, true},
      {"UsuarioRevenda", "select * from GER_USUARIO_REVENDA where USUARIO = :USUARIO order by EMPRESA, REVENDA", false},
      {"UsuarioMenu", "select * from GER_USUARIO_MENU where USUARIO = :Usuario order by EMPRESA, REVENDA, MENU", false},
      {"UsuarioMenu1", "select * from GER_USUARIO_MENU where USUARIO = :Usuario order by EMPRESA, REVENDA, MENU", false},
      {"UsuarioRel", "", true},
      {"Relatorio", "", true},
      {"AuxDePara", "", true},
      {"Comissao", "", true},
      {"VeiculoSintegraPe", "", true},
      {"1CreditoICMS", "", true},
      {"6CreditoICMS", "", true},
      {"1NotasICMS", "", true},
      {"AuxMenu", "", true, true},
      {"AnaliseVeiculos", "", true},
      {"FuncaoUsuario", "select USUARIO, FUNCAO from GER_FUNCAO_USUARIO where USUARIO = :Usuario  order by FUNCAO", false},
      {"Funcao", "select FUNCAO, DES_FUNCAO, MODULOS from GER_FUNCAO where ATIVO = 'S' ORDER BY FUNCAO", false},
      {"GrupoFuncao", "select * from GER_GRUPO where GRUPO > -1 order by GRUPO", false},
      {"UsuarioFuncao", "select usuario, login, nome, grupo from GER_USUARIO where USUARIO >= 0 and usuario in (select usuario from ger_funcao_usuario where funcao = :FUNCAO) order by USUARIO", true},
      {"Usuario1", "select usuario, login, nome, grupo from GER_USUARIO where USUARIO >= 0  and usuario in (select usuario from ger_usuario_menu where empresa = :EMPRESA and revenda = :REVENDA and menu = :MENU) order by USUARIO", true},
      {"Grupo1", "select * from GER_GRUPO where GRUPO > -1 order by DES_GRUPO", false},
  };
  for (const Def &d : defs) {
    const QString sufixo = QString::fromLatin1(d.nome);
    TSQLDataSet &s = CriaSQLDataSet(QStringLiteral("sds") + sufixo, QString::fromLatin1(d.comando));
    data::Provider &p = CriaProvider(QStringLiteral("dsp") + sufixo, s, d.aceita);
    // Rows without porChave keep whatever update mode CriaProvider gave them; only Aux and AuxMenu
    // are changed.
    if (d.porChave) p.Mode = data::UpdateMode::WhereKeyOnly;
  }
}

// A paged query may still be half read at this point, so its cursor and its own connection are
// released while the members they use are still alive.
TdmGeral1Server::~TdmGeral1Server() { LiberaConsultaSobDemanda(); }

void TdmGeral1Server::FechaSds(const QString &pNomeSds) { SQLDataSet(pNomeSds).Close(); }

int TdmGeral1Server::ShowModalQuor() { return UAplicacao::ShowModalWeb(*this); }

// Turns a missing connection into a DataError, so callers can use the reference without a test.
// CriaGatilho and GravaFuncaoUsuario test Conexao() themselves because they report this failure as
// returned text.
TSQLConnection &TdmGeral1Server::ConexaoAtual() const {
  if (!Conexao()) throw data::DataError(QStringLiteral("Módulo servidor de usuários sem conexão"));
  return *Conexao();
}

// Returns text in every case: the generator's own answer, or one fixed error message when there is
// no connection or the generator refuses it. The database kind comes from BancoDados(), not from
// the caller's last argument.
QString TdmGeral1Server::CriaGatilho(const QString &pGatilho, const QString &pTabela, const QString &pTipo,
                                     const QString &pCampos, const QString &) {
  const QString erro = QStringLiteral("Erro ao criar a Trigger");
  if (!Conexao()) return erro;
  std::unique_ptr<ServicosGerais::TGeradorGatilho> gerador = ServicosGerais::NovoGeradorGatilho();
  if (!gerador->SetaConexao(*Conexao())) return erro;
  return gerador->CriaGatilho(pGatilho, pTabela, pTipo, pCampos, BancoDados());
}

// Reads the certificate data of the current company and branch, then has the XML signed at pTag.
// An empty array means that signing failed; a missing connection throws instead.
QByteArray TdmGeral1Server::ExecutaAssinatura(const QString &pXML, const QString &pTag) {
  auto st = ConexaoAtual().Prepare(
      QStringLiteral("SELECT PATH_CERTIFICADO, PASSWORD_CERTIFICADO, NFE_CERTIFICADO FROM GER_REVENDA  WHERE EMPRESA = "
                     ":EMPRESA AND REVENDA = :REVENDA"));
  // Without an Aplicacao object both keys become 0, so the lookup still runs, but for company 0
  // and branch 0.
  st->SetParam(QStringLiteral("EMPRESA"), Aplicacao ? Aplicacao->Empresa() : 0);
  st->SetParam(QStringLiteral("REVENDA"), Aplicacao ? Aplicacao->Revenda() : 0);
  st->Execute();
  QString caminho, senha, serie;
  // Only the first row is used. With no row the three strings stay empty and the signer is still
  // called with them.
  if (st->Fetch()) {
    caminho = st->GetValue(0).toString();
    senha = st->GetValue(1).toString();
    serie = st->GetValue(2).toString();
    st->CloseCursor();
  }
  QString assinado, mensagem;
  // The stored password goes through DeCript before use; an empty one skips that step and is
  // passed on empty.
  if (!senha.isEmpty()) senha = ZynUtils::DeCript(senha);
  if (!ServicosGerais::AssinadorXml().AssinaXml(pTag, pXML, serie, assinado, mensagem, caminho, senha))
    return {};
  // The result is bytes in Windows-1252, not UTF-8, so the caller must not decode it as UTF-8.
  return encoding::ToWindows1252(assinado);
}

// Can be called at any time, even when nothing is open. Errors from closing are swallowed because
// this runs in the destructor, where an escaping exception would end the program, and in a catch
// block, where it would replace the error being reported. The reset calls run whether or not
// closing worked.
void TdmGeral1Server::LiberaConsultaSobDemanda() {
  try {
    if (cursorSobDem_) cursorSobDem_->CloseCursor();
  } catch (...) {
  }
  // The cursor was prepared on SQLConnAux, so it has to go before that connection does.
  cursorSobDem_.reset();
  // The dataset may still point at the cloned connection. It is moved back to the shared one
  // before the clone is destroyed, or it would keep a dangling pointer.
  sdsConsultaSobDem.SQLConnection = Conexao();
  try {
    if (SQLConnAux) SQLConnAux->Close();
  } catch (...) {
  }
  SQLConnAux.reset();
}

// Loads the next page into pcds and returns true once the rows have run out. With 250 rows and
// pMaxReg 100, the calls load 100, 100 and 50 rows and return false, false, true. With exactly 200
// rows the second call still returns false, and a third finds no row and returns true. A pMaxReg
// of 0 or less never matches the counter, so everything is read at once.
bool TdmGeral1Server::ConsultaSobDemanda(const QString &pSQL, int pMaxReg, bool pContinuacao,
                                         data::ClientDataSet &pcds) {
  try {
    // With pContinuacao true, pSQL is ignored and reading goes on from the open cursor. A new
    // query first drops the previous one, so each server module can have only one paged query in
    // progress.
    if (!pContinuacao) {
      LiberaConsultaSobDemanda();
      // A session of its own: the pages are read at the caller's pace, outside the shared
      // connection's transactions.
      SQLConnAux = ConexaoAtual().Clona();
      sdsConsultaSobDem.SQLConnection = SQLConnAux.get();
      // The language is a session setting in SQL Server, so the new session needs it set before
      // the query runs; it also decides how date text is interpreted.
      if (BancoDados() == u"SQLSERVER") SQLConnAux->ExecuteDirect(QStringLiteral("SET LANGUAGE 'Brazilian'"));
      sdsConsultaSobDem.SetCommandText(pSQL);
      // The dataset itself is never opened here, so its BeforeOpen handler is called by hand. It
      // must run before Prepare, which reads CommandText() and so picks up any change the handler
      // made to the SQL.
      if (sdsConsultaSobDem.BeforeOpen) sdsConsultaSobDem.BeforeOpen(sdsConsultaSobDem);
      cursorSobDem_ = SQLConnAux->Prepare(sdsConsultaSobDem.CommandText());
      // Dataset parameters that the prepared statement doesn't have are skipped rather than set.
      for (const data::Param &p : sdsConsultaSobDem.Params())
        if (cursorSobDem_->HasParam(p.Name())) cursorSobDem_->SetParam(p.Name(), p.Value(), p.DataType());
      cursorSobDem_->Execute();
    }

    // The structure is rebuilt for every page, continuations included, so pcds holds only the
    // current page and the rows of the page before are gone.
    pcds.Close();
    pcds.ClearFields();
    pcds.FieldDefs().Clear();
    // A continuation after the last page, or after an error, finds no cursor. It reports
    // completion and leaves pcds closed and without fields, so callers must not assume it is open
    // when the answer is true.
    if (!cursorSobDem_) return true;
    const std::vector<data::ColumnInfo> &colunas = cursorSobDem_->Columns();
    for (const data::ColumnInfo &c : colunas) {
      QString nome = c.name;
      // Joins can return the same column name twice, and a field name must be unique. The suffix
      // is added to the original name each time, so three columns NOME become NOME, NOME_1 and
      // NOME_2.
      for (int n = 1; pcds.FieldDefs().IndexOf(nome) >= 0; ++n) nome = c.name + u'_' + QString::number(n);
      // A column whose type the driver can't tell is defined as a string.
      data::FieldDef &d = pcds.FieldDefs().Add(nome, c.type == data::FieldType::Unknown ? data::FieldType::String : c.type,
                                               c.size);
      d.precision = c.precision;
      d.scale = c.scale;
    }
    pcds.CreateDataSet();
    // With the change log on, the loaded rows would count as pending inserts. It is off only
    // during loading, so later edits by the user are recorded.
    pcds.SetLogChanges(false);
    bool completo = false;
    int lidos = 0;
    QVariantList valores;
    for (;;) {
      if (!cursorSobDem_->Fetch()) {
        completo = true;
        break;
      }
      valores.clear();
      // Values are matched to fields by position, which works because the field definitions were
      // added in column order.
      for (int i = 0; i < int(colunas.size()); ++i) valores << cursorSobDem_->GetValue(i);
      pcds.AppendRecord(valores);
      // Stops right after the last row of the page without fetching another one, since a row
      // fetched here and not stored would be missing from the next page.
      if (++lidos == pMaxReg) break;
    }
    pcds.SetLogChanges(true);
    pcds.First();
    // Once the rows have run out, the extra session is closed at once instead of waiting for the
    // next query or the destructor.
    if (completo) LiberaConsultaSobDemanda();
    return completo;
  } catch (...) {
    // After a failure the query can't be continued: cursor and connection are freed, then the
    // original error goes on to the caller.
    LiberaConsultaSobDemanda();
    throw;
  }
}

bool TdmGeral1Server::AnaliseCreditoCPF(double CPF, int Empresa, int Revenda, bool &AnaliseAprovada,
                                        QString &MensagemErro, const QString &pLocal) {
  // A new service object is made for each call, so nothing is kept between calls. It receives the
  // connection, company and branch through SetaConexao before the analysis is requested.
  auto m = ServicosGerais::NovoICarrosMetodos(true);
  m->SetaConexao(ConexaoAtual(), Empresa, Revenda);
  return m->AnaliseCreditoCPF(CPF, Empresa, Revenda, AnaliseAprovada, MensagemErro, pLocal);
}

bool TdmGeral1Server::AnaliseCreditoRealizada(double CPF, double Cliente, int Empresa, int Revenda,
                                              bool &AnaliseAprovada, const QString &pLocal) {
  auto m = ServicosGerais::NovoICarrosMetodos(true);
  m->SetaConexao(ConexaoAtual(), Empresa, Revenda);
  return m->AnaliseCreditoRealizada(CPF, Cliente, Empresa, Revenda, AnaliseAprovada, pLocal);
}

QString TdmGeral1Server::ICarrosServico30(int pEmpresa, int pRevenda, const QString &pCNPJ, const QString &pSistema,
                                          const QString &pOperacao, bool pFuncionalidadesItau, bool pUsaCross_Sell) {
  return ServicosGerais::NovoICarrosMetodos(true)->ICarrosServico30(
      ConexaoAtual(), pEmpresa, pRevenda, pCNPJ, pSistema, pOperacao, pFuncionalidadesItau, pUsaCross_Sell);
}

// There is no message parameter here, so true tells the caller only that nothing was thrown.
bool TdmGeral1Server::ICarrosServico60(int pEmpresa, int pRevenda, int pProposta, int pSequencia,
                                       const QString &pOrigem, double pValVeiculo, double pValAcessorios,
                                       double pValEntrada, int pPrazo) {
  ServicosGerais::NovoICarrosMetodos(true)->ICarrosServico60(ConexaoAtual(), pEmpresa, pRevenda, pProposta, pSequencia,
                                                             pOrigem, pValVeiculo, pValAcessorios, pValEntrada, pPrazo);
  return true;
}

bool TdmGeral1Server::ICarrosServico61(int pEmpresa, int pRevenda, int pProposta, int pSequencia,
                                       const QString &pOrigem, double pValVeiculo, double pValAcessorios,
                                       double pValEntrada, data::ClientDataSet &pcdsPrazo, QString &MensagemErro) {
  ServicosGerais::NovoICarrosMetodos(true)->ICarrosServico61(ConexaoAtual(), pEmpresa, pRevenda, pProposta, pSequencia,
                                                             pOrigem, pValVeiculo, pValAcessorios, pValEntrada,
                                                             pcdsPrazo, MensagemErro);
  return true;
}

bool TdmGeral1Server::ICarrosSimulacao61(int pEmpresa, int pRevenda, int pCliente, int pAnoFabricacao,
                                         int pAnoModelo, int pPrazo, const QString &pCodModelo,
                                         const QString &pNovoUsado, double pValVeiculo, double pValAcessorios,
                                         double pValEntrada, data::ClientDataSet &pcdsPrazo, QString &MensagemErro) {
  ServicosGerais::NovoICarrosMetodos(true)->ICarrosSimulacao61(
      ConexaoAtual(), pEmpresa, pRevenda, pCliente, pAnoFabricacao, pAnoModelo, pPrazo, pCodModelo, pNovoUsado,
      pValVeiculo, pValAcessorios, pValEntrada, pcdsPrazo, MensagemErro);
  return true;
}

bool TdmGeral1Server::ICarrosServico62(int pEmpresa, int pRevenda, const QString &pTransacaoID, double &pValVeiculo,
                                       double &pValAcessorios, double &pValEntrada, double &pValParcela,
                                       double &pValRetFinanceiro, int &pPrazo, bool &pContratoEmitido,
                                       QString &pTabRetorno, QString &pPropostaItau, QString &pSituacao,
                                       QString &MensagemErro) {
  // As for 60, 61 and the simulation, the outcome travels in the var parameters (MensagemErro among
  // them); the answer is always true.
  ServicosGerais::NovoICarrosMetodos(true)->ICarrosServico62(
      ConexaoAtual(), pEmpresa, pRevenda, pTransacaoID, pValVeiculo, pValAcessorios, pValEntrada, pValParcela,
      pValRetFinanceiro, pPrazo, pContratoEmitido, pTabRetorno, pPropostaItau, pSituacao, MensagemErro);
  return true;
}

QString TdmGeral1Server::ICarrosServico76(int pEmpresa, int pRevenda, const QString &pPlaca) {
  return ServicosGerais::NovoICarrosMetodos(true)->ICarrosServico76(ConexaoAtual(), pEmpresa, pRevenda, pPlaca);
}

QString TdmGeral1Server::GravaFuncaoUsuario(const QString &pLista, int pUsuario) {
  // Every item is checked before anything is deleted, and the delete and the inserts stay
  // together, so a bad list never leaves the user with part of his rights: inside a transaction
  // the caller holds, a savepoint takes them back.
  std::vector<int> funcoes;
  // An empty list passes this loop with no items, and the delete below then removes all functions
  // of the user without adding any.
  for (const QString &item : Itens(pLista)) {
    bool ok = false;
    // The trim matters for quoted items, which can keep blanks: "10 " in quotes is read as 10.
    // Text such as 3x fails the conversion and rejects the whole list.
    const int f = item.trimmed().toInt(&ok);
    if (!ok) return QStringLiteral("Função inválida: \"") + item + QStringLiteral("\"");
    funcoes.push_back(f);
  }
  // Reported as text, like the other failures of this method; an empty result means success.
  if (!Conexao()) return QStringLiteral("Módulo servidor de usuários sem conexão");
  data::Connection &con = *Conexao();
  try {
    data::InTransactionWhole(con, [&] {
      auto del = con.Prepare(QStringLiteral("delete from GER_FUNCAO_USUARIO where USUARIO = :USUARIO"));
      del->SetParam(QStringLiteral("USUARIO"), pUsuario);
      del->Execute();
      auto ins =
          con.Prepare(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (:USUARIO, :FUNCAO)"));
      // The insert is prepared once and run for each number. Duplicates are not removed, so
      // "10,10" tries to insert the same pair twice, and an error from the database undoes the
      // delete too.
      for (int f : funcoes) {
        ins->SetParam(QStringLiteral("USUARIO"), pUsuario);
        ins->SetParam(QStringLiteral("FUNCAO"), f);
        ins->Execute();
      }
    });
    return {};
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  }
}

// --- client ---------------------------------------------------------------------------------

TdmGeral1::TdmGeral1(QObject *Owner)
    : TModuloCliente(Owner, /*IgnoraCaixa=*/true),
      cdsGrupoMenu(CriaClientDataSet(QStringLiteral("cdsGrupoMenu"))),
      cdsGrupo(CriaClientDataSet(QStringLiteral("cdsGrupo"))),
      cdsUsuario(CriaClientDataSet(QStringLiteral("cdsUsuario"))),
      cdsAux(CriaClientDataSet(QStringLiteral("cdsAux"))),
      cdsUsuarioRevenda(CriaClientDataSet(QStringLiteral("cdsUsuarioRevenda"))),
      cdsUsuarioMenu(CriaClientDataSet(QStringLiteral("cdsUsuarioMenu"))),
      cdsUsuarioMenu1(CriaClientDataSet(QStringLiteral("cdsUsuarioMenu1"))),
      cdsUsuarioRel(CriaClientDataSet(QStringLiteral("cdsUsuarioRel"))),
      cdsRelatorio(CriaClientDataSet(QStringLiteral("cdsRelatorio"))),
      cdsAuxDePara(CriaClientDataSet(QStringLiteral("cdsAuxDePara"))),
      cdsComissao(CriaClientDataSet(QStringLiteral("cdsComissao"))),
      cdsVeiculoSintegraPe(CriaClientDataSet(QStringLiteral("cdsVeiculoSintegraPe"))),
      cds1CreditoICMS(CriaClientDataSet(QStringLiteral("cds1CreditoICMS"))),
      cds6CreditoICMS(CriaClientDataSet(QStringLiteral("cds6CreditoICMS"))),
      cds1NotasICMS(CriaClientDataSet(QStringLiteral("cds1NotasICMS"))),
      cdsAuxMenu(CriaClientDataSet(QStringLiteral("cdsAuxMenu"))),
      cdsFuncaoUsuario(CriaClientDataSet(QStringLiteral("cdsFuncaoUsuario"))),
      cdsFuncao(CriaClientDataSet(QStringLiteral("cdsFuncao"))),
      cdsGrupoFuncao(CriaClientDataSet(QStringLiteral("cdsGrupoFuncao"))),
      cdsUsuarioFuncao(CriaClientDataSet(QStringLiteral("cdsUsuarioFuncao"))),
      cdsUsuario1(CriaClientDataSet(QStringLiteral("cdsUsuario1"))),
      cdsGrupo1(CriaClientDataSet(QStringLiteral("cdsGrupo1"))),
      sdsAnaliseVeiculos(CriaSQLDataSetQuor(QStringLiteral("sdsAnaliseVeiculos"))),
      cdsCredline(QStringLiteral("cdsCredline")) {
  // The most recently built instance becomes the global one.
  udmGeral1::dmGeral1 = this;
  for (data::ClientDataSet *d : {&cdsGrupoMenu, &cdsUsuarioRevenda, &cdsUsuarioMenu})
    UModuloDados::InstalaEventosPadrao(*d);
  for (data::ClientDataSet *d : {&cdsUsuarioMenu1, &cdsFuncaoUsuario}) {
    UModuloDados::InstalaEventosPadrao(*d);
    // Must follow the installation of the standard events so that the empty handler is the one
    // that stays.
    d->OnReconcileError = nullptr;
  }
  // These four get only the standard reconcile handler, not the full set of standard events.
  for (data::ClientDataSet *d : {&cdsGrupo, &cdsAux, &cdsUsuarioRel, &cdsRelatorio})
    d->OnReconcileError = UModuloDados::cdsPadraoReconcileError;
  cdsUsuario.AfterPost = ServicosGerais::AplicaGravacaoComLog;  // the change log goes in with the record
  cdsUsuario.AfterCancel = UModuloDados::cdsPadraoAfterCancel;
  cdsUsuario.OnReconcileError = UModuloDados::cdsPadraoReconcileError;
  // The three handlers work as a set with AfterPost: log data is prepared before the change and
  // used when the change is applied. They capture this, so they must not be called after the
  // module is gone.
  cdsUsuario.BeforePost = [this](data::ClientDataSet &ds) { cdsUsuarioBeforePost(ds); };
  cdsUsuario.BeforeDelete = [this](data::ClientDataSet &ds) { cdsUsuarioBeforeDelete(ds); };
  cdsUsuario.AfterDelete = [this](data::ClientDataSet &ds) { cdsUsuarioAfterDelete(ds); };
  // Default values for a new user, set before the caller fills in the record and free to be
  // changed until it is posted.
  cdsUsuario.AfterInsert = [](data::ClientDataSet &ds) {
    ds.SetFieldValues(QStringLiteral("ATIVO"), QStringLiteral("S"));
    ds.SetFieldValues(QStringLiteral("STATUS"), QStringLiteral("U"));
  };
  cdsUsuario.AfterOpen = [](data::ClientDataSet &ds) {
    // A CPF has 11 digits but is formatted as a number, which loses leading zeros; the format
    // shows 1234567890 as 01234567890. A query without that column is accepted, because FindField
    // then returns null.
    if (data::Field *f = ds.FindField(QStringLiteral("CPF"))) f->DisplayFormat = QStringLiteral("00000000000");
  };
  // Comes last, when the datasets and their handlers are ready; from here on Servidor() has a
  // server to return.
  SetaConexao();
}

TdmGeral1::~TdmGeral1() {
  LiberaComponentes();
  // Cleared only if it still points here, since a module built later may have taken the global
  // pointer and must keep it.
  if (udmGeral1::dmGeral1 == this) udmGeral1::dmGeral1 = nullptr;
}

// Hands ownership of a new server to the module, bound to the connection of the shared connection
// module. A new server starts with no paged query, so a page sequence begun on an earlier one
// can't be continued on it.
void TdmGeral1::SetaConexao() {
  InstalaServidor(std::make_unique<TdmGeral1Server>(), Conexao().SQLConnection).CriadmServer();
}

// The unchecked cast relies on SetaConexao installing a TdmGeral1Server; installing another type
// there would make it invalid.
TdmGeral1Server &TdmGeral1::Servidor() const {
  auto *s = static_cast<TdmGeral1Server *>(ServidorAtual());
  if (!s) throw data::DataError(QStringLiteral("Módulo servidor de usuários não criado"));
  return *s;
}

QString TdmGeral1::GravaFuncaoUsuario(const QString &pLista, int pUsuario) {
  return Servidor().GravaFuncaoUsuario(pLista, pUsuario);
}

void TdmGeral1::cdsUsuarioBeforePost(data::ClientDataSet &DataSet) {
  ServicosGerais::LogAntesDeGravar(DataSet, QStringLiteral("GER_USUARIO"), {QStringLiteral("USUARIO")});
}

// The record can't be read once it is deleted, so a copy is put in cdsLcDelete for
// cdsUsuarioAfterDelete to use.
void TdmGeral1::cdsUsuarioBeforeDelete(data::ClientDataSet &DataSet) {
  ServicosGerais::CopiaAntesDeExcluir(DataSet, cdsLcDelete);
}

// Runs after the row has left the dataset, and so takes the old values from the copy, with USUARIO
// as the key.
void TdmGeral1::cdsUsuarioAfterDelete(data::ClientDataSet &DataSet) {
  ServicosGerais::AplicaExclusaoComLog(DataSet, cdsLcDelete.get(), QStringLiteral("GER_USUARIO"),
                                       {QStringLiteral("USUARIO")});
}

QString TdmGeral1::CriaGatilho(const QString &pGatilho, const QString &pTabela, const QString &pTipo,
                               const QString &pCampos, const QString &pBancoDados) {
  return Servidor().CriaGatilho(pGatilho, pTabela, pTipo, pCampos, pBancoDados);
}

QByteArray TdmGeral1::ExecutaAssinatura(const QString &pXML, const QString &pTag) {
  return Servidor().ExecutaAssinatura(pXML, pTag);
}

// The cursor lives in the server that all callers of this module share. If a second caller starts
// a query between two pages of the first, the first caller's next page comes from the second
// query.
bool TdmGeral1::ConsultaSobDemanda(const QString &pSQL, int pMaxReg, bool pContinuacao, data::ClientDataSet &pcds) {
  return Servidor().ConsultaSobDemanda(pSQL, pMaxReg, pContinuacao, pcds);
}

bool TdmGeral1::AnaliseCreditoCPF(double CPF, int Empresa, int Revenda, bool &AnaliseAprovada, QString &MensagemErro,
                                  const QString &pLocal) {
  return Servidor().AnaliseCreditoCPF(CPF, Empresa, Revenda, AnaliseAprovada, MensagemErro, pLocal);
}

bool TdmGeral1::AnaliseCreditoRealizada(double CPF, double Cliente, int Empresa, int Revenda, bool &AnaliseAprovada,
                                        const QString &pLocal) {
  return Servidor().AnaliseCreditoRealizada(CPF, Cliente, Empresa, Revenda, AnaliseAprovada, pLocal);
}

QString TdmGeral1::ICarrosServico30(int pEmpresa, int pRevenda, const QString &pCNPJ, const QString &pSistema,
                                    const QString &pOperacao, bool pFuncionalidadesItau, bool pUsaCross_Sell) {
  return Servidor().ICarrosServico30(pEmpresa, pRevenda, pCNPJ, pSistema, pOperacao, pFuncionalidadesItau,
                                     pUsaCross_Sell);
}

bool TdmGeral1::ICarrosServico60(int pEmpresa, int pRevenda, int pProposta, int pSequencia, const QString &pOrigem,
                                 double pValVeiculo, double pValAcessorios, double pValEntrada, int pPrazo) {
  return Servidor().ICarrosServico60(pEmpresa, pRevenda, pProposta, pSequencia, pOrigem, pValVeiculo, pValAcessorios,
                                     pValEntrada, pPrazo);
}

bool TdmGeral1::ICarrosServico61(int pEmpresa, int pRevenda, int pProposta, int pSequencia, const QString &pOrigem,
                                 double pValVeiculo, double pValAcessorios, double pValEntrada,
                                 data::ClientDataSet &pcdsPrazo, QString &MensagemErro) {
  return Servidor().ICarrosServico61(pEmpresa, pRevenda, pProposta, pSequencia, pOrigem, pValVeiculo, pValAcessorios,
                                     pValEntrada, pcdsPrazo, MensagemErro);
}

bool TdmGeral1::ICarrosSimulacao61(int pEmpresa, int pRevenda, int pCliente, int pAnoFabricacao, int pAnoModelo,
                                   int pPrazo, const QString &pCodModelo, const QString &pNovoUsado,
                                   double pValVeiculo, double pValAcessorios, double pValEntrada,
                                   data::ClientDataSet &pcdsPrazo, QString &MensagemErro) {
  return Servidor().ICarrosSimulacao61(pEmpresa, pRevenda, pCliente, pAnoFabricacao, pAnoModelo, pPrazo, pCodModelo,
                                       pNovoUsado, pValVeiculo, pValAcessorios, pValEntrada, pcdsPrazo, MensagemErro);
}

bool TdmGeral1::ICarrosServico62(int pEmpresa, int pRevenda, const QString &pTransacaoID, double &pValVeiculo,
                                 double &pValAcessorios, double &pValEntrada, double &pValParcela,
                                 double &pValRetFinanceiro, int &pPrazo, bool &pContratoEmitido, QString &pTabRetorno,
                                 QString &pPropostaItau, QString &pSituacao, QString &MensagemErro) {
  return Servidor().ICarrosServico62(pEmpresa, pRevenda, pTransacaoID, pValVeiculo, pValAcessorios, pValEntrada,
                                     pValParcela, pValRetFinanceiro, pPrazo, pContratoEmitido, pTabRetorno,
                                     pPropostaItau, pSituacao, MensagemErro);
}

QString TdmGeral1::ICarrosServico76(int pEmpresa, int pRevenda, const QString &pPlaca) {
  return Servidor().ICarrosServico76(pEmpresa, pRevenda, pPlaca);
}

void TdmGeral1::FechaSds(const QString &pNomeSds) { Servidor().FechaSds(pNomeSds); }

int TdmGeral1::ShowModalQuor() { return Servidor().ShowModalQuor(); }

void TdmGeral1::CriaLogLgpd(int Key) {
  // The log object is optional: without it this call and AdicionaLogLgpd do nothing.
  if (ServicosGerais::LogLgpd) ServicosGerais::LogLgpd->CriaLogLgpd(Key);
}

void TdmGeral1::AdicionaLogLgpd(int Key, int PEmpresa, int PRevenda, int PUsuario, int PCliente,
                                const QString &PProcesso, const QString &PTipoDeInformacao,
                                const QString &PInstituicao, const QString &PCnpj,
                                const QString &PJSONDadosEnviados) {
  if (ServicosGerais::LogLgpd)
    ServicosGerais::LogLgpd->AdicionaLogLgpd(Key, PEmpresa, PRevenda, PUsuario, PCliente, PProcesso, PTipoDeInformacao,
                                             PInstituicao, PCnpj, PJSONDadosEnviados);
}

QString TdmGeral1::MontaDadosEnviadosLgpd(const QString &PNome, const QString &PEndereco, const QString &PCidade,
                                          const QString &PBairro, const QString &PUF, const QString &PCep,
                                          const QString &PTelefone) {
  // Without the log object the result is an empty string, not an error.
  return ServicosGerais::LogLgpd
             ? ServicosGerais::LogLgpd->MontaDadosEnviadosLgpd(PNome, PEndereco, PCidade, PBairro, PUF, PCep, PTelefone)
             : QString();
}

// False can mean either that there is no log object or that the object itself answered false.
bool TdmGeral1::EnviaLogLgpd(int Key) { return ServicosGerais::LogLgpd && ServicosGerais::LogLgpd->EnviaLogLgpd(Key); }

int TdmGeral1::BuscaCodCliente(const QString &CPF) {
  // 0 is also the answer when there is no log object, so it doesn't prove that the CPF was looked
  // up.
  return ServicosGerais::LogLgpd ? ServicosGerais::LogLgpd->BuscaCodCliente(CPF) : 0;
}

QString TdmGeral1::BuscaSituacaoItauTraduzida(const QString &pStatus) {
  static const std::pair<const char16_t *, const char16_t *> tabela[] = {
      {u"CANCELLED", u"Cancelada"},
      {u"PRE_APPROVED", u"Pré aprovada"},
      {u"PROCESSING", u"Em análise"},
      {u"ERROR", u"Erro"},
      {u"APPROVED_WITH_PENDENCIES", u"Aprovada com aval."},
      {u"MISSING_REQUIRED_FIELDS", u"Falta campos para análise"},
      {u"PENDING", u"Pendente"},
      {u"APPROVED", u"Aprovada"},
      {u"CAN_APPROVE", u"Enviar avalista"},
      {u"REJECTED", u"Recusada"},
  };
  // The whole text is compared and case counts, so APPROVED can't match PRE_APPROVED and the order
  // of the table doesn't matter.
  for (const auto &[status, texto] : tabela)
    if (pStatus == QStringView(status)) return QString::fromUtf16(texto);
  // An unknown status is returned as it came, so a new code, or "approved" in lower case, appears
  // untranslated instead of blank.
  return pStatus;
}
