// A dealership's NF-e settings loaded into the application context, and the service probes.
#include <gtest/gtest.h>

#include "modules/functions/ServicosFiscais.h"
#include "tests/fiscal/ConectorNFeDuplo.h"
#include "tests/modules/FuncoesGeraisFixture.h"

class ParametrosNFe : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    ExecutaVarios({
        "insert into GER_EMPRESA (EMPRESA, TIPOINT_NFE) values (1, 'M')",
        "insert into GER_EMPRESA (EMPRESA) values (2)",
        "insert into GER_ESTADO (UF, COD_UF) values ('SP', 35)",
        "insert into GER_REVENDA (EMPRESA, REVENDA, UF, CNPJ, NFE_UF_NORMAL, NFE_UF_CONTINGENCIA, NFE_AMBIENTE, "
        "NFE_TIPO_CONTINGENCIA, NFE_TIPO_SVC, NFCE_ENDERECO, SISTEMA_SAT, TIPO_UTILIZACAO_NFE, DOWNLOAD_DOC_CNPJ_REVENDA) "
        "values (2, 1, 'SP', '30917465000100', 'SP', 'RS', 1, 'S', 'SVCAN', 'http://vek/', 0, 'D1', 'S')",
        "insert into GER_REVENDA (EMPRESA, REVENDA, UF, CNPJ, NFE_UF_NORMAL, NFE_AMBIENTE, NFCE_ENDERECO, SISTEMA_SAT, "
        "TIPO_UTILIZACAO_NFE, NFE_TIPO_CONTINGENCIA) values (1, 2, 'SP', '12345678000195', 'SP', 1, 'http://vek/', 2, 'D1', 'S')",
        "insert into GER_NFE_WEBSERVICE (WS_UF, VERSAO, PRO_NFESTATUSSERVICO, HOM_NFESTATUSSERVICO, PRO_DISTRIBUICAO_CTE, "
        "HOM_DISTRIBUICAO_CTE) values ('SP', '4.00', 'https://sp/status', 'https://hom.sp/status', 'https://cte', "
        "'https://hom.cte')",
        "insert into GER_NFE_WEBSERVICE (WS_UF, PRO_NFEEVENTO, HOM_NFEEVENTO) values ('RS', 'https://svrs/evento', "
        "'https://hom.svrs/evento')",
    });
  }
  ServicosFiscais::TServicosFiscais &s = ServicosFiscais::Servicos();
};

TEST_F(ParametrosNFe, RaizDeCnpjEmHomologacaoEContingenciaEmProducao) {
  s.CarregaParamNfeRevenda(2, 1, QStringLiteral("NFe"));
  EXPECT_EQ(apl.NfeAmbiente(), 1);
  EXPECT_EQ(apl.NfeCodigoUf(), 35);
  EXPECT_EQ(apl.VersaoNfeOrigem(), "4.00");
  EXPECT_EQ(apl.NfeTipoUtilizacao(), "D1");
  EXPECT_EQ(apl.WsNfeStatusServico(), "https://hom.sp/status");
  EXPECT_EQ(apl.TipoContingenciaSVC(), "SVCAN");
  EXPECT_EQ(apl.WsNfeEventoSVC(), "https://svrs/evento");
  EXPECT_TRUE(apl.DownloadDocCnpjRevenda());
}

TEST_F(ParametrosNFe, MiddlewareESat) {
  s.CarregaParamNfeRevenda(1, 2, QStringLiteral("NFe"));
  EXPECT_EQ(apl.NfeTipoUtilizacao(), "MI");
  EXPECT_EQ(apl.WsNfeStatusServico(), "http://vek/Vek/Consulta_Status");
  EXPECT_EQ(apl.WsNfeDistribuicaoCTe(), "https://cte");
  EXPECT_TRUE(apl.WsNfeEvento().isEmpty());
  EXPECT_TRUE(apl.TipoContingenciaNFe().isEmpty());  // so no SVC query
  EXPECT_TRUE(apl.WsNfeEventoSVC().isEmpty());

  s.CarregaParamNfeRevenda(1, 2, QStringLiteral("NFCe"));
  EXPECT_EQ(apl.NfeTipoUtilizacao(), "SS");  // SAT 2, whatever USA_NFCE says
  EXPECT_EQ(apl.WsNfeStatusServico(), "https://sp/status");

  s.CarregaParamNfeRevenda(1, 9, QStringLiteral("NFe"));  // no such dealership
  EXPECT_TRUE(apl.NfeTipoUtilizacao().isEmpty());
  EXPECT_EQ(apl.NfeCodigoUf(), 0);
  EXPECT_TRUE(apl.WsNfeStatusServico().isEmpty());
}

TEST_F(ParametrosNFe, VerificaServico) {
  ConectorInstalado conector;
  conector->resposta = QStringLiteral("S");
  QString descr = QStringLiteral("d"), status = QStringLiteral("s");
  // Directly connected, not issuing: the internet check is enough.
  EXPECT_TRUE(s.VerificaServidoNFeZyn(2, 1, descr, status, false, QStringLiteral("NFe")));
  EXPECT_EQ(descr, "d");
  EXPECT_EQ(status, "s");
  EXPECT_EQ(conector->chamada, "AcessoInternet");

  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "MC009"}, {"NfeXMotivo", "SAT fora"}});
  EXPECT_FALSE(s.VerificaServidoNFeZyn(1, 2, descr, status, false, QStringLiteral("NFCe")));
  EXPECT_EQ(status, "MC009");
  EXPECT_EQ(conector->comum.TipoServico, "SS");
  EXPECT_TRUE(s.VerificaServidoNFeZyn(1, 2, descr, status, false, QStringLiteral("NFe")));  // MI

  conector->resposta = QStringLiteral("N");
  EXPECT_FALSE(s.VerificaServidoNFeZyn(2, 1, descr, status, true, QStringLiteral("NFe")));
  EXPECT_EQ(status, "9909");
  EXPECT_EQ(descr, "Sem acesso a internet.");
}

TEST_F(ParametrosNFe, SondaDoMiddlewareParaNFCe) {
  ExecutaVarios({"update GER_REVENDA set USA_NFCE = 'S', SISTEMA_SAT = 0 where EMPRESA = 1 and REVENDA = 2"});
  apl.SetCNPJ(QStringLiteral("12345678000195"));
  ConectorInstalado conector;
  conector->resposta = Retorno({{"NfeStatus", "M9999"}, {"NfeMotivo", "sem VEK"}});
  QString descr, status;
  EXPECT_FALSE(s.VerificaServidoNFeZyn(1, 2, descr, status, true, QStringLiteral("NFCe")));
  EXPECT_EQ(status, "M9999");
  EXPECT_EQ(descr, "Quor VEK-e Retornou: [M9999 - sem VEK]");
  EXPECT_EQ(conector->comum.TipoServico, "MD");
  EXPECT_EQ(conector->comum.UrlWebService, "http://vek/");
  const QString chave = conector->documento;
  ASSERT_EQ(chave.size(), 44);
  EXPECT_EQ(chave.mid(6, 14), "12345678000195");
  EXPECT_EQ(chave.mid(20, 23), "65871000000009101089178");

  // A CNPJ kept with its mask, or with a surplus leading zero, names the same 14 digits; a short one
  // is padded.
  for (const auto &[cnpj, digitos] : std::initializer_list<std::pair<const char *, const char *>>{
           {"12.345.678/0001-95", "12345678000195"},
           {"012345678000195", "12345678000195"},
           {"345678000195", "00345678000195"}}) {
    apl.SetCNPJ(QString::fromLatin1(cnpj));
    s.VerificaServidoNFeZyn(1, 2, descr, status, true, QStringLiteral("NFCe"));
    ASSERT_EQ(conector->documento.size(), 44) << cnpj;
    EXPECT_EQ(conector->documento.mid(6, 14), digitos) << cnpj;
  }

  // Any other answer of the middleware (the probe's invoice is not found) leaves the services usable
  // and both outputs untouched.
  conector->resposta = Retorno({{"NfeStatus", "217"}, {"NfeMotivo", "NF-e nao consta na base"}});
  descr.clear();
  status.clear();
  EXPECT_TRUE(s.VerificaServidoNFeZyn(1, 2, descr, status, true, QStringLiteral("NFCe")));
  EXPECT_TRUE(descr.isEmpty());
  EXPECT_TRUE(status.isEmpty());

  // The connector library failing is no answer of the middleware: the services are not usable, and
  // the caller learns why.
  conector->falha = QStringLiteral("sem biblioteca");
  EXPECT_FALSE(s.VerificaServidoNFeZyn(1, 2, descr, status, true, QStringLiteral("NFCe")));
  EXPECT_EQ(status, "9000");
  EXPECT_TRUE(descr.contains(QStringLiteral("sem biblioteca"))) << qUtf8Printable(descr);
}
