#include "core/ponte/PonteWeb.h"
#include "platform/dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace UAplicacao;
using ZynUtils::Json;

namespace {

namespace modulos {
class TdmCadastroWeb : public QObject {};
}  // namespace modulos

class TParametrosSel : public ZynUtils::TObjetoJSON {
 public:
  QString fCaption = QStringLiteral("Revendas");
  bool fMultiplaEscolha = true;
  ZYN_JSON(TParametrosSel, ZYN_CAMPO(fCaption), ZYN_CAMPO(fMultiplaEscolha))
};

// The context of one test, made current for the bridge's waits.
struct ContextoWeb {
  TAplicacao app;
  ContextoWeb() { Aplicacao = &app; }
};

// What a host does first: wait (bounded) for a question and take it.
Json RecolhePergunta(TAplicacao &app) {
  for (int i = 0; i < 500; ++i) {
    const QString texto = app.RetornoCallback();
    if (!texto.isEmpty()) {
      app.SetRetornoCallback({});
      Json j;
      EXPECT_TRUE(ZynUtils::ParseJSON(texto, j));
      return j;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "nenhuma pergunta recebida";
  return {};
}

}  // namespace

TEST(PonteWeb, FormularioRespondidoPorOutraThreadIgnorandoRespostaDeOutraPergunta) {
  ContextoWeb ctx;
  TAplicacao &app = ctx.app;
  app.SetPilhaCallback(3);
  TMensagemWebConfirmacao outra, certa;
  Json pergunta;
  int pilhaDuranteEspera = -1;
  bool outraFicou = false;

  std::thread host([&] {
    pergunta = RecolhePergunta(app);
    pilhaDuranteEspera = app.PilhaCallback();
    outra.Setid(pergunta["id"].get<double>() + 1);
    outra.SetResposta(dialogs::mrAbort);
    app.SetMensagemWebConfirmacao(&outra);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    outraFicou = app.MensagemWebConfirmacao() == &outra && app.MensagemPergunta() != nullptr;
    certa.Setid(pergunta["id"].get<double>());
    certa.SetTipo(ttForm);
    certa.SetResposta(dialogs::mrYes);
    app.SetMensagemWebConfirmacao(&certa);
  });
  modulos::TdmCadastroWeb modulo;
  const int resposta = ShowModalWeb(modulo);
  host.join();

  EXPECT_EQ(resposta, dialogs::mrYes);
  EXPECT_TRUE(outraFicou);
  EXPECT_EQ(pilhaDuranteEspera, 0);
  EXPECT_EQ(app.PilhaCallback(), 3);
  EXPECT_EQ(app.MensagemWebConfirmacao(), nullptr);  // a form answer goes once taken
  EXPECT_EQ(app.MensagemPergunta(), nullptr);
  // The question as the host reads it: members in field order, the timer and selection null.
  std::vector<std::string> membros;
  for (auto it = pergunta.begin(); it != pergunta.end(); ++it) membros.push_back(it.key());
  EXPECT_EQ(membros, (std::vector<std::string>{"Timer", "WebRespondeu", "id", "tipo", "mensagem",
                                               "nomeComponente", "tempoEmSegundo", "dadosSelRegistro"}));
  EXPECT_EQ(pergunta["nomeComponente"], "TdmCadastroWeb");
  EXPECT_EQ(pergunta["tipo"], 8);
  EXPECT_EQ(pergunta["WebRespondeu"], false);
  EXPECT_TRUE(pergunta["Timer"].is_null());
  EXPECT_TRUE(pergunta["dadosSelRegistro"].is_null());
  const double id = pergunta["id"].get<double>();
  EXPECT_TRUE(id >= 0 && id <= 99998 && id == double(int(id)));
}

TEST(PonteWeb, SelecaoDeRegistrosDevolveOResultadoDaResposta) {
  ContextoWeb ctx;
  TAplicacao &app = ctx.app;
  TParametrosSel parametros;
  TMensagemWebConfirmacao resposta;
  Json pergunta;
  std::thread host([&] {
    pergunta = RecolhePergunta(app);
    auto resultado = std::make_unique<TResultadoSelRegistro>();
    resultado->Setselecionados(QStringLiteral("1;2,1;3"));
    resultado->SetdescSelecionados(QStringLiteral("Matriz, Filial"));
    resultado->Setretorno(true);
    resposta.SetResultadoSelRegistro(std::move(resultado));
    resposta.Setid(pergunta["id"].get<double>());
    resposta.SetTipo(TipoRespostaSelRegistro);
    resposta.SetResposta(dialogs::mrOk);
    app.SetMensagemWebConfirmacao(&resposta);
  });
  const QString resultado = app.ExecutaSelRegistro(parametros);
  host.join();

  EXPECT_EQ(pergunta["tipo"], 5);
  EXPECT_EQ(pergunta["nomeComponente"], "");
  EXPECT_EQ(pergunta["dadosSelRegistro"], Json::parse(R"({"fCaption":"Revendas","fMultiplaEscolha":true})"));
  EXPECT_EQ(resultado, QStringLiteral(R"({"FlistaSelecionados":"","FRetorno":true,)"
                                      R"("FdescSelecionados":"Matriz, Filial","FSelecionados":"1;2,1;3"})"));
  EXPECT_EQ(app.MensagemWebConfirmacao(), nullptr);
  EXPECT_EQ(app.MensagemPergunta(), nullptr);
}

// The question's time is no limit: an answer that comes long after it (here 50 ms against an
// answer at 250 ms, standing for 90 s against a user who takes longer) is the answer, whether the
// host answers from its own thread or from the event loop of the waiting thread, which keeps
// turning meanwhile. A user's cancel is the only way a form comes back cancelled.
TEST(PonteWeb, RespostaQueChegaDepoisDoTempoDaPerguntaEhARespostaDoUsuario) {
  struct Caso {
    const char *nome;
    bool peloLacoDeEventos;
    int resposta;
  };
  for (const Caso &caso : {Caso{"outra thread, OK", false, dialogs::mrOk},
                           Caso{"laco de eventos, OK", true, dialogs::mrOk},
                           Caso{"laco de eventos, cancelado", true, dialogs::mrCancel}}) {
    SCOPED_TRACE(caso.nome);
    ContextoWeb ctx;
    TMensagemWebConfirmacao outra, resposta;
    outra.Setid(-1);  // never a question's number
    ctx.app.SetMensagemWebConfirmacao(&outra);
    TMensagemWebPergunta pergunta(50, ttForm);
    resposta.Setid(pergunta.id);
    resposta.SetTipo(ttForm);
    resposta.SetResposta(caso.resposta);
    int batidas = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++batidas; });
    relogio.start(10);
    auto responde = [&] { ctx.app.SetMensagemWebConfirmacao(&resposta); };
    std::thread host;
    if (caso.peloLacoDeEventos)
      QTimer::singleShot(250, responde);
    else
      host = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        responde();
      });
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(pergunta.Resposta(), caso.resposta);
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(240));
    if (host.joinable()) host.join();
    EXPECT_TRUE(pergunta.WebRespondeu);
    EXPECT_EQ(ctx.app.MensagemWebConfirmacao(), nullptr);  // taken, not left without an owner
    EXPECT_GE(batidas, 5);  // the window's timers went on while the form was open
  }

  // Waiting on a thread of its own (no event loop there): the same, answer after the time.
  ContextoWeb ctx;
  TMensagemWebPergunta pergunta(50, ttForm);
  TMensagemWebConfirmacao resposta;
  resposta.Setid(pergunta.id);
  resposta.SetResposta(dialogs::mrYes);
  int obtida = -1;
  std::thread espera([&] { obtida = pergunta.Resposta(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ctx.app.SetMensagemWebConfirmacao(&resposta);
  espera.join();
  EXPECT_EQ(obtida, dialogs::mrYes);
}

// An answer already there at the first look is taken at once (a form answer leaves the context
// that moment, a selection answer stays for the selection to read), and the wait still lasts one
// second, on the event loop's thread as on a thread of its own.
TEST(PonteWeb, RespostaJaPresenteETomadaDeImediatoEUmSegundoDepoisDevolvida) {
  struct Caso {
    const char *nome;
    TTiposMensagemPerguntas tipo;
    bool ficaNoContexto;
    bool emThreadPropria;
  };
  for (const Caso &caso : {Caso{"formulario", ttForm, false, false},
                           Caso{"selecao de registros", ttSelecionaRegistro, true, false},
                           Caso{"formulario, thread propria", ttForm, false, true}}) {
    SCOPED_TRACE(caso.nome);
    ContextoWeb ctx;
    TMensagemWebPergunta pergunta(0, caso.tipo);
    TMensagemWebConfirmacao resposta;
    resposta.Setid(pergunta.id);
    resposta.SetTipo(caso.tipo);
    resposta.SetResposta(dialogs::mrOk);
    ctx.app.SetMensagemWebConfirmacao(&resposta);

    std::atomic<bool> devolvida = false;
    bool vistaDuranteAEspera = true, respondidaDuranteAEspera = false;
    std::thread observador([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      respondidaDuranteAEspera = !devolvida;
      vistaDuranteAEspera = ctx.app.MensagemWebConfirmacao() == &resposta;
    });
    int obtida = -1;
    const auto inicio = std::chrono::steady_clock::now();
    if (caso.emThreadPropria) {
      std::thread espera([&] { obtida = pergunta.Resposta(); });
      espera.join();
    } else {
      obtida = pergunta.Resposta();
    }
    const auto duracao = std::chrono::steady_clock::now() - inicio;
    devolvida = true;
    observador.join();

    EXPECT_EQ(obtida, dialogs::mrOk);
    EXPECT_TRUE(pergunta.WebRespondeu);
    EXPECT_GE(duracao, std::chrono::seconds(1));
    EXPECT_TRUE(respondidaDuranteAEspera);  // still waiting out its second at 300 ms
    EXPECT_EQ(vistaDuranteAEspera, caso.ficaNoContexto);
  }
}

// With nothing pending the check still sleeps its first second before it looks.
TEST(PonteWeb, VerificaCallBackSemPerguntaPendenteVoltaDepoisDeUmSegundo) {
  ContextoWeb ctx;
  const auto inicio = std::chrono::steady_clock::now();
  ctx.app.VerificaCallBack();
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(1));
}

TEST(PonteWeb, VerificaCallBackEsperaOHostRecolherAPergunta) {
  ContextoWeb ctx;
  ctx.app.SetRetornoCallback(QStringLiteral("{}"));
  std::thread host([&] { RecolhePergunta(ctx.app); });
  ctx.app.VerificaCallBack();
  host.join();
  EXPECT_TRUE(ctx.app.RetornoCallback().isEmpty());
}
