/*
 * Stores data-lake sends as rows of GER_FILA_DATALAKE and posts them from background threads.
 * Grava inserts a row that is due at once; a worker picks the oldest due row, reserves it by
 * moving its next attempt forward, commits, posts, and then deletes, reschedules or fails the row.
 * The database is the only hand-over between the two sides: Grava wakes nobody, so Avisa is called
 * after the commit, when the row can be seen. Workers share one Estado held by shared_ptr, which
 * lets a worker outlive the queue object.
 */
#include "modules/functions/FilaDataLake.h"

#include <QVariant>
#include <algorithm>
#include <chrono>

#include "common/http/RequisicaoHTTP.h"
#include "core/configuracao/Instalacao.h"

namespace FilaDataLake {

namespace {

// The order matters: Trabalha reads these columns by position, 0 to 10, and ComandosFila appends
// PROXIMA_TENTATIVA as position 11.
const QString kColunas = QStringLiteral(
    "ID, OPERACAO, CORPO, DLKAUTO, EMPRESA_NOME, CNPJ, RAZAO, IBGE, LOGIN, DTA_REFERENCIA, TENTATIVAS");

void Executa(data::Connection &c, const QString &sql, std::initializer_list<std::pair<const char *, QVariant>> p,
             long long *Linhas = nullptr) {
  auto st = c.Prepare(sql);
  for (const auto &[nome, valor] : p) st->SetParam(QString::fromLatin1(nome), valor);
  st->Execute();
  if (Linhas) *Linhas = st->RowsAffected();
}

QVariant Data(TDateTime t) { return QVariant::fromValue(t); }

// The pause before attempt n + 1 after n failed ones.
qint64 Espera(const TConfiguracaoFila &c, int n) {
  // With the defaults, n = 1 gives 30 s, n = 3 gives 120 s, and n = 8 reaches 3840 s and is cut to
  // 3600 s. Leaving the loop at the maximum also keeps a large n from overflowing the doubling.
  qint64 ms = c.EsperaInicialMs;
  for (int i = 1; i < n && ms < c.EsperaMaximaMs; ++i) ms *= 2;
  return std::min<qint64>(ms, c.EsperaMaximaMs);
}

}  // namespace

TConfiguracaoFila ConfiguracaoInstalacao() {
  TConfiguracaoFila c;
  // Missing text, anything that does not parse, zero and negative values give Padrao; a value
  // above Maximo is cut to it.
  auto le = [](const char *Chave, qint64 Padrao, qint64 Maximo) {
    bool ok = false;
    const qint64 v = Configuracao::ValorInstalacao(QString::fromLatin1(Chave), {}).trimmed().toLongLong(&ok);
    return ok && v > 0 ? std::min(v, Maximo) : Padrao;
  };
  constexpr qint64 kMaximoS = 7 * 24 * 3600;  // a week: the pause stays within an int of milliseconds
  c.MaximoTentativas = static_cast<int>(le("DATALAKE_MAXIMO_TENTATIVAS", c.MaximoTentativas, 1000000));
  // The setting is in seconds and the field in milliseconds, so the default is divided before the
  // call and the answer multiplied after it. The largest result, 604800000, fits an int.
  c.EsperaInicialMs = static_cast<int>(le("DATALAKE_ESPERA_INICIAL", c.EsperaInicialMs / 1000, kMaximoS) * 1000);
  c.EsperaMaximaMs = static_cast<int>(le("DATALAKE_ESPERA_MAXIMA", c.EsperaMaximaMs / 1000, kMaximoS) * 1000);
  // A maximum below the initial pause is raised to it: 600 s initial and 60 s maximum give a
  // constant 600 s.
  c.EsperaMaximaMs = std::max(c.EsperaMaximaMs, c.EsperaInicialMs);
  return c;
}

TComandosFila ComandosFila(const QString &BancoDados) {
  // A kind other than the two tested below gets the last pair of statements.
  const QString banco = BancoDados.trimmed().toUpper();
  // Rows marked 'F' never match, which is what keeps a failed send in the table without posting it
  // again. ID settles the order of sends due at the same moment.
  const QString devidos = kColunas + QStringLiteral(
                              ", PROXIMA_TENTATIVA from GER_FILA_DATALAKE where SITUACAO = 'P' and "
                              "PROXIMA_TENTATIVA <= :AGORA order by PROXIMA_TENTATIVA, ID");
  if (banco == u"SQLSERVER")
    return {QStringLiteral("select next value for GEN_GER_FILA_DATALAKE"), QStringLiteral("select top 1 ") + devidos};
  if (banco == u"ORACLE")
    // ROWNUM is given before ORDER BY sorts: the row is taken from the sorted selection.
    return {QStringLiteral("select GEN_GER_FILA_DATALAKE.NEXTVAL from DUAL"),
            QStringLiteral("select * from (select ") + devidos + QStringLiteral(") where ROWNUM <= 1")};
  return {QStringLiteral("select next value for GEN_GER_FILA_DATALAKE from RDB$DATABASE"),
          QStringLiteral("select first 1 ") + devidos};
}

qint64 Grava(data::Connection &Conexao, const TEnvioDataLake &Envio) {
  // Inside the caller's transaction nothing is committed or rolled back here; after an exception,
  // ending it is the caller's task.
  const bool propria = !Conexao.InTransaction();
  if (propria) Conexao.StartTransaction();
  try {
    auto gen = Conexao.Prepare(ComandosFila(Conexao.Kind()).ProximoId);
    gen->Execute();
    gen->Fetch();
    const qint64 id = gen->GetInt64(0);
    gen->CloseCursor();
    auto st = Conexao.Prepare(QStringLiteral(
        "insert into GER_FILA_DATALAKE (ID, OPERACAO, CORPO, DLKAUTO, EMPRESA_NOME, CNPJ, RAZAO, IBGE, LOGIN, "
        "DTA_REFERENCIA, DTA_INCLUSAO, TENTATIVAS, PROXIMA_TENTATIVA, SITUACAO) values (:ID, :OPERACAO, :CORPO, "
        ":DLKAUTO, :EMPRESA, :CNPJ, :RAZAO, :IBGE, :LOGIN, :REFERENCIA, :AGORA, 0, :AGORA, 'P')"));
    st->SetParam(QStringLiteral("ID"), QVariant(id), data::FieldType::LargeInt);
    st->SetParam(QStringLiteral("OPERACAO"), Envio.Operacao);
    st->SetParam(QStringLiteral("CORPO"), Envio.Corpo, data::FieldType::Memo);
    st->SetParam(QStringLiteral("DLKAUTO"), Envio.DlkAuto, data::FieldType::Memo);
    // Name, CNPJ, corporate name, IBGE and login are cut to the lengths given here, so the worker
    // may post a shortened copy; body and DlkAuto are stored whole.
    st->SetParam(QStringLiteral("EMPRESA"), Envio.Empresa.left(100));
    st->SetParam(QStringLiteral("CNPJ"), Envio.CNPJ.left(20));
    st->SetParam(QStringLiteral("RAZAO"), Envio.Razao.left(100));
    st->SetParam(QStringLiteral("IBGE"), Envio.Ibge.left(10));
    st->SetParam(QStringLiteral("LOGIN"), Envio.Login.left(60));
    st->SetParam(QStringLiteral("REFERENCIA"), Data(Envio.DataReferencia), data::FieldType::DateTime);
    st->SetParam(QStringLiteral("AGORA"), Data(runtime::Now()), data::FieldType::DateTime);
    st->Execute();
    if (propria) Conexao.Commit();
    return id;
  } catch (...) {
    // A failed Commit may already have ended the transaction, hence the second test.
    if (propria && Conexao.InTransaction()) Conexao.Rollback();
    throw;
  }
}

// The mutex guards avisos and vivos. The parameters, the post function and the settings are
// written before the first thread starts and only read afterwards. Several workers may call posta
// at the same time, so it must bear concurrent calls.
struct TFilaDataLake::Estado {
  data::ConnectionParams parametros;
  TPostagem posta;
  TConfiguracaoFila cfg;
  std::mutex m;
  std::condition_variable cv;
  std::atomic<bool> parar{false};
  int avisos = 0;  // wake-ups not yet seen
  int vivos = 0;   // workers still running
  std::condition_variable fim;
};

TFilaDataLake::TFilaDataLake(data::ConnectionParams Parametros, TPostagem Posta, TConfiguracaoFila Configuracao)
    : estado_(std::make_shared<Estado>()) {
  estado_->parametros = std::move(Parametros);
  // A worker never waits long behind another one's lock: it takes the next send instead.
  estado_->parametros.lockTimeout = 1;
  estado_->posta = std::move(Posta);
  estado_->cfg = Configuracao;
}

TFilaDataLake::~TFilaDataLake() { Para(); }

bool TFilaDataLake::Ativa() const { return !trabalhadores_.empty(); }

void TFilaDataLake::Inicia() {
  if (!trabalhadores_.empty()) return;
  estado_->parar = false;
  for (int i = 0; i < std::max(1, estado_->cfg.Trabalhadores); ++i) {
    {
      // Counted before the thread exists, so Para cannot see zero while a worker has yet to begin.
      std::lock_guard<std::mutex> l(estado_->m);
      ++estado_->vivos;
    }
    // The thread takes its own copy of the pointer and not this, so the state lasts as long as the
    // last worker.
    trabalhadores_.emplace_back([e = estado_] { Trabalha(e); });
  }
}

void TFilaDataLake::Avisa() {
  {
    std::lock_guard<std::mutex> l(estado_->m);
    // The count outlives the notification: if all workers are busy, the next one to go to sleep
    // finds it and looks at the table again at once.
    ++estado_->avisos;
  }
  estado_->cv.notify_all();
}

bool TFilaDataLake::Para(int PrazoMs) {
  if (trabalhadores_.empty()) return true;
  estado_->parar = true;
  estado_->cv.notify_all();
  bool noPrazo;
  {
    std::unique_lock<std::mutex> l(estado_->m);
    // A thread's join has no time limit, so the deadline is kept by waiting for the count of live
    // workers to reach zero.
    noPrazo = estado_->fim.wait_for(l, std::chrono::milliseconds(PrazoMs), [&] { return estado_->vivos == 0; });
  }
  // Each thread must be joined or detached before the vector is cleared, because destroying a
  // joinable std::thread ends the program.
  for (std::thread &t : trabalhadores_) {
    if (noPrazo)
      t.join();
    else
      t.detach();  // it holds the shared state and nothing else of ours
  }
  trabalhadores_.clear();
  return noPrazo;
}

void TFilaDataLake::Trabalha(std::shared_ptr<Estado> E) {
  const TConfiguracaoFila &cfg = E->cfg;
  std::unique_ptr<data::Connection> c;
  auto dorme = [&](int ms) {
    std::unique_lock<std::mutex> l(E->m);
    // Ends early on a stop or a pending wake-up. One wake-up is used up by one worker, so the
    // others go on sleeping.
    E->cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return E->parar.load() || E->avisos > 0; });
    if (E->avisos > 0) --E->avisos;
  };

  while (!E->parar) {
    TEnvioDataLake envio;
    bool tem = false;
    try {
      if (!c || !c->IsOpen()) {
        c = data::CreateConnection(E->parametros);
        c->Open();
      }
      // Takes the oldest send that is due by moving its next attempt past the lease; another
      // worker that took the same row first leaves this update without a row.
      c->StartTransaction();
      const TDateTime agora = runtime::Now();
      auto st = c->Prepare(ComandosFila(E->parametros.kind).ProximoEnvio);
      st->SetParam(QStringLiteral("AGORA"), Data(agora), data::FieldType::DateTime);
      st->Execute();
      if (st->Fetch()) {
        envio.Id = st->GetInt64(0);
        envio.Operacao = st->GetValue(1).toString();
        envio.Corpo = st->GetValue(2).toString();
        envio.DlkAuto = st->GetValue(3).toString();
        envio.Empresa = st->GetValue(4).toString();
        envio.CNPJ = st->GetValue(5).toString();
        envio.Razao = st->GetValue(6).toString();
        envio.Ibge = st->GetValue(7).toString();
        envio.Login = st->GetValue(8).toString();
        envio.DataReferencia = st->IsNull(9) ? 0 : st->GetDateTime(9);
        envio.Tentativas = st->GetInt32(10);
        // The value read acts as the row's version. If two workers both read 10:00:00, the first
        // moves it to its own reservation, and the second one's update, still asking for 10:00:00,
        // changes no row.
        const TDateTime antes = st->GetDateTime(11);
        st->CloseCursor();
        long long linhas = 0;
        auto up = c->Prepare(QStringLiteral("update GER_FILA_DATALAKE set PROXIMA_TENTATIVA = :RESERVA "
                                            "where ID = :ID and PROXIMA_TENTATIVA = :ANTES and SITUACAO = 'P'"));
        up->SetParam(QStringLiteral("RESERVA"), Data(runtime::IncMilliSecond(agora, cfg.ReservaMs)),
                     data::FieldType::DateTime);
        up->SetParam(QStringLiteral("ID"), QVariant(envio.Id), data::FieldType::LargeInt);
        up->SetParam(QStringLiteral("ANTES"), Data(antes), data::FieldType::DateTime);
        up->Execute();
        linhas = up->RowsAffected();
        tem = linhas == 1;
      } else {
        st->CloseCursor();
      }
      // Committed before the post, so no transaction stays open during a slow request and the
      // other workers already see the reservation.
      c->Commit();
    } catch (const std::exception &) {
      // The database may be gone for a moment (or the row taken by another worker): look again
      // later; nothing was posted.
      tem = false;
      try {
        if (c && c->InTransaction()) c->Rollback();
      } catch (...) {
        c.reset();
      }
      if (!E->parar) dorme(cfg.ConsultaMs);
      continue;
    }
    // Only a worker that got no row sleeps; after a post it looks again at once, so a backlog is
    // worked off without pauses.
    if (!tem) {
      dorme(cfg.ConsultaMs);
      continue;
    }

    // The post, then its outcome on the row.
    QString erro;
    int status = -1;  // -1 taken
    bool adiado = false;
    try {
      E->posta(envio, E->parar);
    } catch (const EEnvioAdiado &e) {
      adiado = true;
      erro = e.Message();
    } catch (const ZynUtils::EErroHTTP &e) {
      erro = e.Corpo().isEmpty() ? e.Message() : e.Message() + QStringLiteral(": ") + QString::fromUtf8(e.Corpo());
      status = e.Status();
    } catch (const std::exception &e) {
      erro = data::ErrorText(e);
      status = 0;
    }
    try {
      const TDateTime agora = runtime::Now();
      // Tested before status, which is still -1 here: in the other order a postponed send would be
      // deleted as taken.
      if (adiado) {
        Executa(*c, QStringLiteral("update GER_FILA_DATALAKE set PROXIMA_TENTATIVA = :PROXIMA, ULTIMO_ERRO = :ERRO "
                                   "where ID = :ID"),
                {{"PROXIMA", Data(runtime::IncMilliSecond(agora, cfg.EsperaInicialMs))},
                 {"ERRO", erro.left(1000)},
                 {"ID", QVariant(envio.Id)}});
      } else if (status == -1) {
        Executa(*c, QStringLiteral("delete from GER_FILA_DATALAKE where ID = :ID"), {{"ID", QVariant(envio.Id)}});
      } else if (E->parar && status == 0) {
        // Interrupted by the stop: not an attempt; the send is due again at once.
        Executa(*c, QStringLiteral("update GER_FILA_DATALAKE set PROXIMA_TENTATIVA = :AGORA where ID = :ID"),
                {{"AGORA", Data(agora)}, {"ID", QVariant(envio.Id)}});
      } else {
        const int tentativas = envio.Tentativas + 1;
        // A 400 or 422 is final at the first attempt. Otherwise, with a limit of 8, a send with 7
        // failures counted fails for good on the next, while a third failure by a 500 stays 'P'
        // and waits 120 s.
        const bool definitivo = status == 400 || status == 422 || tentativas >= cfg.MaximoTentativas;
        Executa(*c,
                QStringLiteral("update GER_FILA_DATALAKE set TENTATIVAS = :N, ULTIMO_ERRO = :ERRO, SITUACAO = :S, "
                               "PROXIMA_TENTATIVA = :PROXIMA where ID = :ID"),
                {{"N", tentativas},
                 {"ERRO", erro.left(1000)},
                 {"S", definitivo ? QStringLiteral("F") : QStringLiteral("P")},
                 {"PROXIMA", Data(runtime::IncMilliSecond(agora, Espera(cfg, tentativas)))},
                 {"ID", QVariant(envio.Id)}});
      }
    } catch (const std::exception &) {
      // The outcome could not be written: the lease runs out and the send is posted again, which
      // the registry takes as the same record once more rather than losing it.
      c.reset();
    }
  }
  // The connection is closed before the worker counts itself out, so when Para sees zero no worker
  // still holds one.
  c.reset();
  {
    std::lock_guard<std::mutex> l(E->m);
    --E->vivos;
  }
  E->fim.notify_all();
}

}  // namespace FilaDataLake
