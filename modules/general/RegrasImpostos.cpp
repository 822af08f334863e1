#include "modules/general/RegrasImpostos.h"

#include <QDir>

#include "core/aplicacao/Aplicacao.h"
#include "modules/general/udmGeral.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"

namespace RegrasImpostos {

namespace {
std::unique_ptr<TRegrasImpostos> &Instaladas() {
  static std::unique_ptr<TRegrasImpostos> r;
  return r;
}
}  // namespace

int TRegrasImpostos::RetornaCFO(int, int, const QString &, const QString &, int, const QString &, const QString &,
                                const QString &, const QString &, int, double) {
  return -1;
}

QString TRegrasImpostos::BuscaMovimentoImpostos(const QString &PRequisicao, const QString &PArquivoLog) {
  if (!udmGeral::dmGeral || !Aplicacao) return FalhaMovimentoImpostos(PArquivoLog);
  try {
    const QString resposta =
        udmGeral::dmGeral->RequisicaoJSON(Aplicacao->APIQuorDMS() + QStringLiteral("/api/fiscal/tributacao"),
                                          QStringLiteral("POST"), PRequisicao, true, true);
    if (!resposta.trimmed().isEmpty()) return resposta;
  } catch (const std::exception &) {
    // The caller shows the failure text, which points at the log.
  }
  return FalhaMovimentoImpostos(PArquivoLog);
}

double TRegrasImpostos::BuscaAliquotaIR(int, const QString &) { throw runtime::Exception(kNaoDisponivel); }

double TRegrasImpostos::RetornaPrecoPublico(const QString &, bool, int) { throw runtime::Exception(kNaoDisponivel); }

TRegrasImpostos &Regras() {
  static TRegrasImpostos padrao;
  return Instaladas() ? *Instaladas() : padrao;
}

void Instala(std::unique_ptr<TRegrasImpostos> pRegras) { Instaladas() = std::move(pRegras); }

QString RetornaFileLogImpostos(TDateTime Data) {
  const QString pasta = Aplicacao ? Aplicacao->DirArquivos() : QString();
  return QDir(pasta).filePath(QStringLiteral("LogMovImposto-") + runtime::FormatDateTime(QStringLiteral("ddmmyyyy"), Data) +
                              QStringLiteral(".txt"));
}

QString RetornaFileLogImpostos() { return RetornaFileLogImpostos(runtime::Date()); }

QString FalhaMovimentoImpostos(const QString &PArquivoLog) {
  return QStringLiteral(
             "[Erro 3800] Não foi possível localizar os dados para calcular os Impostos CBS / IBS / IS - entre em "
             "contato com o suporte.[Erro 3801] Problemas no recebimento da resposta do retorno do Cálculo  dos "
             "impostos CBS / IBS/ IS! Para mais detalhes, veja no arquivo de log: ") +
         PArquivoLog;
}

}  // namespace RegrasImpostos
