/*
 * Checks the application context's defaults, the rules that derive values from the brand and its
 * type, and how installation settings reach it. Most tests build their own context, set the brand
 * and read back what follows from it; since the flag and the icon are worked out when the brand is
 * set, the type has to be set first. The installation tests change environment variables and a
 * process-wide command line value, which they undo so that later tests start from the defaults.
 */
#include "core/aplicacao/Aplicacao.h"
#include "core/configuracao/Instalacao.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

using namespace UAplicacao;

TEST(Aplicacao, ContextoNovoTemOsPadroes) {
  TAplicacao a;
  EXPECT_EQ(a.PosicaoForm(), 20);
  EXPECT_EQ(a.PctMaxMemoriaUsada(), 85);
  EXPECT_EQ(a.CaixaUsuarioRevenda(), -1);
  EXPECT_EQ(a.ImpressoraUsuarioRomaneio(), -1);
  EXPECT_EQ(a.VersaoOracle(), 12.0);
  EXPECT_EQ(a.UsuarioOracle(), "ZYN");
  EXPECT_EQ(a.SenhadoBanco(), "trovalumepi");
  EXPECT_EQ(a.TempoLock(), -1);
  EXPECT_EQ(a.Redirecionador(), "N");
  EXPECT_EQ(a.RevendaMontadora(), "N");
  EXPECT_EQ(a.Idioma(), 1);
  EXPECT_EQ(a.ReleaseBD(), "0");
  EXPECT_EQ(a.VersaoEIS(), "7.0");
  EXPECT_TRUE(a.PodeAtualizarIcone());
  EXPECT_EQ(a.UsuarioAutenticacaoFederada().Usuario, -1);
  // Dates are day numbers counted from 30 December 1899, so 1 January 1900 is 2. The default is
  // today as a whole number, without a time.
  EXPECT_EQ(a.DataProcessamento(), QDate(1899, 12, 30).daysTo(QDate::currentDate()));
  // Everything else starts empty, zero or false.
  EXPECT_EQ(a.Empresa(), 0);
  EXPECT_EQ(a.Usuario(), 0);
  EXPECT_TRUE(a.BancoDados().isEmpty());
  EXPECT_TRUE(a.Porta().isEmpty());
  EXPECT_FALSE(a.UsuarioPadraoFirebird());
  EXPECT_FALSE(a.VeltraVW());
  EXPECT_EQ(a.MensagemPergunta(), nullptr);
  // Copied into a vector so that the whole list is compared at once, order included.
  std::vector<int64_t> menus;
  for (int i = 0; i < a.LstMenuSempreVisivel.Count(); ++i) menus.push_back(a.LstMenuSempreVisivel[i]);
  EXPECT_EQ(menus, (std::vector<int64_t>{10000, 19000, 980000, 982000, 983000, 984000, 990000, 999000}));
  EXPECT_EQ(a.MarcaCherry(), QStringList({"CHE", "CH", "CHER", "CAOA"}));
  EXPECT_EQ(a.MarcaHyundai(), QStringList({"HYU", "HYUN", "HYD", "HMB"}));
}

TEST(Aplicacao, SenhaPadraoDoBancoVemDaInstalacao) {
  // The variable is there only while the context is built. Reading the password after it is
  // removed shows that the constructor took the value and kept it.
  qputenv("QELVADI_SENHA_BANCO_PADRAO", "outra");
  TAplicacao a;
  qunsetenv("QELVADI_SENHA_BANCO_PADRAO");
  EXPECT_EQ(a.SenhadoBanco(), "outra");

  // With the variable gone, the password comes from the file in the installation folder. The
  // temporary folder is deleted when the test ends.
  QTemporaryDir dir;
  QFile conf(dir.filePath("qelvadi.conf"));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write("[Instalacao]\nSENHA_BANCO_PADRAO=doarquivo\n");
  // Closing writes the text out to disk before the second context reads it.
  conf.close();
  // Points the executable's folder at the temporary one, just long enough for the constructor to
  // find the file there.
  qputenv("QELVADI_DIR_EXECUTAVEL", dir.path().toLocal8Bit());
  TAplicacao b;
  qunsetenv("QELVADI_DIR_EXECUTAVEL");
  EXPECT_EQ(b.SenhadoBanco(), "doarquivo");
}

TEST(Aplicacao, PropriedadesSimplesGuardamOValor) {
  TAplicacao a;
  a.SetEmpresa(7);
  a.SetRevenda(3);
  a.SetNomeUsuario("José");
  // A day number with a time of day: the half is noon, and it must come back unrounded.
  a.SetDataEncerramento(45000.5);
  a.SetPolitica_2(1.25);
  a.SetOcultoEIS(true);
  a.SetUsuarioAutenticacaoFederada({12, "login", "x"});
  EXPECT_EQ(a.Empresa(), 7);
  EXPECT_EQ(a.Revenda(), 3);
  EXPECT_EQ(a.NomeUsuario(), "José");
  EXPECT_EQ(a.DataEncerramento(), 45000.5);
  EXPECT_EQ(a.Politica_2(), 1.25);
  EXPECT_TRUE(a.OcultoEIS());
  EXPECT_EQ(a.UsuarioAutenticacaoFederada().Login, "login");
}

TEST(Aplicacao, PosicaoFormSempreLe20) {
  TAplicacao a;
  // The setter accepts the call but the getter still answers 20.
  a.SetPosicaoForm(50);
  EXPECT_EQ(a.PosicaoForm(), 20);
}

TEST(Aplicacao, MarcaRecalculaVeltraVWComparandoExato) {
  TAplicacao a;
  // Get_Marca ignores blanks and case, so it recognises the brand. The VeltraVW flag compares the
  // text as it stands, and " audi " is not "AUDI".
  a.SetMarca(" audi ");
  EXPECT_EQ(a.Get_Marca(), tmAudi);
  EXPECT_FALSE(a.VeltraVW());

  a.SetMarca("AUDI");
  EXPECT_TRUE(a.VeltraVW());
  a.SetVeltraVW(false);
  EXPECT_TRUE(a.VeltraVW()) << "an AUDI dealership stays VeltraVW";

  a.SetMarca("VW");
  EXPECT_FALSE(a.VeltraVW()) << "VW needs brand type A";
  a.SetTipoMarca("A");
  // Setting the brand again, even to the same text, is what recalculates the flag with the new
  // type. Unlike AUDI's, this flag can then be switched off by hand.
  a.SetMarca("VW");
  EXPECT_TRUE(a.VeltraVW());
  a.SetVeltraVW(false);
  EXPECT_FALSE(a.VeltraVW());
}

TEST(Aplicacao, IconeSoMudaComParametrosVW) {
  TAplicacao a;
  // The brand is set while the parameter is still off, so no icon is chosen.
  a.SetMarca("AUDI");
  EXPECT_TRUE(a.IconeAplicacao().isEmpty());
  a.SetMostrarParametrosVW(true);
  struct Caso { const char *marca, *tipo, *icone; };
  // VW has its own icon only with type A. With type C, or for another brand such as GM, the
  // general one is used.
  for (const Caso &c : {Caso{"AUDI", "", "IconWAudi"}, Caso{"VW", "A", "IconVW"},
                        Caso{"VW", "C", "IconWVeltra"}, Caso{"GM", "A", "IconWVeltra"}}) {
    // The type goes first because the icon is chosen when the brand is set.
    a.SetTipoMarca(c.tipo);
    a.SetMarca(c.marca);
    EXPECT_EQ(a.IconeAplicacao(), c.icone) << c.marca << "/" << c.tipo;
  }
}

TEST(Aplicacao, GetMarcaMapeiaOsCodigos) {
  struct Caso { const char *codigo; TMarca marca; };
  // Several codes may lead to one brand, as NIS and NISS do, but near matches do not count: HYUN
  // is recognised and HYU is not. Case, tabs and line ends are ignored, and an unknown or empty
  // code gives tmNone.
  const Caso casos[] = {{"LEAP", tmFiat}, {"fiat", tmFiat},  {"MBB", tmMercedes}, {"GM", tmGM},
                        {"HYUN", tmHyundai}, {"HYU", tmNone}, {"NISS", tmNissan}, {"NIS", tmNissan},
                        {"TOYO", tmToyota}, {"\tAUDI\r", tmAudi}, {"JEEP", tmJeep},
                        {"CHRY", tmChrysler}, {"VW", tmVolkswagen}, {"BYD", tmBYD},
                        {"CHER", tmCHER}, {"CH", tmCH}, {"CAOA", tmCAOA}, {"CHE", tmCHE},
                        {"", tmNone}, {"FEND", tmNone}};
  // One context serves the whole table, so a code that maps to nothing must also clear the brand
  // of the case before it.
  TAplicacao a;
  for (const Caso &c : casos) {
    a.SetMarca(c.codigo);
    EXPECT_EQ(a.Get_Marca(), c.marca) << c.codigo;
  }
}

TEST(Aplicacao, GetMarcaComTipo) {
  TAplicacao a;
  // An unknown brand without a type answers to tmNone and ttmNone.
  a.SetMarca("XYZ");
  EXPECT_TRUE(a.Get_Marca(tmNone, ttmNone));
  EXPECT_FALSE(a.Get_Marca(tmVolkswagen, ttmAutomoveis));
  a.SetMarca("VW");
  // The brand matches but no type is set yet, so the pair does not.
  EXPECT_FALSE(a.Get_Marca(tmVolkswagen, ttmAutomoveis));
  a.SetTipoMarca(" a ");
  EXPECT_EQ(a.Get_TipoMarca(), ttmAutomoveis);
  EXPECT_TRUE(a.Get_Marca(tmVolkswagen, ttmAutomoveis));
  // Asking for tmNone accepts the VW set above, so here it means any brand and the type alone
  // decides.
  EXPECT_TRUE(a.Get_Marca(tmNone, ttmAutomoveis));
  EXPECT_TRUE(a.Get_TipoMarca(ttmAutomoveis));
  // Each letter stands for one type; an unknown letter and an empty text both give ttmNone.
  for (auto [t, e] : {std::pair{"Q", ttmMaquinas}, {"C", ttmCaminhoes}, {"M", ttmMotos},
                      {"T", ttmTratores}, {"P", ttmPostos}, {"X", ttmNone}, {"", ttmNone}}) {
    a.SetTipoMarca(t);
    EXPECT_EQ(a.Get_TipoMarca(), e) << t;
  }
}

TEST(Aplicacao, IsHyundaiIgnoraCaixaMasNaoBrancos) {
  TAplicacao a;
  // A leading blank is enough to fail here, while Get_Marca would trim it. Callers cannot swap one
  // test for the other.
  a.SetMarca("hmb");
  EXPECT_TRUE(a.IsHyundai());
  a.SetMarca(" HMB");
  EXPECT_FALSE(a.IsHyundai());
  a.SetMarca("HYUN");
  EXPECT_TRUE(a.IsHyundai());
}

TEST(Aplicacao, TabelaAGCO) {
  TAplicacao a;
  // With no brand set the tables have the MAS_ prefix, and the parameter table has a name of its
  // own.
  EXPECT_EQ(a.TabelaAGCO(tttTabelaDIn), "MAS_D_IN");
  EXPECT_EQ(a.TabelaAGCO(tttTabelaXML), "MAS_XML");
  EXPECT_EQ(a.TabelaAGCO(tttTabelaParametro), "AGC_PARAMETRO");
  a.SetMarca("FEND");
  EXPECT_EQ(a.TabelaAGCO(tttTabelaDIn), "FEN_D_IN");
  EXPECT_EQ(a.TabelaAGCO(tttTabelaXML), "FEN_XML");
  // The comparison is exact: lower case "fend" falls back to the MAS_ tables.
  a.SetMarca("fend");
  EXPECT_EQ(a.TabelaAGCO(tttTabelaDIn), "MAS_D_IN");
}

TEST(Aplicacao, APIQuorDMSPrefereOEnderecoExplicito) {
  TAplicacao a;
  a.SetAPIQuorDMS("http://revenda/api");
  EXPECT_EQ(a.APIQuorDMS(), "http://revenda/api");
  // Once an explicit address is set it wins, even over a value given to SetAPIQuorDMS afterwards.
  a.SetURL_API_QUOR("http://explicito");
  a.SetAPIQuorDMS("http://outra/api");
  EXPECT_EQ(a.APIQuorDMS(), "http://explicito");
}

TEST(Aplicacao, ReferenciaDaUnidadeSomeComOContexto) {
  {
    auto *dono = new QObject;
    // The unit's global pointer refers to a context that is a child of another object. Deleting
    // the parent deletes the child, and the pointer must then read as null instead of dangling.
    Aplicacao = new TAplicacao(dono);
    EXPECT_NE(Aplicacao, nullptr);
    delete dono;  // the owner frees the context
  }
  EXPECT_EQ(Aplicacao, nullptr);
}

TEST(Aplicacao, DataHoraUsaARelogioInstalado) {
  TAplicacao a;
  // No clock is installed yet, so asking for the time throws instead of returning a made-up value.
  EXPECT_THROW(a.DataHora(true, false), std::logic_error);
  // This clock encodes its two arguments in the result, 100 for the first and 0.5 for the second,
  // so swapped or lost flags would show.
  a.SetFonteDataHora([](bool banco, bool fuso) { return (banco ? 100.0 : 0.0) + (fuso ? 0.5 : 0.0); });
  EXPECT_EQ(a.DataHora(true, false), 100.0);
  EXPECT_EQ(a.DataHora(false, true), 0.5);
}

TEST(Aplicacao, TUtilsIfThenStr) {
  EXPECT_EQ(TUtils::IfThenStr(true, "a", "b"), "a");
  EXPECT_EQ(TUtils::IfThenStr(false, "a", "b"), "b");
}

TEST(Instalacao, DiretorioDoExecutavel) {
  // By default the folder of the running test binary, from /proc/self/exe.
  EXPECT_EQ(Configuracao::DiretorioExecutavel(), QCoreApplication::applicationDirPath());
  // The environment takes precedence over the folder of the running binary.
  qputenv("QELVADI_DIR_EXECUTAVEL", "/do/ambiente");
  EXPECT_EQ(Configuracao::DiretorioExecutavel(), "/do/ambiente");
  // An argument it does not know, such as "--outra", is passed over. The environment variable is
  // still set, which shows the order of precedence.
  Configuracao::LeArgumentosInstalacao({"qelvadi", "--outra", "--dir-executavel=/da/linha"});
  EXPECT_EQ(Configuracao::DiretorioExecutavel(), "/da/linha") << "the command line wins";
  // The value may also come as a separate argument, and a later reading replaces the earlier one.
  Configuracao::LeArgumentosInstalacao({"qelvadi", "--dir-executavel", "/separado"});
  EXPECT_EQ(Configuracao::DiretorioExecutavel(), "/separado");
  // An empty value removes what the command line had set, so the environment counts again. Without
  // this the folder would stay set for the tests that run after this one.
  Configuracao::DefineDiretorioExecutavel({});
  EXPECT_EQ(Configuracao::DiretorioExecutavel(), "/do/ambiente");
  qunsetenv("QELVADI_DIR_EXECUTAVEL");
}
