// Income-tax and PCC withholding of service and part lines: per item with the rounding difference
// settled on the last item, per part by its category, and over all parts of a workshop order,
// counter sale or request. Nothing is written; every key of a statement is bound.

#include "modules/tax/RetencoesIR.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/tax/RegrasCST.h"
#include "modules/tax/ValoresTexto.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

using UConsultaUnidade::Abre;

using ValoresTexto::Texto;

namespace {
double R(double x) { return ZynUtils::Arredonda(-2, x); }
// Mode "A" rounds to cents; any other cuts.
double M(const QString &Modo, double x) { return Modo == u"A" ? R(x) : ZynUtils::TruncaCasasDecimais(2, x); }

// The fiscal class is found by its classification (the part's NCM), not by the class's own
// POSICAO_FISCAL key, which need not be written the same way.
const QString kJuntaClasseFiscal = QStringLiteral(
    " left join PEC_CLASS_FISCAL PCF on PCF.CLASSIFICACAO = PIE.POSICAO_FISCAL and"
    " PCF.COD_SEGMENTO_NCM = PIE.COD_SEGMENTO_NCM");
// The category of a part: its fiscal class's when set, else its part category's identification.
// The classification is no key (two classes written apart may share it), so the sums read the
// class's category by a sub-select: joined, a part line would count once per such class.
const QString kCategoria = QStringLiteral(
    "coalesce(nullif(trim((select max(PCF.TIPO_CATEGORIA) from PEC_CLASS_FISCAL PCF where PCF.CLASSIFICACAO = "
    "PIE.POSICAO_FISCAL and PCF.COD_SEGMENTO_NCM = PIE.COD_SEGMENTO_NCM)), ''), PEC.IDENTIFICACAO)");
const QString kJuntaCategoria =
    QStringLiteral(" left join PEC_CATEGORIA PEC on PEC.EMPRESA = PIE.EMPRESA and PEC.CATEGORIA = PIE.CATEGORIA");

}  // namespace

namespace RetencoesIR {

void CalculaIrServico(const TContextoUnidade &Ctx, int PClienteEmissaoNFServ, int PContadorItem, int PQtdServico,
                      const QString &PTipoCalculo, double PValTotal, double &PBaseTotalIR, double &PValorIrItem,
                      double &PValorTotalItem, double &PSomatorioIRItem, double &PAliquotaIrServico,
                      const QString &PArredondaTruncaIR) {
  const double aliquota = RegrasCST::BuscaAliquotaIR(Ctx, PClienteEmissaoNFServ, QStringLiteral("S"));
  PAliquotaIrServico = aliquota;
  PValorIrItem = M(PArredondaTruncaIR, aliquota / 100 * PValTotal);
  PSomatorioIRItem += PValorIrItem;
  const bool total = PTipoCalculo == u"T";
  const bool ultimo = PContadorItem == PQtdServico;
  if (total && aliquota > 0) PBaseTotalIR += PValTotal;
  if (total && ultimo) PValorTotalItem = aliquota / 100 * PBaseTotalIR;
  else PValorTotalItem += PValorIrItem;
  if (total && ultimo) {
    // Both sides are in cents: rounding drops the noise of the subtraction, nothing else.
    const double diferenca = R(M(PArredondaTruncaIR, PValorTotalItem) - PSomatorioIRItem);
    if (diferenca > 0) PValorIrItem += diferenca;
    else if (diferenca < 0) PValorIrItem = R(PValorIrItem - std::fabs(diferenca));
  }
}

void CalculaPCCServico(int iPfContadorItem, int iPfQtdServico, const QString &sPfTipoCalculo,
                       const QString &sPfArredondaTruncaPCC, double dPfValServico, double dPfPAliquota,
                       double &dPfValBaseAcumulada, double &dPfValItemAcumulado, double &dPfValItemCalculado,
                       double &dPfDiferenca) {
  dPfDiferenca = 0;
  dPfValItemCalculado = M(sPfArredondaTruncaPCC, dPfPAliquota / 100 * dPfValServico);
  dPfValItemAcumulado += dPfValItemCalculado;
  const bool total = sPfTipoCalculo == u"T";
  if (total && dPfPAliquota > 0) dPfValBaseAcumulada += dPfValServico;
  if (total && iPfQtdServico == iPfContadorItem) {
    const double devido = M(sPfArredondaTruncaPCC, dPfPAliquota / 100 * dPfValBaseAcumulada);
    dPfDiferenca = R(devido - dPfValItemAcumulado);
    if (dPfDiferenca > 0) dPfValItemCalculado += dPfDiferenca;
    else if (dPfDiferenca < 0)
      dPfValItemCalculado = M(sPfArredondaTruncaPCC, dPfValItemCalculado - std::fabs(dPfDiferenca));
  }
}

void CalcularIrPecas_PorItem(const TContextoUnidade &Ctx, const QString &PEmpresa, const QString & /*PTipoNota*/,
                             const QString &PSomaICMSRetido, const QString &POrgaoPublico, int PProduto, int PCliente,
                             double PValTotal, double PValIcmsRetido, QString &Pcategoria, QString &PDescCategoria,
                             double &PBaseIRItem, double &PBaseTotalIR, double &PValorIrItem,
                             double & /*PSomatorioIRItem*/, double &PAliquotaIRItem) {
  const int empresa = ValoresTexto::Inteiro(PEmpresa, "empresa");
  {
    TConsultaUnidade ds(Ctx, QStringLiteral("sdsAux"));
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    data::ClientDataSet &c = Abre(ds,
                                  QStringLiteral("select PEC.IDENTIFICACAO, PCF.TIPO_CATEGORIA, PEC.CATEGORIA    from "
                                                 "PEC_ITEM_ESTOQUE PIE left join PEC_CATEGORIA PEC on PEC.EMPRESA = "
                                                 "PIE.EMPRESA and PEC.CATEGORIA = PIE.CATEGORIA") +
                                      kJuntaClasseFiscal +
                                      QStringLiteral(" where PIE.EMPRESA = :E   and PIE.ITEM_ESTOQUE = :I"),
                                  {{"E", empresa}, {"I", PProduto}});
    if (c.IsEmpty()) {
      Pcategoria = QStringLiteral("P");
    } else {
      // One row per class of the part's classification (no key: several may share it). The
      // category is taken as the sums over a document take it: the greatest one set. A part
      // without a part category still has its class's (joined outright, a lubricant without one
      // was withheld at the parts rate here and at its own over the document); with neither it
      // counts as a part.
      QString daClasse;
      for (c.First(); !c.Eof(); c.Next()) daClasse = std::max(daClasse, Texto(c.Fields(1).Value()));
      c.First();
      if (!daClasse.isEmpty()) Pcategoria = daClasse;
      else if (c.Fields(2).IsNull()) Pcategoria = QStringLiteral("P");
      else Pcategoria = Texto(c.Fields(0).Value());
    }
  }
  PAliquotaIRItem = RegrasCST::BuscaAliquotaIR(Ctx, PCliente, Pcategoria) / 100;
  if (PSomaICMSRetido == u"S" && POrgaoPublico == u"S") {
    PBaseIRItem = PValTotal + PValIcmsRetido;
    PValorIrItem = PBaseIRItem * PAliquotaIRItem;
    PBaseTotalIR += PValTotal + PValIcmsRetido;
  } else {
    PBaseIRItem = R(PValTotal);
    PValorIrItem = PValTotal * PAliquotaIRItem;
    PBaseTotalIR += PValTotal;
  }
  static const std::pair<char16_t, const char16_t *> nomes[] = {
      {u'A', u"ACESSORIO"}, {u'C', u"COMBUSTIVEL"}, {u'L', u"LUBRIFICANTES"}, {u'O', u"OUTROS"},
      {u'P', u"PEÇAS"},     {u'S', u"SERVICO"},     {u'V', u"VEICULO"},
  };
  if (!Pcategoria.isEmpty())
    for (const auto &[letra, nome] : nomes)
      if (Pcategoria.at(0) == QChar(letra)) PDescCategoria = QString::fromUtf16(nome);
}

void CalcularIrPecas_PorTotal(const TContextoUnidade &Ctx, const QString & /*PEmpresa*/, const QString &PTipoNota,
                              const QString &PTipoServicoS, const QString &PSomaICMSRetido,
                              const QString &POrgaoPublico, int PIdentificador, int PCliente, double &PValorIrItem) {
  TAplicacao &apl = Ctx.Contexto();
  const bool somaRetido = PSomaICMSRetido == u"S" && POrgaoPublico == u"S";
  QString sql;
  if (PTipoNota == u"O") {
    sql = QStringLiteral(
              "select %1 CATEGORIA, (PECAOS.QUANTIDADE * PECAOS.VAL_UNITARIO) + COALESCE(PECAOS.VAL_FRETE, 0) + "
              "COALESCE(PECAOS.VAL_SEGURO, 0) + COALESCE(PECAOS.VAL_EMBALAGEM, 0) + "
              "COALESCE(PECAOS.VAL_ENCARGOS_FINANCEIROS, 0) + COALESCE(PECAOS.VAL_IPI, 0) - "
              "COALESCE(PECAOS.VAL_ICMS_COMO_DESCONTO, 0) - COALESCE(PECAOS.VAL_DESCONTO, 0)%2 VALORPRODUTO "
              "from OFI_PECA_OS PECAOS join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PECAOS.EMPRESA and "
              "PIE.ITEM_ESTOQUE = PECAOS.ITEM_ESTOQUE%3 join OFI_SOLICITACAO SOL on SOL.EMPRESA = PECAOS.EMPRESA "
              "and SOL.REVENDA = PECAOS.REVENDA and SOL.CONTATO = PECAOS.CONTATO and SOL.NRO_SOLICITACAO = "
              "PECAOS.NRO_SOLICITACAO WHERE PECAOS.EMPRESA = :E AND PECAOS.REVENDA =  :R AND PECAOS.NRO_OS = :I "
              "AND PECAOS.SITUACAO <> 'B' AND SOL.TIPO_SERVICO_OS = :T ORDER BY categoria")
              .arg(kCategoria,
                   somaRetido ? QStringLiteral(" + COALESCE(PECAOS.VALOR_ICMS_RETIDO, 0)") : QString(),
                   kJuntaCategoria);
  } else if (PTipoNota == u"B") {
    sql = QStringLiteral(
              "select %1 CATEGORIA,   (PECABALCAO.VAL_TOTAL) + COALESCE(PECABALCAO.VAL_IPI, 0) + "
              "COALESCE(PECABALCAO.VAL_FRETE, 0) + COALESCE(PECABALCAO.VAL_SEGURO, 0) + "
              "COALESCE(PECABALCAO.VAL_EMBALAGEM, 0) + COALESCE(PECABALCAO.VAL_ENCARGOS_FINANCEIROS, 0) - "
              "COALESCE(PECABALCAO.VAL_ICMS_COMO_DESCONTO, 0)%2 VALORPRODUTO from PEC_PECA_BALCAO PECABALCAO "
              "join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PECABALCAO.EMPRESA and PIE.ITEM_ESTOQUE = "
              "PECABALCAO.ITEM_ESTOQUE%3 WHERE PECABALCAO.EMPRESA = :E AND PECABALCAO.REVENDA = :R AND "
              "PECABALCAO.ATENDE_BALCAO = :I ORDER BY categoria ")
              .arg(kCategoria,
                   somaRetido ? QStringLiteral(" + COALESCE(PECABALCAO.VALOR_ICMS_RETIDO, 0)") : QString(),
                   kJuntaCategoria);
  } else if (PTipoNota == u"R") {
    sql = QStringLiteral(
              "select %1 CATEGORIA, (PS.QUANTIDADE * PS.VAL_UNITARIO) VALORPRODUTO from OFI_SOLICITACAO SOL "
              "join OFI_PECA_SOLICITADA PS on PS.EMPRESA = SOL.EMPRESA and PS.REVENDA = SOL.REVENDA and "
              "PS.CONTATO = SOL.CONTATO and PS.NRO_SOLICITACAO = SOL.NRO_SOLICITACAO join PEC_ITEM_ESTOQUE PIE on "
              "PIE.EMPRESA = PS.EMPRESA and PIE.ITEM_ESTOQUE = PS.ITEM_ESTOQUE%2 WHERE SOL.EMPRESA = :E AND "
              "SOL.REVENDA = :R AND SOL.CONTATO = :I AND SOL.TIPO_SERVICO_OS = :T order by PS.ITEM_ESTOQUE")
              .arg(kCategoria, kJuntaCategoria);
  } else {
    // No statement for any other kind: nothing to withhold.
    PValorIrItem = 0;
    return;
  }

  struct Linha {
    QString categoria;
    double valor;
  };
  std::vector<Linha> linhas;
  {
    TConsultaUnidade ds(Ctx, QStringLiteral("sdsAux"));
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    data::ClientDataSet &c =
        PTipoNota == u"B"
            ? Abre(ds, sql, {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"I", PIdentificador}})
            : Abre(ds, sql, {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"I", PIdentificador}, {"T", PTipoServicoS}});
    for (c.First(); !c.Eof(); c.Next()) linhas.push_back({Texto(c.Fields(0).Value()), c.Fields(1).AsFloat()});
  }

  // The tax of every category group; the last group counts only when its sum is positive, but
  // the groups before it always count.
  double total = 0, soma = 0;
  QString categoria;
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    if (i == 0 || linhas[i].categoria == categoria) {
      if (i == 0) categoria = linhas[i].categoria;
      soma += linhas[i].valor;
      continue;
    }
    total += soma * RegrasCST::BuscaAliquotaIR(Ctx, PCliente, categoria) / 100;
    categoria = linhas[i].categoria;
    soma = linhas[i].valor;
  }
  if (!linhas.empty() && soma > 0) total += soma * RegrasCST::BuscaAliquotaIR(Ctx, PCliente, categoria) / 100;
  PValorIrItem = total;
}

}  // namespace RetencoesIR
