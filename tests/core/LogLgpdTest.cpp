#include "core/lgpd/GerLogLgpd.h"
#include "common/http/RequisicaoHTTP.h"
#include "tests/support/ServidorHTTPSLocal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>

using namespace uGerLogLgpdClasses;
using ZynUtils::Json;

namespace {

QStringList LinhasDe(const QString &arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// A plain POST: the queue does not care how the general module authenticates its calls.
void Posta(const QString &Url, const QString &Documento) {
  ZynUtils::RequisicaoHTTP(Url, QStringLiteral("POST"), Documento, QStringLiteral("application/json"));
}

}  // namespace

TEST(LogLgpd, DocumentoComEntradasEmOrdemEBlocosVazios) {
  TGerLogLgpdContainer vazio;
  EXPECT_EQ(vazio.ToJsonTexto(), R"({"Filtro":[]})");

  TColecaoLogLgpd colecao;
  colecao.AdicionaLogLgpd(1, 1, 1, 1, 1, "P", "T", "I", "C", "");
  EXPECT_FALSE(colecao.TemDicionario());  // nothing is collected before CriaLogLgpd

  colecao.CriaLogLgpd(7);
  const QString dados = TColecaoLogLgpd::MontaDadosEnviadosLgpd("José", "Rua A, 1", "Itu", "Centro", "SP",
                                                                "13300-000", "(11) 5555-0000");
  EXPECT_EQ(dados, R"({"Nome":"José","Endereco":"Rua A, 1","Cidade":"Itu","Bairro":"Centro","UF":"SP",)"
                   R"("Cep":"13300-000","Telefone":"(11) 5555-0000"})");
  colecao.AdicionaLogLgpd(7, 2, 3, 45, 1001, "Consulta de crédito", "Cadastro", "Birô", "00.000.000/0001-91", dados);
  colecao.AdicionaLogLgpd(7, 2, 3, 45, 1002, "Financiamento", "Renda", "Banco", "11.111.111/0001-11", "não é JSON");

  Json doc = colecao.Documento(7)->ToJson();
  ASSERT_EQ(doc["Filtro"].size(), 2u);
  const std::string data = doc["Filtro"][0]["Capa"]["DataEnvio"];
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(QString::fromStdString(data)).hasMatch());
  doc["Filtro"][0]["Capa"]["DataEnvio"] = "D";
  doc["Filtro"][1]["Capa"]["DataEnvio"] = "D";
  EXPECT_EQ(doc, Json::parse(R"({"Filtro":[
    {"Capa":{"Sequencia":0,"Empresa":2,"Revenda":3,"Usuario":45,"DataEnvio":"D","Cliente":1001,"Processo":"Consulta de crédito"},
     "Item":{"DadosEnviados":[{"Nome":"José","Endereco":"Rua A, 1","Cidade":"Itu","Bairro":"Centro","UF":"SP",
                               "Cep":"13300-000","Telefone":"(11) 5555-0000"}],
             "Instituicao":"Birô","Cnpj":"00.000.000/0001-91","TipoDeInformacao":"Cadastro"}},
    {"Capa":{"Sequencia":0,"Empresa":2,"Revenda":3,"Usuario":45,"DataEnvio":"D","Cliente":1002,"Processo":"Financiamento"},
     "Item":{"DadosEnviados":[],"Instituicao":"Banco","Cnpj":"11.111.111/0001-11","TipoDeInformacao":"Renda"}}]})"));

  // Entries handed over whole or in a list keep their parts and their order.
  TGerLogLgpdContainer c;
  std::vector<std::unique_ptr<TGerLogLgpd>> lista;
  for (int cliente : {1, 2}) {
    lista.push_back(std::make_unique<TGerLogLgpd>());
    lista.back()->Capa->Cliente = cliente;
  }
  c.AdicionaLog(std::move(lista));
  c.AdicionaLog(std::make_unique<TGerLogLgpdCapaModel>(), std::make_unique<TGerLogInformacaoModel>());
  ASSERT_EQ(c.Filtro.size(), 3u);
  EXPECT_EQ(c.Filtro[1]->Capa->Cliente, 2);
}

TEST(LogLgpd, RegistroNaoEnviadoFicaNaFilaESegueNoProximoEnvio) {
  std::atomic<bool> fora{true};
  ServidorHTTPSLocal api([&](const ServidorHTTPLocal::Pedido &) {
    ServidorHTTPLocal::Resposta r;
    if (fora) {
      r.status = 503;
      r.motivo = "Service Unavailable";
    } else {
      r.corpo = "true";
    }
    return r;
  });
  QTemporaryDir dir;
  const QString fila = dir.filePath("fila/LogLgpdPendente.txt");
  const QString base = QString::fromStdString(api.url());

  TColecaoLogLgpd colecao;
  colecao.CriaLogLgpd(1);
  colecao.AdicionaLogLgpd(1, 1, 1, 9, 500, "Primeiro", "Cadastro", "Birô", "1", "");
  const QString primeiro = colecao.Documento(1)->ToJsonTexto();
  EXPECT_FALSE(colecao.EnviaLogLgpd(1, base, Posta, fila));
  EXPECT_FALSE(colecao.TemDicionario());  // released whatever the outcome
  EXPECT_EQ(LinhasDe(fila), QStringList{primeiro});
  EXPECT_FALSE(QFile::permissions(fila) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

  // Still down: the new record joins the queue behind the first.
  colecao.CriaLogLgpd(2);
  colecao.AdicionaLogLgpd(2, 1, 1, 9, 501, "Segundo", "Cadastro", "Birô", "1", "");
  const QString segundo = colecao.Documento(2)->ToJsonTexto();
  EXPECT_FALSE(colecao.EnviaLogLgpd(2, base, Posta, fila));
  EXPECT_EQ(LinhasDe(fila), (QStringList{primeiro, segundo}));

  fora = false;
  colecao.CriaLogLgpd(3);
  colecao.AdicionaLogLgpd(3, 1, 1, 9, 502, "Terceiro", "Cadastro", "Birô", "1", "");
  const QString terceiro = colecao.Documento(3)->ToJsonTexto();
  EXPECT_TRUE(colecao.EnviaLogLgpd(3, base, Posta, fila));
  EXPECT_FALSE(QFile::exists(fila));

  const auto pedidos = api.pedidos();
  // Refused: the first; then the first again (the second waits behind it). Accepted: both queued
  // ones in their order, then the new one.
  ASSERT_EQ(pedidos.size(), 5u);
  for (const auto &p : pedidos) {
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.caminho, "/GerLogLgpd/Gravar");
    EXPECT_EQ(p.cabecalho("content-type").rfind("application/json", 0), 0u);
  }
  EXPECT_EQ(QString::fromStdString(pedidos[1].corpo), primeiro);
  EXPECT_EQ(QString::fromStdString(pedidos[2].corpo), primeiro);
  EXPECT_EQ(QString::fromStdString(pedidos[3].corpo), segundo);
  EXPECT_EQ(QString::fromStdString(pedidos[4].corpo), terceiro);
}

TEST(LogLgpd, DocumentoVazioOuChaveAusenteNaoEnviaNada) {
  ServidorHTTPSLocal api([](const ServidorHTTPLocal::Pedido &) { return ServidorHTTPLocal::Resposta{}; });
  QTemporaryDir dir;
  TColecaoLogLgpd colecao;
  EXPECT_FALSE(colecao.EnviaLogLgpd(1, QString::fromStdString(api.url()), Posta, dir.filePath("f")));
  colecao.CriaLogLgpd(1);
  colecao.CriaLogLgpd(2);
  EXPECT_FALSE(colecao.EnviaLogLgpd(1, QString::fromStdString(api.url()), Posta, dir.filePath("f")));
  EXPECT_EQ(colecao.Documento(1), nullptr);
  EXPECT_NE(colecao.Documento(2), nullptr);  // other keys stay
  EXPECT_TRUE(api.pedidos().empty());
}
