#include "modules/general/RegrasImpostos.h"

#include <QDir>
#include <nlohmann/json.hpp>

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
    if (!resposta.trimmed().isEmpty()) return resposta;
  } catch (const std::exception &) {
    // The caller shows the failure text, which points at the log.
  }
  return FalhaMovimentoImpostos(PArquivoLog);
}

void TRegrasImpostos::BuscaMediaImpostos(int, int, int, TDateTime, TDateTime, const QString &) { Recusa(); }

QString TRequest_RetornaMovimentoImpostos::JSON() const {
  nlohmann::ordered_json j;
  const auto texto = [](const QString &t) { return t.toStdString(); };
  j["Empresa"] = Empresa;
  j["Revenda"] = Revenda;
  j["OrigemDaTabelaImpostos"] = texto(OrigemDaTabelaImpostos);
  j["RealizaGravacao"] = texto(RealizaGravacao);
  j["Contato"] = Contato;
  j["DataMovimentacao"] = texto(runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), DataMovimentacao));
  j["CodigoCliente"] = CodigoCliente;
  j["UFCliente"] = texto(UFCliente);
  j["CodMunicipioCliente"] = texto(CodMunicipioCliente);
  j["CategoriaCliente"] = CategoriaCliente;
  j["VeiculoServico"] = texto(VeiculoServico);
  j["NCM"] = texto(NCM);
  j["ItemEstoque"] = ItemEstoque;
  j["BaseCalculo"] = BaseCalculo;
  j["TipoTransacao"] = texto(TipoTransacao);
  j["PropostaVeiculo"] = PropostaVeiculo;
  j["NegociacaoVeiculo"] = NegociacaoVeiculo;
  j["OrdemItem"] = OrdemItem;
  j["NroOs"] = NroOs;
  j["NroLancamento"] = NroLancamento;
  j["NroSolicitacao"] = NroSolicitacao;
  j["NroLancamentoSol"] = NroLancamentoSol;
  j["NBSServico"] = NBSServico;
  j["Quantidade"] = Quantidade;
  return QString::fromStdString(j.dump());
}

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
