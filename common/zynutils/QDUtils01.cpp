/*
 * Two kinds of function live here. The date, number and text helpers hold no state: they ask
 * CurrentQDUtils01() for the library again on each call and forward to it. The rest decides
 * whether a secret may be encrypted under the installation's key: the Define functions record two
 * findings about that key, ExigeChaveCifraPropria turns either of them into an exception, and
 * CriptSegredo runs that check before Cript. The findings must be recorded before the first secret
 * is encrypted, since until then neither one stops anything.
 */
#include "common/zynutils/ChaveCifra.h"
#include "common/zynutils/QDUtils01.h"

#include "platform/runtime/Exceptions.h"
#include "platform/siblings/QDUtils01.h"

#include <atomic>

namespace ZynUtils {

using siblings::CurrentQDUtils01;

// FormataValorSQL and MontaSQLInsert paste the answer straight into a statement, so it has to come
// back as a complete date expression for the server named in BancoDados.
QString DataPSql(const QString &BancoDados, TDateTime Data) {
  return CurrentQDUtils01().DataPSql(BancoDados, Data);
}
QString DataHoraPSql(const QString &BancoDados, TDateTime Data) {
  return CurrentQDUtils01().DataHoraPSql(BancoDados, Data);
}
TDateTime AmPData(const QString &AnoMes) { return CurrentQDUtils01().AmPData(AnoMes); }
int DmaPAmd(const QString &Data) { return CurrentQDUtils01().DmaPAmd(Data); }
QString AmPMesAno(const QString &AnoMes) { return CurrentQDUtils01().AmPMesAno(AnoMes); }
QString SomaMesAnoMes(const QString &AnoMes, int Meses) {
  return CurrentQDUtils01().SomaMesAnoMes(AnoMes, Meses);
}
TDateTime SomaMes(TDateTime Data, int Meses) { return CurrentQDUtils01().SomaMes(Data, Meses); }
TDateTime SomaAno(TDateTime Data, int Anos) { return CurrentQDUtils01().SomaAno(Data, Anos); }
int DifMes(TDateTime Data1, TDateTime Data2) { return CurrentQDUtils01().DifMes(Data1, Data2); }
int Ano(TDateTime Data) { return CurrentQDUtils01().Ano(Data); }
int Mes(TDateTime Data) { return CurrentQDUtils01().Mes(Data); }
int Juliano(TDateTime Data) { return CurrentQDUtils01().Juliano(Data); }
QString UltimoDiaStr(const QString &Data) { return CurrentQDUtils01().UltimoDiaStr(Data); }
TDateTime UltimoDiaTdt(TDateTime Data) { return CurrentQDUtils01().UltimoDiaTdt(Data); }
TDateTime PrimeiroDiaTdt(TDateTime Data) { return CurrentQDUtils01().PrimeiroDiaTdt(Data); }
bool IsDate(const QString &Texto) { return CurrentQDUtils01().IsDate(Texto); }
bool IsNumber(const QString &Texto) { return CurrentQDUtils01().IsNumber(Texto); }
int NumStr(const QString &Texto, int Codigo) { return CurrentQDUtils01().NumStr(Texto, Codigo); }
// The piece to remove comes first and the text second; both are QString, so swapped arguments
// still compile. TextoParaFloat passes "," and "1,234.50" to be left with 1234.50.
QString RetiraStrings(const QString &Trecho, const QString &Texto) {
  return CurrentQDUtils01().RetiraStrings(Trecho, Texto);
}
QString Cript(const QString &Texto) { return CurrentQDUtils01().Cript(Texto); }
QString DeCript(const QString &Texto) { return CurrentQDUtils01().DeCript(Texto); }

const QString kMensagemChaveCifraPadrao = QStringLiteral(
    "Senha não gravada: esta instalação usa a chave de criptografia padrão do programa, que qualquer um pode "
    "obter. Defina CHAVE_CRIPTOGRAFIA (uma chave própria, a mesma em todas as estações que usam este banco) no "
    "arquivo qelvadi.conf ao lado do veltra.ini, seção [Instalacao], ou na variável de ambiente "
    "QELVADI_CHAVE_CRIPTOGRAFIA, e abra o programa de novo. Uma chave segura: a saída de "
    "\"openssl rand -base64 32\".");
const QString kMensagemChaveCifraCurta =
    QStringLiteral(
        "Senha não gravada: a chave de criptografia desta instalação (CHAVE_CRIPTOGRAFIA) tem menos de %1 "
        "caracteres e pode ser descoberta por tentativa. Defina uma chave longa e aleatória, por exemplo a saída de "
        "\"openssl rand -base64 32\", no arquivo qelvadi.conf ao lado do veltra.ini, seção [Instalacao], ou na "
        "variável de ambiente QELVADI_CHAVE_CRIPTOGRAFIA, a mesma em todas as estações que usam este banco, e abra "
        "o programa de novo. As senhas já gravadas com a chave curta deixam de ser lidas: grave-as de novo.")
        .arg(kTamanhoMinimoChaveCifra);

namespace {
// Atomic, so that one thread may record a finding while another is checking it, without a lock.
std::atomic<bool> chaveCifraPadrao{false};
std::atomic<bool> chaveCifraCurta{false};
}  // namespace

void DefineChaveCifraPadrao(bool Padrao) { chaveCifraPadrao = Padrao; }
bool ChaveCifraPadrao() { return chaveCifraPadrao; }
void DefineChaveCifraCurta(bool Curta) { chaveCifraCurta = Curta; }
bool ChaveCifraCurta() { return chaveCifraCurta; }

// The default key is tested first: when both flags are set, the user reads the message about the
// default key and not the one about length.
void ExigeChaveCifraPropria() {
  if (chaveCifraPadrao) throw runtime::Exception(kMensagemChaveCifraPadrao);
  if (chaveCifraCurta) throw runtime::Exception(kMensagemChaveCifraCurta);
}

// The check throws before Cript is reached, so no encrypted text exists to be stored. Cript and
// DeCript skip this check, which keeps values already stored readable under a default or short
// key.
QString CriptSegredo(const QString &Texto) {
  ExigeChaveCifraPropria();
  return Cript(Texto);
}

}  // namespace ZynUtils
