/*
 * Answers tax-rule calls through an installed object or, with none, through a default made of the
 * base class's own bodies. Instala and Regras share one static owning pointer, tested at each
 * Regras call, so a replacement counts from the next call on. The log path is built separately,
 * from the dealership's folder and a date.
 */
#include "modules/general/RegrasImpostos.h"

#include <QDir>

#include "core/aplicacao/Aplicacao.h"
#include "modules/general/udmGeral.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"

namespace RegrasImpostos {

namespace {
[[noreturn]] void Recusa() { throw runtime::Exception(kNaoDisponivel); }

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
    // A blank answer counts as a failure, like an exception: both fall through to the failure
    // text, so neither reaches the caller as an empty result.
    if (!resposta.trimmed().isEmpty()) return resposta;
  } catch (const std::exception &) {
    // The caller shows the failure text, which points at the log.
  }
  return FalhaMovimentoImpostos(PArquivoLog);
}

void TRegrasImpostos::BuscaMediaImpostos(int, int, int, TDateTime, TDateTime, const QString &) { Recusa(); }

TRegrasImpostos &Regras() {
  static TRegrasImpostos padrao;
  return Instaladas() ? *Instaladas() : padrao;
}

// The previous object is destroyed here, so a reference kept from Regras() would dangle; ask
// Regras() again after installing.
void Instala(std::unique_ptr<TRegrasImpostos> pRegras) { Instaladas() = std::move(pRegras); }

QString RetornaFileLogImpostos(TDateTime Data) {
  QString pasta;
  if (udmGeral::dmGeral && Aplicacao) {
    try {
      pasta = udmGeral::dmGeral->DirArquivosRevenda(Aplicacao->Empresa(), Aplicacao->Revenda());
    } catch (const std::exception &) {
      // No dealership row to read: the context's folder below.
    }
  }
  // Without Aplicacao the folder stays empty and the path is relative to the working directory.
  // For 5 March 2024 the name is LogMovImposto-05032024.txt.
  if (pasta.trimmed().isEmpty() && Aplicacao) pasta = Aplicacao->DirArquivos();
  return QDir(pasta).filePath(QStringLiteral("LogMovImposto-") + runtime::FormatDateTime(QStringLiteral("ddmmyyyy"), Data) +
                              QStringLiteral(".txt"));
}

QString RetornaFileLogImpostos() { return RetornaFileLogImpostos(runtime::Date()); }

}  // namespace RegrasImpostos
