#include "modules/general/udmGeral1.h"

#include <QStringList>

#include "core/conexao/udmConexao.h"

namespace {

TdmConexao &Conexao() {
  if (!udmConexao::dmConexao) throw data::DataError(QStringLiteral("Módulo de conexão não criado"));
  return *udmConexao::dmConexao;
}

// Items separated by commas or blanks; a double-quoted item may hold either and loses its quotes.
QStringList Itens(const QString &Lista) {
  QStringList itens;
  QString atual;
  bool temItem = false, aspas = false;
  for (const QChar c : Lista) {
    if (aspas) {
      if (c == u'"') aspas = false;
      else atual += c;
    } else if (c == u'"') {
      aspas = temItem = true;
    } else if (c == u',' || c.isSpace()) {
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
  if (temItem) itens << atual;
  return itens;
}

}  // namespace

// --- server ---------------------------------------------------------------------------------

TdmGeral1Server::TdmGeral1Server(QObject *Owner)
    : TModuloServidor(Owner, TOpcoesModuloServidor{.ReescreveNaCriacao = true}),
      sdsConsultaLoc(CriaSQLDataSet(QStringLiteral("sdsConsultaLoc"))) {
  struct Def {
    const char *nome, *comando;
    bool aceita;
  };
  static const Def defs[] = {
      {"GrupoMenu", "select * from GER_GRUPO_MENU where EMPRESA = :Empresa and REVENDA = :Revenda and GRUPO = :Grupo order by EMPRESA, REVENDA, MENU", false},
      {"Grupo", "select * from GER_GRUPO where GRUPO > -1 order by DES_GRUPO", false},
      {"Usuario", "select * from GER_USUARIO where USUARIO >= 0 order by LOGIN", false},
      {"Aux", "", true},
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
      {"AuxMenu", "", true},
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
    CriaProvider(QStringLiteral("dsp") + sufixo, s, d.aceita);
  }
}

void TdmGeral1Server::FechaSds(const QString &pNomeSds) { SQLDataSet(pNomeSds).Close(); }

QString TdmGeral1Server::GravaFuncaoUsuario(const QString &pLista, int pUsuario) {
  // Every item is checked before anything is deleted, and the delete and the inserts commit
  // together, so a bad list never leaves the user with part of his rights.
  std::vector<int> funcoes;
  for (const QString &item : Itens(pLista)) {
    bool ok = false;
    const int f = item.trimmed().toInt(&ok);
    if (!ok) return QStringLiteral("Função inválida: \"") + item + QStringLiteral("\"");
    funcoes.push_back(f);
  }
  if (!Conexao()) return QStringLiteral("Módulo servidor de usuários sem conexão");
  data::Connection &con = *Conexao();
  const bool propria = !con.InTransaction();
  try {
    if (propria) con.StartTransaction();
    auto del = con.Prepare(QStringLiteral("delete from GER_FUNCAO_USUARIO where USUARIO = :USUARIO"));
    del->SetParam(QStringLiteral("USUARIO"), pUsuario);
    del->Execute();
    auto ins = con.Prepare(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (:USUARIO, :FUNCAO)"));
    for (int f : funcoes) {
      ins->SetParam(QStringLiteral("USUARIO"), pUsuario);
      ins->SetParam(QStringLiteral("FUNCAO"), f);
      ins->Execute();
    }
    if (propria) con.Commit();
    return {};
  } catch (const std::exception &e) {
    if (propria && con.InTransaction()) {
      try {
        con.Rollback();
      } catch (...) {
      }
    }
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
      cdsCredline(QStringLiteral("cdsCredline")) {
  udmGeral1::dmGeral1 = this;
  for (data::ClientDataSet *d : {&cdsGrupoMenu, &cdsUsuarioRevenda, &cdsUsuarioMenu})
    UModuloDados::InstalaEventosPadrao(*d);
  for (data::ClientDataSet *d : {&cdsUsuarioMenu1, &cdsFuncaoUsuario}) {
    UModuloDados::InstalaEventosPadrao(*d);
    d->OnReconcileError = nullptr;
  }
  cdsUsuario.AfterInsert = [](data::ClientDataSet &ds) {
    ds.SetFieldValues(QStringLiteral("ATIVO"), QStringLiteral("S"));
    ds.SetFieldValues(QStringLiteral("STATUS"), QStringLiteral("U"));
  };
  cdsUsuario.AfterOpen = [](data::ClientDataSet &ds) {
    if (data::Field *f = ds.FindField(QStringLiteral("CPF"))) f->DisplayFormat = QStringLiteral("00000000000");
  };
  SetaConexao();
}

TdmGeral1::~TdmGeral1() {
  LiberaComponentes();
  if (udmGeral1::dmGeral1 == this) udmGeral1::dmGeral1 = nullptr;
}

void TdmGeral1::SetaConexao() {
  InstalaServidor(std::make_unique<TdmGeral1Server>(), Conexao().SQLConnection).CriadmServer();
}

TdmGeral1Server &TdmGeral1::Servidor() const {
  auto *s = static_cast<TdmGeral1Server *>(ServidorAtual());
  if (!s) throw data::DataError(QStringLiteral("Módulo servidor de usuários não criado"));
  return *s;
}

QString TdmGeral1::GravaFuncaoUsuario(const QString &pLista, int pUsuario) {
  return Servidor().GravaFuncaoUsuario(pLista, pUsuario);
}

void TdmGeral1::FechaSds(const QString &pNomeSds) { Servidor().FechaSds(pNomeSds); }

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
  for (const auto &[status, texto] : tabela)
    if (pStatus == QStringView(status)) return QString::fromUtf16(texto);
  return pStatus;
}
