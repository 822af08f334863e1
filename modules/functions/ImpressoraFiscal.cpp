/*
 * Checks a cash register's printer control file against the database and rebuilds it when the last
 * Z reduction's counters allow. ImpressoraFiscalOK loads the register's printer and compares the
 * file's first three lines in order: serial number, grand total, MD5. On a mismatch
 * PodeRecomporArquivoEcfSC decides between rewriting the file through AtualizaVendaBrutaEcf and a
 * message with a false result. Every path to true first makes sure that the processing day has no
 * Z reduction yet. Company, dealership, processing date and MD5 come from the application context,
 * which must be loaded beforehand.
 */
#include "modules/functions/ImpressoraFiscal.h"

#include <QFile>
#include <QStringList>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/Textos.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/os/WholeFile.h"

namespace ImpressoraFiscal {

namespace {

using udmGeral::Contexto;

using UEnviaCallback::Aviso;

// The folder is joined as it stands, so it must end with its separator: "C:\ecf\" and serial
// "ABC0012345" give "C:\ecf\Imp_2345.txt".
QString Arquivo(const QString &Pasta, const QString &Serie) {
  return Pasta + QStringLiteral("Imp_") + Serie.right(4) + QStringLiteral(".txt");
}

// The file's lines from its start (without line ends); the caller reads a missing line as "".
QStringList Linhas(const QString &Caminho) {
  QFile f(Caminho);
  if (!f.open(QIODevice::ReadOnly))
    throw runtime::Exception(QStringLiteral("Não foi possível ler o arquivo [%1]: %2").arg(Caminho, f.errorString()));
  QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
  // The line end that closes the file leaves an empty last piece: "a\r\nb\r\n" must count as two
  // lines, and an empty file as none.
  if (!linhas.isEmpty() && linhas.last().isEmpty())
    linhas.removeLast();
  for (QString &l : linhas)
    if (l.endsWith(u'\r'))
      l.chop(1);
  return linhas;
}

// N counts from zero. A file that is too short reads as empty lines, which the check treats like
// blank ones.
QString Linha(const QStringList &Linhas, int N) { return N < Linhas.size() ? Linhas[N] : QString(); }

// A line that does not decipher (a tampered file) is compared as it stands, so the check refuses
// it as a mismatch instead of failing.
QString Decifra(const QString &Linha) {
  try {
    return ZynUtils::DeCript(Linha);
  } catch (const runtime::Exception &) {
    return Linha;
  }
}

// The "0" texts stand when the printer has no reduction, so that the callers can still convert
// them to numbers.
struct TUltimaReducao {
  TDateTime Data = 0;
  QString ContadorZ = QStringLiteral("0"), COO = QStringLiteral("0"), CRO = QStringLiteral("0"),
          VendaBruta = QStringLiteral("0");
};

// Works in two steps, first the newest reduction date and then the counters of that date. Without
// a reduction, Data stays 0 and the second query is not run.
TUltimaReducao UltimaReducao(const QString &Impressora) {
  const TAplicacao &apl = Contexto();
  TUltimaReducao r;
  TConsultaUnidade aux2(ContextoAtual().ComoEscrito(), QStringLiteral("sdsAux2"));
  {
    data::ClientDataSet &m = udmGeral::Abre(
        aux2,
        QStringLiteral("select max(DTA_REDUCAO) DTA from FAT_IMP_FISCAL_REDUCAOZ where EMPRESA = :E and REVENDA = :R "
                       "and IMPRESSORA = :I"),
        {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"I", Impressora}});
    // max() over no rows still returns one row, holding null, so testing for an empty result alone
    // is not enough.
    if (!m.IsEmpty() && !m.Fields(0).IsNull())
      r.Data = m.Fields(0).AsDateTime();
    aux2.Close();
  }
  if (r.Data <= 0)
    return r;
  data::ClientDataSet &c = udmGeral::Abre(
      aux2,
      QStringLiteral("select NUM_COO, CREDUCOES_Z, NUM_CRO, VENDA_BRUTA from FAT_IMP_FISCAL_REDUCAOZ where "
                     "EMPRESA = :E and REVENDA = :R and IMPRESSORA = :I and DTA_REDUCAO = :D"),
      {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"I", Impressora}, {"D", QVariant(r.Data), data::FieldType::Date}});
  if (!c.IsEmpty()) {
    r.ContadorZ = c.FieldByName(QStringLiteral("CREDUCOES_Z")).AsString();
    r.COO = c.FieldByName(QStringLiteral("NUM_COO")).AsString();
    r.VendaBruta = c.FieldByName(QStringLiteral("VENDA_BRUTA")).AsString();
    r.CRO = c.FieldByName(QStringLiteral("NUM_CRO")).AsString();
  }
  aux2.Close();
  return r;
}

}  // namespace

// With a decimal comma, 1234.5 is formatted as 1234,50 and goes on as 123450 to be filled to 18
// places. The same text is used to write the file and to check it, so a change of format makes
// existing files stop matching.
QString TextoGT(double Valor) {
  return ZynUtils::PreencheCampo(runtime::FormatFloat(QStringLiteral("0.00"), Valor).remove(u','), QStringLiteral("N"),
                                 18);
}

void RetornaDadosUltimaRedZVeltra(const QString &Pimpressora, QString &PDataReducao, QString &PUltimaContadorReducaoZ,
                                  QString &PUltimaContadorCOO, QString &PUltimaContadorCRO,
                                  QString &PUltimaVendaBruta) {
  // Set before the query, so the counters hold "0" even if it raises.
  PUltimaContadorReducaoZ = PUltimaContadorCOO = PUltimaContadorCRO = PUltimaVendaBruta = QStringLiteral("0");
  const TUltimaReducao r = UltimaReducao(Pimpressora);
  PUltimaContadorReducaoZ = r.ContadorZ;
  PUltimaContadorCOO = r.COO;
  PUltimaContadorCRO = r.CRO;
  PUltimaVendaBruta = r.VendaBruta;
  // The date travels as text and ImpressoraFiscalOK turns it back with StrToDateTime, so both
  // conversions must keep the same format.
  PDataReducao = runtime::DateTimeToStr(r.Data);
}

// There are two grounds for a rebuild. In mode "V", a CRO above the last reduction's is enough
// whatever the line holds: 4 against a recorded 3 passes. Otherwise the line must be empty and the
// Z counter, CRO and gross sales must all equal the last reduction's. Mode "S" has only the second
// ground.
bool PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta, const QString &PConteudo,
                              const QString &PSerieOuValor, const QString &PImpressora) {
  QString data, z, coo, cro, venda;
  RetornaDadosUltimaRedZVeltra(PImpressora, data, z, coo, cro, venda);
  if (PContadorCRO > runtime::StrToInt(cro) && PSerieOuValor == u"V")
    return true;  // the printer was restarted since its last Z reduction
  if (!PConteudo.isEmpty())
    return false;
  return PContadorReducaoZ == runtime::StrToInt(z) && PContadorCRO == runtime::StrToInt(cro) &&
         PVendaBruta == runtime::StrToFloat(venda);
}

void AtualizaVendaBrutaEcf(const QString &PPastaArqCriptECF, const QString &PSerieECF, double PGrandeTotal) {
  const QString caminho = Arquivo(PPastaArqCriptECF, PSerieECF);
  // Raises when the file cannot be read, so this renews an existing file and does not create a
  // missing one.
  QStringList linhas = Linhas(caminho);
  if (linhas.isEmpty())
    linhas << ZynUtils::Cript(PSerieECF);
  else if (linhas[0].isEmpty())
    linhas[0] = ZynUtils::Cript(PSerieECF);
  const QString valores[] = {ZynUtils::Cript(TextoGT(PGrandeTotal)), Contexto().sPbCodigoMD5()};
  for (int i = 0; i < 2; ++i) {
    if (linhas.size() > i + 1)
      linhas[i + 1] = valores[i];
    else
      linhas << valores[i];
  }
  // The old file stays in place until the new one is whole on disk: a crash or a full disk on the
  // way must not leave the register without its control file (the printer would be refused).
  QString erro;
  if (!os::WriteWholeFile(caminho, (linhas.join("\r\n") + "\r\n").toUtf8(), &erro))
    throw runtime::Exception(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(caminho, erro));
}

bool ImpressoraFiscalOK(const QString &PCaixa, TDBXCallback *cbPfMensagem) {
  const TAplicacao &apl = Contexto();
  QString pasta, serie, impressora;
  double grandeTotal = 0, vendaBruta = 0;
  int reducoesZ = 0, cro = 0;
  {
    TConsultaUnidade aux(ContextoAtual().ComoEscrito(), QStringLiteral("sdsAux"));
    data::ClientDataSet &c = udmGeral::Abre(
        aux,
        QStringLiteral("select C.PASTA_ARQ_CRIPTOGRF_ECF, coalesce(I.VAL_GRANDE_TOTAL_ECF, 0) VAL_GRANDE_TOTAL_ECF, "
                       "I.NUMERO_SERIE, I.CREDUCOES_Z, I.NUM_CRO, I.VENDA_BRUTA, I.IMPRESSORA from FIN_CAIXA C "
                       "join FAT_IMPRESSORA_FISCAL I on I.EMPRESA = C.EMPRESA and I.REVENDA = C.REVENDA and "
                       "I.IMPRESSORA = C.IMPRESSORA where C.EMPRESA = :E and C.REVENDA = :R and C.CAIXA = :C"),
        {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"C", PCaixa}});
    // The join also drops a register whose printer is not found, so both cases end here, without a
    // message to the user.
    if (c.IsEmpty())
      return false;
    pasta = udmGeral::TextoCampo(c.FieldByName(QStringLiteral("PASTA_ARQ_CRIPTOGRF_ECF")));
    serie = udmGeral::TextoCampo(c.FieldByName(QStringLiteral("NUMERO_SERIE")));
    impressora = udmGeral::TextoCampo(c.FieldByName(QStringLiteral("IMPRESSORA")));
    grandeTotal = udmGeral::NumeroCampo(c.FieldByName(QStringLiteral("VAL_GRANDE_TOTAL_ECF")));
    vendaBruta = udmGeral::NumeroCampo(c.FieldByName(QStringLiteral("VENDA_BRUTA")));
    reducoesZ = int(udmGeral::NumeroCampo(c.FieldByName(QStringLiteral("CREDUCOES_Z"))));
    cro = int(udmGeral::NumeroCampo(c.FieldByName(QStringLiteral("NUM_CRO"))));
    aux.Close();
  }
  // A null grand total was read as 0, so it is refused here together with a total that really is
  // zero.
  if (pasta.isEmpty() || serie.isEmpty() || grandeTotal == 0) {
    Aviso(cbPfMensagem,
          QStringLiteral("Verifique se os seguintes campos estão preenchidos no cadastro da sua impressora fiscal:\r"
                         "<Número de Série>, <Valor do grande total>, ou <Pasta do arq.criptografado  da "
                         "impr.fiscal-com \"\\\" no final.> \r do cadastro do seu caixa! "));
    return false;
  }
  const QString caminho = Arquivo(pasta, serie);
  // Tested before reading, because Linhas would raise on a missing file where the user should get
  // this message.
  if (!QFile::exists(caminho)) {
    Aviso(cbPfMensagem,
          QStringLiteral("[Erro 2417] Arquivo de controle com o nro. de série da impressora criptografado: [%1] \r"
                         "não foi encontrado no diretório onde está o seu Aplicativo!\rEntre em contato com o RC "
                         "Quor para obtê-lo,\re cole-o no diretório onde está o seu Aplicativo!\rÉ necessário ter "
                         "esta informação para impressão do cupom.")
              .arg(caminho));
    return false;
  }
  const QStringList linhas = Linhas(caminho);
  // True when the last reduction's date equals the processing date: a reduction of 10 May closes
  // 10 May, and processing on 11 May goes on. It sends the message itself, so callers just return
  // false.
  const auto diaEncerrado = [&] {
    QString data, z, coo, croZ, venda;
    RetornaDadosUltimaRedZVeltra(impressora, data, z, coo, croZ, venda);
    if (runtime::StrToDateTime(data) != apl.DataProcessamento()) return false;
    Aviso(cbPfMensagem, QStringLiteral("Redução Z já foi emitida para o dia de hoje! Não será mais possível gerar "
                                       "novos DAV´s ou Pré-vendas!"));
    return true;
  };
  // Counters equal to the last Z reduction's are what allows a rebuild, and they are exactly so
  // right after the day's reduction: the rebuilt file must not open the closed day again, and the
  // refusal leaves the file as it is.
  const auto recompoe = [&] {
    if (diaEncerrado()) return false;
    AtualizaVendaBrutaEcf(pasta, serie, grandeTotal);
    return true;
  };

  const QString linha1 = Linha(linhas, 0);
  // The expected serial is enciphered and the two ciphered texts are compared, so Cript must give
  // the same text for the same serial each time.
  if (linha1 != ZynUtils::Cript(serie)) {
    // Only a missing or blank first line can lead to a rebuild. A line with another serial is
    // refused whatever the counters say.
    if (linha1.isEmpty() && PodeRecomporArquivoEcfSC(reducoesZ, cro, vendaBruta, linha1, QStringLiteral("S"), impressora))
      return recompoe();
    Aviso(cbPfMensagem,
          QStringLiteral("[Erro 2526] Série criptografada, lida do arquivo [%1] Série = [%2] \r\nnão é igual à série "
                         "da impressora fiscal que está sendo usada: [%3] \r\nConteúdo do arquivo [%1] não está de "
                         "acordo \r\ncom as informações da impressora fiscal que está sendo utilizada agora! \rÉ "
                         "necessário ter coerência entre as informações do arquivo [%1]e a sua impressora fiscal.")
              .arg(caminho, Decifra(linha1), serie));
    return false;
  }

  const QString gt = Decifra(Linha(linhas, 1));
  if (gt != TextoGT(grandeTotal)) {
    // Mode "V" lets a printer whose CRO has risen since its last reduction replace a total that no
    // longer matches.
    if (PodeRecomporArquivoEcfSC(reducoesZ, cro, vendaBruta, gt, QStringLiteral("V"), impressora))
      return recompoe();
    Aviso(cbPfMensagem,
          QStringLiteral("[Erro 2420] Valor da Grande Total (GT) criptografado, lido do arquivo [%1]  Valor = [%2] \r"
                         "não é igual ao valor da venda bruta da impressora fiscal que está sendo usada: [%3] \r"
                         "Conteúdo do arquivo [%1] não está de acordo \rcom as informações da impressora fiscal que "
                         "está sendo utilizada agora! \rÉ necessário ter coerência entre as informações do arquivo "
                         "[%1]  e a sua impressora fiscal.")
              .arg(caminho, gt, TextoGT(grandeTotal)));
    return false;
  }

  // Needed for a file whose serial and total both match: without it, a closed day would pass as
  // soon as the MD5 agreed too.
  if (diaEncerrado()) return false;

  const QString linha3 = Linha(linhas, 2);
  // Only the first 32 characters count, the length of an MD5 in hexadecimal, so trailing text does
  // not matter. Where UsaPAFECF is false, a different MD5 is accepted.
  if (linha3.left(32) == apl.sPbCodigoMD5().left(32) || !apl.UsaPAFECF())
    return true;
  if (PodeRecomporArquivoEcfSC(reducoesZ, cro, vendaBruta, linha3, QStringLiteral("V"), impressora))
    return recompoe();
  Aviso(cbPfMensagem,
        QStringLiteral("[Erro 2625] Número do MD5 \r\n [%1], \r\n            lido do arquivo \r\n [%2]   \r\n"
                       "            não é igual ao nro. do MD5 \r\n [%3] \r\n            gerado para o arquivo do "
                       "Anexo X: \r\n [%4] \r\n            Conteúdo dos 2 arquivos não está conforme! ")
            .arg(linha3.left(32), caminho, apl.sPbCodigoMD5().left(32), QStringLiteral("ArqDadosDesenv_AnexoX.txt")));
  return false;
}

}  // namespace ImpressoraFiscal
