// SMS contacts, providences of sent messages and the km check of the general functions module, on
// a real database: the event switches, the contact written for an event (letters, tags, question,
// delivery hour, appointment reminder), the providence numbering and the km of a new work order.
#include <gtest/gtest.h>

#include "common/zynutils/Calculos.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

TDateTime D(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }

class ContatosSMS : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    apl.SetDataProcessamento(D(2025, 6, 2));
    apl.SetFonteDataHora([this](bool, bool) { return agora; });
    msgs.Resposta = true;
    geral = std::make_unique<TdmGeral>();
    f = std::make_unique<TdmFuncoesGerais>();
    Executa(QStringLiteral(
        "insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS, SMS_ABERTURA_OS, SMS_CONCLUSAO_OS, "
        "SMS_AGENDA, SMS_PECA_REQ, SMS_OS_INTERNA, SMS_OS_EXTERNA, SMS_OS_GARANTIA, SMS_OS_REVISAO, "
        "SMS_CONCLUSAO_OS_CARTA, SMS_AGENDA_CARTA, SMS_ENTREGA_VEI_CARTA, SMS_PECA_REQ_CARTA, TIPO_CONTATO_SMS, "
        "SUB_TIPO_CONTATO_SMS, ORIGEM_TRAFEGO_SMS, FORMA_CONTATO_SMS, SMS_AGENDA_TEMPO, SMS_ENTREGA_HORA, "
        "PAIS_CELULAR_PADRAO) values (1, 2, 'S', 'S', 'S', 'S', 'S', 'N', 'S', 'N', 'S', 1, 2, 3, null, 4, 5, 6, 7, "
        "3, '1899-12-30 09:00:00', 55)"));
    Executa(QStringLiteral("insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (1, 1, 'OS <NRO OS> "
                           "pronta, <PRIMEIRO NOME CLIENTE>')"));
    Executa(QStringLiteral("insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (1, 2, '<NOME CLIENTE>, "
                           "agendado em <DTA AGENDAMENTO>')"));
    Executa(QStringLiteral("insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (1, 3, 'Oi <NOME "
                           "CLIENTE>')"));
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, ACEITA_SMS, PAIS_CELULAR, DDD_CELULAR, CELULAR) "
                           "values (10, ' Maria da Silva ', 'S', 55, 51, 999887766)"));
  }
  void TearDown() override {
    f.reset();
    geral.reset();
    ConexaoBanco::TearDown();
  }
  TdmFuncoesGeraisServer &s() { return f->Servidor(); }
  bool Gera(const char *Tipo, const QString &Tag, int NroOS = 0, const char *TipoOS = "E", bool Perguntar = false) {
    return s().GeraContatoSMS(10, 0, 51, 999887766, QString::fromLatin1(Tipo), Tag, Perguntar, &msgs,
                              QString::fromLatin1(TipoOS), NroOS, 0, 0, 0, 0, 0, {}, {});
  }
  int Contatos() { return Le(QStringLiteral("select count(*) from CAC_CONTATO")).toInt(); }
  // A work order of company 1 tied to Chassi by the attendance of its contact.
  void OrdemDoChassi(const char *Chassi, int Revenda, int Contato, int NroOS, const char *Emissao, int Situacao,
                     int Virada, int Km) {
    Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, %1, %2, '%3')")
                .arg(Revenda)
                .arg(Contato)
                .arg(QString::fromLatin1(Chassi)));
    Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, "
                           "SITUACAO_OS, NRO_VIRADA, KILOMETRAGEM) values (1, %1, %2, %3, '%4', %5, %6, %7)")
                .arg(Revenda)
                .arg(NroOS)
                .arg(Contato)
                .arg(QString::fromLatin1(Emissao))
                .arg(Situacao)
                .arg(Virada)
                .arg(Km));
  }

  TDateTime agora = D(2025, 6, 2) + 10.0 / 24;
  testsupport::MensagensCallback msgs;
  std::unique_ptr<TdmGeral> geral;
  std::unique_ptr<TdmFuncoesGerais> f;
};

TEST_F(ContatosSMS, ChavesDoEventoETipoDeOS) {
  struct {
    const char *marca, *tipo, *tipoOS;
    bool configurado;
  } casos[] = {
      {"VW", "A", "IE", true},    // E is read after I: EXTERNA "S"
      {"VW", "A", "IG", false},   // G after I: GARANTIA "N"
      {"VW", "A", "I", false},
      {"VW", "A", "R", true},
      {"VW", "A", "", false},     // no letter
      {"VW", "A", "C", false},    // C counts only for SCA
      {"SCA", "A", "C", false},   // and reads GARANTIA
      {"SCA", "A", "RC", false},  // C comes last
      {"VW", "I", "E", false},    // switch off
      {"VW", "P", "", true},
      {"VW", "O", "", false},
      {"VW", "M", "", false},     // never configured
      {"VW", "PX", "", false},    // the whole text is compared
  };
  for (const auto &c : casos) {
    apl.SetMarca(QString::fromLatin1(c.marca));
    EXPECT_EQ(f->SMSConfigurado(1, 2, QString::fromLatin1(c.tipo), QString::fromLatin1(c.tipoOS)), c.configurado)
        << c.marca << ' ' << c.tipo << ' ' << c.tipoOS;
  }
  Executa(QStringLiteral("update CAC_PARAMETRO set SMS_OS_GARANTIA = 'S'"));
  apl.SetMarca(QStringLiteral("SCA"));
  EXPECT_TRUE(f->SMSConfigurado(1, 2, QStringLiteral("C"), QStringLiteral("C")));
  EXPECT_FALSE(f->SMSConfigurado(1, 9, QStringLiteral("P"), {}));  // no row: all off

  int pais = -1, ddd = -1, cel = -1;
  EXPECT_TRUE(f->SMSCliente(10, pais, ddd, cel));
  EXPECT_EQ(QList<int>({pais, ddd, cel}), QList<int>({55, 51, 999887766}));
  Executa(QStringLiteral("update FAT_CLIENTE set ACEITA_SMS = 'N'"));
  pais = ddd = cel = -1;
  EXPECT_FALSE(f->SMSCliente(10, pais, ddd, cel));
  EXPECT_EQ(pais, -1);
  EXPECT_TRUE(f->UsaSMS(1, 2));
  EXPECT_FALSE(f->UsaSMS(1, 3));
}

// Where the phone columns are text (as some installations keep them) the customer's mobile is read
// by its digits: typed with punctuation it still gives its area code and all nine digits (it
// raised a conversion error, and the posting that asked for the contact with it); a part with no
// digit reads 0, which the posting takes as no mobile.
TEST_F(ContatosSMS, CelularDigitadoComPontuacaoLidoPelosDigitos) {
  for (const char *c : {"PAIS_CELULAR", "DDD_CELULAR", "CELULAR"})
    Executa(QStringLiteral("alter table FAT_CLIENTE alter %1 type varchar(20)").arg(QString::fromLatin1(c)));
  struct Caso {
    const char *pais, *ddd, *celular;
    QList<int> esperado;
  } casos[] = {
      {"55", "51", "999887766", {55, 51, 999887766}},
      {"+55", "(51)", "99988-7766", {55, 51, 999887766}},
      {"55", "051", "9 9988-7766", {55, 51, 999887766}},
      {nullptr, " 11", "3333.4444", {0, 11, 33334444}},
      {"55", "", "-", {55, 0, 0}},
  };
  for (const Caso &c : casos) {
    const auto v = [](const char *t) { return t ? runtime::QuotedStr(QString::fromUtf8(t)) : QStringLiteral("null"); };
    Executa(QStringLiteral("update FAT_CLIENTE set ACEITA_SMS = 'S', PAIS_CELULAR = %1, DDD_CELULAR = %2, CELULAR = %3 "
                           "where CLIENTE = 10")
                .arg(v(c.pais), v(c.ddd), v(c.celular)));
    int pais = -1, ddd = -1, cel = -1;
    EXPECT_TRUE(f->SMSCliente(10, pais, ddd, cel)) << c.celular;
    EXPECT_EQ(QList<int>({pais, ddd, cel}), c.esperado) << c.celular;
  }
}

TEST_F(ContatosSMS, ContatoDaConclusaoUmaVezPorOrdem) {
  ASSERT_TRUE(Gera("C", QStringLiteral("77"), 77));
  EXPECT_EQ(Le(QStringLiteral("select DES_CONTATO from CAC_CONTATO")).toString(), "OS 77 pronta, Maria");
  EXPECT_EQ(Le(QStringLiteral("select EMPRESA || '.' || REVENDA || ' ' || SITUACAO || ATIVO_PASSIVO || ORIGEM || "
                              "FORMA_CADASTRO || ' ' || NRO_OS || ' ' || TIPO_CONTATO || SUB_TIPO_CONTATO || "
                              "FORMA_CONTATO || ORIGEM_TRAFEGO || ' ' || USUARIO_ABRIU || USUARIO_ENCAMINHADO || ' ' || "
                              "PAIS_CELULAR_SMS || DDD_CELULAR_SMS || CELULAR_SMS || TIPO_SMS || ' ' || "
                              "coalesce(STATUS_SMS, '-') || coalesce(CONTATO_ORIGEM_SMS, '-') || DEPARTAMENTO "
                              "from CAC_CONTATO"))
                .toString(),
            "1.2 APAA 77 4576 77 5551999887766C --0");  // country code 0 takes PAIS_CELULAR_PADRAO
  EXPECT_EQ(Le(QStringLiteral("select cast(DTA_CONTATO as varchar(30)) from CAC_CONTATO")).toString(),
            "2025-06-02 10:00:00.0000");
  EXPECT_FALSE(Gera("C", QStringLiteral("77"), 77));  // a second conclusion writes nothing, silently
  EXPECT_EQ(Contatos(), 1);
  EXPECT_TRUE(msgs.textos.isEmpty());
}

TEST_F(ContatosSMS, ParametrosECartaFaltandoPerguntaEMalaDireta) {
  EXPECT_FALSE(Gera("P", QStringLiteral("Filtro")));  // null letter column
  EXPECT_FALSE(Gera("A", QStringLiteral("1"), 1));    // null letter column too
  Executa(QStringLiteral("delete from CAC_PARAMETRO"));
  EXPECT_FALSE(Gera("M", QStringLiteral("Promoção")));
  EXPECT_EQ(msgs.textos,
            QStringList({QStringLiteral("mtWarning#$#Parâmetros não informados para o tipo de mensagem SMS "
                                        "selecionado [Recebimento de Peça Requisitada] (Parâmetros Calvorin)."),
                         QStringLiteral("mtWarning#$#Parâmetros não informados para o tipo de mensagem SMS "
                                        "selecionado [Abertura de O.S.] (Parâmetros Calvorin)."),
                         QStringLiteral("mtWarning#$#Parâmetros não informados para o tipo de mensagem SMS "
                                        "selecionado [Mala Direta] (Parâmetros Calvorin).")}));
  EXPECT_EQ(Contatos(), 0);
  msgs.textos.clear();
  Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, SMS_ABERTURA_OS_CARTA) values (1, 2, 9)"));
  EXPECT_FALSE(Gera("A", QStringLiteral("1"), 1));
  EXPECT_EQ(msgs.textos, QStringList(QStringLiteral("mtWarning#$#Carta não cadastrada para o tipo de mensagem SMS "
                                                    "selecionado [Abertura de O.S.].")));

  // The question names the event and the work-order kind (E is looked for first); a "no" writes nothing.
  Executa(QStringLiteral("insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (1, 9, 'OS <NRO OS>')"));
  msgs.textos.clear();
  msgs.Resposta = false;
  EXPECT_FALSE(Gera("A", QStringLiteral("5"), 5, "IE", true));
  EXPECT_EQ(msgs.textos, QStringList(QStringLiteral("mtConfirmation#$#Enviar mensagem SMS [Abertura de O.S.] ao "
                                                    "cliente? - Externa")));
  msgs.Resposta = true;
  EXPECT_TRUE(Gera("M", QStringLiteral("Promoção d'ouro"), 0, "", true));
  EXPECT_EQ(msgs.textos.last(), "mtConfirmation#$#Confirma geração da mensagem SMS?");
  EXPECT_EQ(Le(QStringLiteral("select DES_CONTATO || '|' || PAIS_CELULAR_SMS from CAC_CONTATO")).toString(),
            "Promoção d'ouro|0");  // no PAIS_CELULAR_PADRAO writes 0
}

TEST_F(ContatosSMS, LembreteDoAgendamentoEEntregaNoDiaSeguinte) {
  // 2 hours away with a 3-hour reminder: one row; 5 hours away: a second row 3 hours before.
  ASSERT_TRUE(Gera("G", runtime::DateTimeToStr(agora + 2.0 / 24)));
  EXPECT_EQ(Contatos(), 1);
  ASSERT_TRUE(Gera("G", runtime::DateTimeToStr(agora + 5.0 / 24)));
  EXPECT_EQ(Contatos(), 3);
  EXPECT_EQ(Le(QStringLiteral("select cast(DTA_CONTATO as varchar(30)) from CAC_CONTATO where DES_CONTATO "
                              "starting with 'Lembrete: '"))
                .toString(),
            "2025-06-02 12:00:00.0000");
  EXPECT_EQ(Le(QStringLiteral("select DES_CONTATO from CAC_CONTATO where DES_CONTATO starting with 'Lembrete: '"))
                .toString(),
            "Lembrete: Maria da Silva, agendado em " + runtime::DateTimeToStr(agora + 5.0 / 24));

  // An appointment that is no date-time fails before the first row.
  EXPECT_THROW(Gera("G", QStringLiteral("amanhã")), runtime::Exception);
  EXPECT_EQ(Contatos(), 3);

  agora = D(2025, 6, 2) + 23.5 / 24;
  ASSERT_TRUE(Gera("T", {}));
  EXPECT_EQ(Le(QStringLiteral("select DTA_CONTATO || ' ' || DES_CONTATO from CAC_CONTATO where TIPO_SMS = 'T'"))
                .toString(),
            "2025-06-03 09:00:00.0000 Oi Maria");  // first name only in a delivery message
}

// When the event's own row cannot be written (here its number is already taken by a row the
// numerator did not know of) the event fails: its reminder is not written alone, and the failure
// is not reported as success.
TEST_F(ContatosSMS, LembreteNaoGravadoQuandoOContatoFalha) {
  ASSERT_TRUE(Gera("M", QStringLiteral("Oi")));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DTA_CONTATO) select 1, 2, "
                         "max(CONTATO) + 1, 10, '2025-05-01' from CAC_CONTATO"));
  EXPECT_FALSE(Gera("G", runtime::DateTimeToStr(agora + 5.0 / 24)));
  EXPECT_EQ(Contatos(), 2);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from CAC_CONTATO where DES_CONTATO starting with 'Lembrete: '")).toInt(),
            0);
  ASSERT_EQ(msgs.textos.size(), 1);
  EXPECT_TRUE(msgs.textos[0].startsWith(QStringLiteral("mtError#$#Erro ao gravar o contato de SMS\r\nErro ocorrido: ")))
      << msgs.textos[0].toStdString();

  // With the number free again both rows are written.
  msgs.textos.clear();
  EXPECT_TRUE(Gera("G", runtime::DateTimeToStr(agora + 5.0 / 24)));
  EXPECT_EQ(Contatos(), 4);
  EXPECT_TRUE(msgs.textos.isEmpty());
}

// The delivery message takes the model and the consultant from the proposal's delivery schedule
// (the schedule's own company for the model); without a schedule row both tags become empty,
// never reach the customer as tags.
TEST_F(ContatosSMS, EntregaComModeloEConsultorDaAgenda) {
  for (const char *sql : {
           "update CAC_TEXTO_CARTA set TEXTO = 'Oi <NOME CLIENTE>, seu <MODELO> com <NOME CONSULTOR>' where "
           "TEXTO_CARTA = 3",
           "insert into VEI_AGENDA_ENTREGA (EMPRESA, REVENDA, PROPOSTA, USUARIO, VEICULO) values (1, 2, 900, 7, 300)",
           "insert into GER_USUARIO (USUARIO, NOME) values (7, 'Carlos Alberto')",
           "insert into VEI_VEICULO (EMPRESA, VEICULO, MODELO) values (1, 300, 'M1')",
           "insert into VEI_VEICULO (EMPRESA, VEICULO, MODELO) values (2, 300, 'M9')",
           "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (1, 'M1', 'ONIX PLUS')",
           "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (2, 'M1', 'CRUZE LT')",
       })
    Executa(QString::fromUtf8(sql));
  struct {
    int proposta;
    const char *texto;
  } casos[] = {
      {900, "Oi Maria, seu ONIX com Carlos"},
      {901, "Oi Maria, seu  com "},  // no schedule for this proposal
  };
  for (const auto &c : casos) {
    Executa(QStringLiteral("delete from CAC_CONTATO"));
    ASSERT_TRUE(s().GeraContatoSMS(10, 0, 51, 999887766, QStringLiteral("T"), {}, false, &msgs, {}, 0, 0, 1, 2,
                                   c.proposta, 0, {}, {}));
    EXPECT_EQ(Le(QStringLiteral("select DES_CONTATO from CAC_CONTATO")).toString(), QString::fromUtf8(c.texto))
        << c.proposta;
  }
}

// The contact's department is the user's as a salesman of the contact's dealership, even when
// that salesman has none (0); only a user who is no salesman there takes the department of the
// contact the message answers.
TEST_F(ContatosSMS, DepartamentoDoVendedorOuDoContatoDeOrigem) {
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DTA_CONTATO, DEPARTAMENTO) "
                         "values (1, 2, 40, 10, '2025-05-01', 9)"));
  struct {
    const char *nome, *vendedor;  // the user's FAT_VENDEDOR row, or none
    int departamento;
  } casos[] = {
      {"vendedor com departamento", "(1, 2, 5, 7, 3)", 3},
      {"vendedor sem departamento", "(1, 2, 5, 7, null)", 0},
      {"vendedor de outra revenda", "(1, 3, 5, 7, 4)", 9},
      {"não é vendedor", nullptr, 9},
  };
  for (const auto &c : casos) {
    Executa(QStringLiteral("delete from FAT_VENDEDOR"));
    Executa(QStringLiteral("delete from CAC_CONTATO where CONTATO_ORIGEM_SMS = 40"));
    if (c.vendedor)
      Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values ") +
              QString::fromLatin1(c.vendedor));
    ASSERT_TRUE(s().GeraContatoSMS(10, 0, 51, 999887766, QStringLiteral("M"), QStringLiteral("Oi"), false, &msgs, {},
                                   0, 40, 0, 0, 0, 0, {}, {}))
        << c.nome;
    EXPECT_EQ(Le(QStringLiteral("select DEPARTAMENTO from CAC_CONTATO where CONTATO_ORIGEM_SMS = 40")).toInt(),
              c.departamento)
        << c.nome;
  }
}

TEST_F(ContatosSMS, ProvidenciasNumeradasPorContato) {
  TdmFuncoesGeraisServer &srv = s();
  const QString data = runtime::DateTimeToStr(D(2025, 6, 3) + 14.5 / 24);
  EXPECT_TRUE(srv.GravaProvidenciaEmail(1, 2, 40, 10, 0, 3, data, QStringLiteral("Orçamento d'água"), &msgs));
  EXPECT_TRUE(srv.GravaProvidenciaSMS(1, 2, 40, 10, 55, 51, 999, 3, data, QStringLiteral("Oi"), QStringLiteral("M"),
                                      &msgs));
  EXPECT_TRUE(srv.GravaProvidenciaEmail(1, 2, 41, 10, 12, 3, data, QStringLiteral("x"), &msgs));
  EXPECT_EQ(Le(QStringLiteral("select list(CONTATO || ':' || PROVIDENCIA || USUARIO || USUARIO_ENCAMINHADO || "
                              "ATIVO_PASSIVO || TIPO_PROVIDENCIA || SUB_TIPO_PROVIDENCIA || "
                              "coalesce(POSSIBILIDADE_FECHAR, '-') || coalesce(AGENDA_TIPO_PROV, '-') || "
                              "coalesce(TIPO_SMS, '-') || coalesce(CELULAR_SMS, '-'), ' ') from (select * from "
                              "CAC_PROVIDENCIA order by CONTATO, PROVIDENCIA)"))
                .toString(),
            "40:177ACN0M-- 40:277PCN--M999 41:11212ACN0M--");
  EXPECT_EQ(Le(QStringLiteral("select DES_PROVIDENCIA || ' ' || DTA_PROVIDENCIA from CAC_PROVIDENCIA where "
                              "PROVIDENCIA = 1 and CONTATO = 40"))
                .toString(),
            "Orçamento d'água 2025-06-03 14:30:00.0000");
  EXPECT_TRUE(msgs.textos.isEmpty());

  // A refused row is told and answers false.
  EXPECT_FALSE(srv.GravaProvidenciaSMS(1, 2, 42, 10, 55, 51, 999, 3, data, QStringLiteral("Oi"),
                                       QStringLiteral("MUITO LONGO"), &msgs));
  ASSERT_EQ(msgs.textos.size(), 1);
  EXPECT_TRUE(msgs.textos[0].startsWith("mtError#$#Erro ao gravar o providência de SMS\r\nErro ocorrido: \r\n"));
}

// Marking the queue's rows sent writes each on its own row: a providence's on that providence (by
// its four key columns), never on its contact; a contact's on the contact.
TEST_F(ContatosSMS, FilaMarcaCadaLinhaNaSuaTabela) {
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM, DES_CONTATO, "
                         "PAIS_CELULAR_SMS, DDD_CELULAR_SMS, CELULAR_SMS, TIPO_SMS) values (1, 2, 40, 10, 'A', "
                         "'Contato', 55, 51, 999, 'C')"));
  for (int providencia : {1, 2})
    Executa(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DES_PROVIDENCIA, "
                           "PAIS_CELULAR_SMS, DDD_CELULAR_SMS, CELULAR_SMS, TIPO_SMS) values (1, 2, 40, %1, "
                           "'Providência %1', 55, 51, 888, 'M')")
                .arg(providencia));
  f->SetSQLsdsEnviaSMS();
  data::ClientDataSet &fila = f->cdsEnviaSMS;
  fila.Params().ParamByName(QStringLiteral("EMPRESA")).SetValue(1);
  fila.Params().ParamByName(QStringLiteral("REVENDA")).SetValue(2);
  fila.Open();
  ASSERT_EQ(fila.RecordCount(), 3);
  // Each row names its origin as it is, with no blanks padded on by the union of the two halves.
  QStringList origens;
  for (fila.First(); !fila.Eof(); fila.Next())
    origens << fila.FieldByName(QStringLiteral("ORIGEM")).AsString() + u'=' +
                   fila.FieldByName(QStringLiteral("DES_ORIGEM")).AsString();
  origens.sort();
  EXPECT_EQ(origens, QStringList({QStringLiteral("C=Contato"), QStringLiteral("P=Providência"),
                                  QStringLiteral("P=Providência")}));
  auto marca = [&fila](const char *origem, int providencia, const char *status) {
    for (fila.First(); !fila.Eof(); fila.Next())
      if (fila.FieldByName(QStringLiteral("ORIGEM")).AsString() == QLatin1String(origem) &&
          fila.FieldByName(QStringLiteral("PROVIDENCIA")).AsInteger() == providencia) {
        fila.Edit();
        fila.FieldByName(QStringLiteral("STATUS_SMS")).SetAsString(QString::fromLatin1(status));
        fila.Post();
        return;
      }
    FAIL() << origem << providencia;
  };
  marca("P", 2, "ENVIADO");
  EXPECT_EQ(fila.ChangeCount(), 0);
  EXPECT_EQ(Le(QStringLiteral("select list(PROVIDENCIA || '=' || coalesce(STATUS_SMS, '-'), ' ') from (select * from "
                              "CAC_PROVIDENCIA order by PROVIDENCIA)"))
                .toString(),
            "1=- 2=ENVIADO");
  EXPECT_TRUE(Le(QStringLiteral("select STATUS_SMS from CAC_CONTATO")).isNull());
  marca("C", 0, "ERRO");
  EXPECT_EQ(Le(QStringLiteral("select STATUS_SMS from CAC_CONTATO")).toString(), "ERRO");
  EXPECT_EQ(Le(QStringLiteral("select count(*) from CAC_PROVIDENCIA where STATUS_SMS = 'ERRO'")).toInt(), 0);
}

// A vehicle's first order has no earlier km to repeat: at 0 km it is taken under either rule, and
// no warning names an order that does not exist. A cancelled order is no earlier order.
TEST_F(ContatosSMS, KmDaPrimeiraOrdemDoChassi) {
  OrdemDoChassi("CANC", 2, 5, 40, "2025-05-10 08:00", 7, 0, 0);
  const QString semOrdem = QStringLiteral(
      "mtWarning#$#Quilometragem do veículo inferior a quilometragem da O.S. anterior. Revenda [0] O.S. [0] KM "
      "[0][0]");
  const QString hoje = runtime::DateTimeToStr(D(2025, 6, 1));
  struct {
    const char *marca, *chassi;
    int km, virada;
    QString data, aviso;
  } casos[] = {
      {"MBB", "NOVO", 0, 0, {}, {}},
      {"MBB", "NOVO", 0, -1, hoje, {}},
      {"MBB", "CANC", 0, 0, hoje, {}},
      {"VW", "NOVO", 0, 0, {}, {}},
      {"MBB", "NOVO", -1, 0, {}, semOrdem},  // a km below zero is no reading
  };
  for (const auto &c : casos) {
    apl.SetMarca(QString::fromLatin1(c.marca));
    msgs.textos.clear();
    EXPECT_EQ(s().KmValida(dm.SQLConnection, QString::fromLatin1(c.chassi), c.km, &msgs, c.virada, c.data),
              c.aviso.isEmpty())
        << c.marca << ' ' << c.chassi << ' ' << c.km << ' ' << c.virada;
    EXPECT_EQ(msgs.textos, c.aviso.isEmpty() ? QStringList() : QStringList(c.aviso)) << c.chassi << ' ' << c.km;
  }
}

// Two orders of the chassis issued at the same moment (two dealerships, dates without time) are
// two readings of the counter: the last one is the greatest reading, turn count first, and the
// warning names that order, never a mix of both (the dealership of one, the number of the other,
// the turn count of one and the km of the other).
TEST_F(ContatosSMS, KmDeDuasOrdensNoMesmoMomento) {
  OrdemDoChassi("CH2", 2, 3, 900, "2025-05-10", 1, 1, 50);
  OrdemDoChassi("CH2", 3, 4, 15, "2025-05-10", 1, 0, 80000);
  const QString inferior = QStringLiteral(
      "mtWarning#$#Quilometragem do veículo inferior a quilometragem da O.S. anterior. Revenda [2] O.S. [900] KM "
      "[1][50]");
  struct {
    int km, virada;
    QString aviso;
  } casos[] = {
      {60, 1, {}},
      {50, 1, {}},
      {40, 1, inferior},
      {90000, 0, inferior},
  };
  apl.SetMarca(QStringLiteral("VW"));
  for (const auto &c : casos) {
    msgs.textos.clear();
    EXPECT_EQ(s().KmValida(dm.SQLConnection, QStringLiteral("CH2"), c.km, &msgs, c.virada, {}), c.aviso.isEmpty())
        << c.km << ' ' << c.virada;
    EXPECT_EQ(msgs.textos, c.aviso.isEmpty() ? QStringList() : QStringList(c.aviso)) << c.km << ' ' << c.virada;
  }
}

TEST_F(ContatosSMS, KmDaNovaOrdem) {
  OrdemDoChassi("CH1", 2, 1, 30, "2025-05-10 08:00", 1, 1, 50000);
  // A later order that was cancelled (situation 7) does not count.
  OrdemDoChassi("CH1", 2, 2, 31, "2025-05-20 08:00", 7, 1, 90000);
  const QString mesmoDia = runtime::DateTimeToStr(D(2025, 5, 10) + 15.0 / 24);
  const QString outroDia = runtime::DateTimeToStr(D(2025, 5, 11));
  const QString inferiorIgual = QStringLiteral(
      "mtWarning#$#Quilometragem do veículo inferior/igual a quilometragem anterior. Revenda [2] O.S. [30] KM "
      "[1][50000]");
  const QString inferior = QStringLiteral(
      "mtWarning#$#Quilometragem do veículo inferior a quilometragem da O.S. anterior. Revenda [2] O.S. [30] KM "
      "[1][50000]");
  struct {
    const char *marca;
    int km, virada;
    QString data, aviso;
  } casos[] = {
      {"MBB", 50000, 1, mesmoDia, {}},             // same day: lenient
      {"MBB", 50000, 1, outroDia, inferiorIgual},  // another day: strict
      {"MBB", 50000, 1, {}, inferiorIgual},        // no date: strict
      {"MBB", 50001, -1, outroDia, {}},
      {"MBB", 10, 2, outroDia, {}},                // the counter turned over
      {"VW", 50000, 1, outroDia, {}},
      {"VW", 50000, -1, {}, {}},
      {"VW", 10, 2, {}, {}},
      {"VW", 49999, 1, {}, inferior},
      {"VW", 60000, 0, {}, inferior},              // turn count below the last one
  };
  for (const auto &c : casos) {
    apl.SetMarca(QString::fromLatin1(c.marca));
    msgs.textos.clear();
    EXPECT_EQ(s().KmValida(dm.SQLConnection, QStringLiteral("CH1"), c.km, &msgs, c.virada, c.data), c.aviso.isEmpty())
        << c.marca << ' ' << c.km << ' ' << c.virada << ' ' << c.data.toStdString();
    EXPECT_EQ(msgs.textos, c.aviso.isEmpty() ? QStringList() : QStringList(c.aviso)) << c.km;
  }
  // No chassis: false without a message; a chassis without orders: any km under the lenient rule.
  msgs.textos.clear();
  EXPECT_FALSE(s().KmValida(dm.SQLConnection, {}, 1, &msgs, 0, {}));
  apl.SetMarca(QStringLiteral("VW"));
  EXPECT_TRUE(s().KmValida(dm.SQLConnection, QStringLiteral("NOVO"), 0, &msgs, -1, {}));
  apl.SetMarca(QStringLiteral("MBB"));
  EXPECT_TRUE(s().KmValida(dm.SQLConnection, QStringLiteral("NOVO"), 1, &msgs, 0, {}));

  apl.SetDataProcessamento(D(2025, 1, 1) + 400);
  EXPECT_EQ(f->CalculaKmMedia(D(2025, 1, 1), 12000), 900);
  apl.SetDataProcessamento(D(2025, 1, 11));
  EXPECT_EQ(f->CalculaKmMedia(D(2025, 1, 1), 3000), 3000);
}

}  // namespace
