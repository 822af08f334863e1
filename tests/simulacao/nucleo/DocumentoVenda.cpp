/*
 * Builds one NF-e from a simulated sale or purchase, has the real writer turn it into XML and
 * collects a text for whatever does not hold. The sums are kept in whole cents while the note is
 * filled, and the written text is then measured against them rather than against the note object.
 * After that the XML is signed, validated by its schema, sent through a read-write round trip and,
 * when the caller asks, read back into a DadosNFe. Later steps need what earlier ones produce, so
 * a refused writing, signature or schema choice ends the check early, while a wrong amount is
 * noted and the check goes on.
 */
#include "tests/simulacao/nucleo/DocumentoVenda.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <exception>

#include "fiscal/serializer/NFeUtil.h"
#include "platform/runtime/DateTime.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/EsquemasNFe.h"
#include "tests/fiscal/IdaEVolta.h"

namespace simulacao {

namespace {

// Rounds instead of cutting, because a decimal text seldom has an exact double: "0.29" times 100
// gives slightly less than 29 and a cast would lose a cent. A text that is no number counts as 0.
std::int64_t Centavos(const QString &Texto) { return std::llround(Texto.toDouble() * 100.0); }

// Every value of an element of the written text, in document order (the items' first, then the
// total's where both have one).
QList<QString> Valores(const QString &Xml, const QString &Elemento) {
  QList<QString> r;
  // The name must be followed at once by ">", so vICMS does not also catch a longer name that
  // begins the same way. An element with attributes or child elements does not match.
  const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(Elemento));
  for (auto it = re.globalMatch(Xml); it.hasNext();) r << it.next().captured(1);
  return r;
}

// The sum of every value of Elemento but the last, against the last (the total's), when both
// items and total carry it.
QStringList ConfereSoma(const DadosNFe &D, const QString &Xml, const QString &Elemento) {
  // Relies on the total's value coming last. Items of 10.00 and 5.50 give 1000 + 550 = 1550, which
  // must equal a last value of 15.50. When a single value is found the sum stays 0, so a total of
  // 0.00 without any item value passes and any other amount is reported.
  const QList<QString> v = Valores(Xml, Elemento);
  std::int64_t soma = 0;
  for (int k = 0; k + 1 < v.size(); ++k) soma += Centavos(v[k]);
  if (v.isEmpty() || soma == Centavos(v.last())) return {};
  return {QStringLiteral("NF-e %1: %2 do total %3, soma dos itens %4").arg(D.Numero).arg(Elemento, v.last()).arg(soma / 100.0, 0, 'f', 2)};
}

// The same rounding as Centavos, for amounts the reader has already turned into doubles.
std::int64_t Cent(double v) { return std::llround(v * 100.0); }

}  // namespace

// Lida is overwritten only once the signed text has been read, so after an earlier return it still
// holds what the caller put there. A caller should look at the returned list before using it.
QStringList ConfereNFe(const DadosNFe &D, DadosNFe *Lida) {
  using namespace uNotaFiscalEletronicaObj;
  QStringList falhas;
  try {
    auto n = escrita400::NotaBase();
    // The base note supplies the fields a sale does not name. Its own items have to go, or the
    // counts and sums below would include them.
    n->Produtos.clear();
    // Covers every layout but 4.00, for which the note keeps the version the base gives it. A
    // layout outside the three known ones returns before anything is written.
    const bool antigo = D.Leiaute != u"4.00";
    if (D.Leiaute == u"3.10")
      n->Versao = tv310;
    else if (D.Leiaute == u"2.00")
      n->Versao = tv200;
    else if (antigo)
      return {QStringLiteral("NF-e %1: leiaute %2 sem escritor").arg(D.Numero).arg(D.Leiaute)};
    n->Identificacao.nNF = D.Numero;
    n->Identificacao.dhEmi = n->Identificacao.dhSaiEnt = runtime::FromQDateTime(D.Emissao);
    // Without an Emitente the base note's issuer stays. A call with Lida still compares
    // DocumentoEmitente with the CNPJ read, so that field has to match the issuer the note really
    // carries.
    if (!D.Emitente.isEmpty()) {
      n->Emitente.SetCNPJ(D.DocumentoEmitente);
      n->Emitente.SetxNome(D.Emitente);
    }
    n->Destinatario.SetCNPJCPF(D.Documento);
    n->Destinatario.SetxNome(D.Destinatario);
    if (!D.Juridica) {
      // A consumer without state registration.
      n->Destinatario.SetIE(QString());
      n->Destinatario.indIEDest = QStringLiteral("9");
      n->Identificacao.indFinal = QStringLiteral("1");
    }
    // Running sums in integer cents, so that adding many items brings in no binary fraction. They
    // are the reference for the text written and for the document read back.
    std::int64_t produtos = 0, descontos = 0, baseICMS = 0, valorICMS = 0, fretes = 0, seguros = 0;
    for (const ItemNFe &i : D.Itens) {
      TProduto &p = escrita400::NovoItem(*n);
      p.SetcProd(i.Codigo);
      p.SetxProd(i.Descricao);
      p.SetNCM(i.NCM);
      // The older layouts know no "SEM GTIN": a code without GTIN is empty there.
      if (antigo) p.cEAN = p.cEANTrib = QString();
      p.qCom = p.qTrib = i.Quantidade;
      p.vProd = i.Total / 100.0;
      // The unit price is derived from the billed total and left unrounded: 1000 cents over 3
      // units is 3.3333..., while vProd stays 10.00. Quantidade must not be zero.
      p.vUnCom = p.vUnTrib = i.Total / 100.0 / i.Quantidade;
      p.vDesc = i.Desconto / 100.0;
      p.vFrete = i.Frete / 100.0;
      p.vSeg = i.Seguro / 100.0;
      produtos += i.Total;
      descontos += i.Desconto;
      fretes += i.Frete;
      seguros += i.Seguro;
      // The tax on what the item comes to after its discount, rounded per item.
      const std::int64_t base = i.Total - i.Desconto;
      // An untaxed item outside Simples Nacional matches neither branch below and keeps the group
      // NovoItem gave it. The later count accepts that item only if it is written as ICMS00 or
      // ICMS40.
      TIcms &icms = p.Imposto.ICMS;
      if (D.SimplesNacional) {
        icms.SetCST(i.Tributado ? QStringLiteral("101") : QStringLiteral("102"));
        // The credit is worked out in cents and then turned into reais: a base of 10000 at 2.5
        // percent is 250 cents, or 2.50. It is not added to valorICMS, so the note's ICMS totals
        // stay zero under Simples Nacional.
        if (i.Tributado) {
          icms.pICMS = D.CreditoSN;
          icms.vICMS = std::llround(base * D.CreditoSN / 100.0) / 100.0;
        }
      } else if (i.Tributado) {
        icms.SetCST(QStringLiteral("00"));
        icms.modBC = miValorOperacao;
        icms.vBC = base / 100.0;
        icms.pICMS = 18;
        // A base of 1999 cents gives 359.82, rounded to 360. The sum below repeats the same
        // rounding per item, since rounding 18 % of the summed base once could differ from the
        // items by a cent or more.
        icms.vICMS = std::llround(base * 0.18) / 100.0;
        baseICMS += base;
        valorICMS += std::llround(base * 0.18);
      }
    }
    n->Emitente.CRT = D.SimplesNacional ? QStringLiteral("1") : QStringLiteral("3");
    n->TotalICMS.vBC = baseICMS / 100.0;
    n->TotalICMS.vICMS = valorICMS / 100.0;
    n->TotalICMS.vProd = produtos / 100.0;
    n->TotalICMS.vDesc = descontos / 100.0;
    n->TotalICMS.vFrete = fretes / 100.0;
    n->TotalICMS.vSeg = seguros / 100.0;
    // The discount is taken off and freight and insurance are added. ICMS does not enter the sum,
    // as it is already contained in the price.
    const std::int64_t total = produtos - descontos + fretes + seguros;
    n->TotalICMS.vNF = total / 100.0;
    // The payment has to follow the new total, because the base note's own amount has nothing to
    // do with these items. It needs a base note with at least one payment.
    n->Pag.front()->vPag = total / 100.0;

    const escrita400::Escrito e = escrita400::Escreve(*n, true);
    if (!e.ok || e.xml.isEmpty()) return {QStringLiteral("NF-e %1: o escritor recusou: %2").arg(D.Numero).arg(e.erro)};

    // The totals of the text are the sums of its items, and each item the amount billed.
    const QList<QString> vProd = Valores(e.xml, QStringLiteral("vProd")), vDesc = Valores(e.xml, QStringLiteral("vDesc"));
    // One vProd per item and one for the total. The count is checked first because the loop below
    // pairs the values with D.Itens by position.
    if (vProd.size() != D.Itens.size() + 1) {
      falhas << QStringLiteral("NF-e %1: %2 valores de produto para %3 itens").arg(D.Numero).arg(vProd.size()).arg(D.Itens.size());
    } else {
      std::int64_t soma = 0;
      for (int k = 0; k < D.Itens.size(); ++k) {
        soma += Centavos(vProd[k]);
        if (Centavos(vProd[k]) != D.Itens[k].Total)
          falhas << QStringLiteral("NF-e %1 item %2: vProd %3, faturado %4").arg(D.Numero).arg(k + 1).arg(vProd[k]).arg(D.Itens[k].Total / 100.0, 0, 'f', 2);
      }
      // A separate check from the one per item: the items may all be right while the total is not.
      if (soma != Centavos(vProd.last()))
        falhas << QStringLiteral("NF-e %1: vProd do total %2, soma dos itens %3").arg(D.Numero).arg(vProd.last()).arg(soma / 100.0, 0, 'f', 2);
    }
    // These elements are compared by sum alone, since their number need not match the number of
    // items.
    for (const char *el : {"vDesc", "vFrete", "vSeg"}) falhas << ConfereSoma(D, e.xml, QString::fromLatin1(el));
    // Each item's ICMS under its regime: a CSOSN group under Simples Nacional, a CST group
    // otherwise, and the ICMS totals the sums of the items'.
    const int csosn = Valores(e.xml, QStringLiteral("CSOSN")).size(), cst = e.xml.count(QStringLiteral("<ICMS00>")) + e.xml.count(QStringLiteral("<ICMS40>"));
    // Both halves matter: the groups of the issuer's own regime must number as many as the items,
    // and there must be none of the other regime.
    if ((D.SimplesNacional ? csosn : cst) != D.Itens.size() || (D.SimplesNacional ? cst : csosn) != 0)
      falhas << QStringLiteral("NF-e %1 (CRT %2): %3 grupos CSOSN e %4 CST para %5 itens")
                    .arg(D.Numero)
                    .arg(D.SimplesNacional ? 1 : 3)
                    .arg(csosn)
                    .arg(cst)
                    .arg(D.Itens.size());
    const QList<QString> vICMS = Valores(e.xml, QStringLiteral("vICMS")), vBC = Valores(e.xml, QStringLiteral("vBC"));
    std::int64_t somaICMS = 0, somaBC = 0;
    for (int k = 0; k + 1 < vICMS.size(); ++k) somaICMS += Centavos(vICMS[k]);
    for (int k = 0; k + 1 < vBC.size(); ++k) somaBC += Centavos(vBC[k]);
    // Compares three figures for tax and base: the sum of the items, the total in the text and
    // what was billed here. Under Simples Nacional all three are expected to be zero. An absent
    // element is a failure too, and isEmpty is tested first so that last() never runs on an empty
    // list.
    if (vICMS.isEmpty() || somaICMS != Centavos(vICMS.last()) || somaICMS != valorICMS || vBC.isEmpty() ||
        somaBC != Centavos(vBC.last()) || somaBC != baseICMS)
      falhas << QStringLiteral("NF-e %1: ICMS do total %2 sobre %3, soma dos itens %4 sobre %5, faturado %6 sobre %7")
                    .arg(D.Numero)
                    .arg(vICMS.value(vICMS.size() - 1), vBC.value(vBC.size() - 1))
                    .arg(somaICMS / 100.0, 0, 'f', 2)
                    .arg(somaBC / 100.0, 0, 'f', 2)
                    .arg(valorICMS / 100.0, 0, 'f', 2)
                    .arg(baseICMS / 100.0, 0, 'f', 2);
    const QList<QString> vNF = Valores(e.xml, QStringLiteral("vNF"));
    if (vNF.size() != 1 || Centavos(vNF[0]) != total)
      falhas << QStringLiteral("NF-e %1: vNF %2, produtos menos descontos mais frete e seguro %3").arg(D.Numero).arg(vNF.value(0)).arg(total / 100.0, 0, 'f', 2);

    // Signed and checked against its layout's schema.
    const testsupport::CertificadoTeste &cert = escrita400::Cert();
    // From here on a failure that blocks the following steps returns at once, with the amounts
    // already found wrong still in the list.
    if (!cert.Erro.isEmpty()) return falhas << QStringLiteral("certificado de teste: %1").arg(cert.Erro);
    NFeUtil::TNFeUtil util;
    QString assinado, msg, erro;
    if (!util.AssinaXml(NFeUtil::svnfeRecepcaoLote, e.xml, {}, assinado, msg, cert.PFXModerno, cert.Senha))
      return falhas << QStringLiteral("NF-e %1: assinatura: %2").arg(D.Numero).arg(msg);
    esquemas::EsquemaDoDocumento esquema;
    // The schema is chosen from the signed text itself, not from D.Leiaute. This is what lets the
    // next comparison notice a note written in another layout than the one asked for.
    if (!esquemas::Escolhe(assinado, esquema, erro)) return falhas << QStringLiteral("NF-e %1: %2").arg(D.Numero).arg(erro);
    if (esquema.Versao != D.Leiaute)
      falhas << QStringLiteral("NF-e %1 escrita no leiaute %2, pedido %3").arg(D.Numero).arg(esquema.Versao, D.Leiaute);
    const QString xsd = esquemas::CaminhoDoEsquema(esquema, {}, erro);
    if (xsd.isEmpty()) return falhas << QStringLiteral("NF-e %1: %2").arg(D.Numero).arg(erro);
    for (const QString &l : NFeUtil::ErrosDeEsquema(xsd, assinado))
      falhas << QStringLiteral("NF-e %1 fora do esquema %2: %3").arg(D.Numero).arg(esquema.Arquivo, l);

    // Read back and written again, it comes back the same.
    const idaevolta::Volta v = idaevolta::Executa(e.xml, cert.PFXModerno, cert.Senha);
    if (!v.Erro.isEmpty()) falhas << QStringLiteral("NF-e %1 ida e volta: %2").arg(D.Numero).arg(v.Erro);
    for (const QString &l : v.ErrosDeEsquema) falhas << QStringLiteral("NF-e %1 reescrita fora do esquema: %2").arg(D.Numero).arg(l);
    for (const QString &l : v.Fora) falhas << QStringLiteral("NF-e %1 voltou diferente: %2").arg(D.Numero).arg(l);
    for (const comparaxml::Diferenca &d : v.Xml.Outras)
      falhas << QStringLiteral("NF-e %1 texto voltou diferente: %2").arg(D.Numero).arg(d.Texto());

    // The document as the entry reads it: every item and total as it was issued.
    if (Lida) {
      TNotaFiscalEletronica lida;
      if (!idaevolta::LeNFe(assinado, lida, erro)) return falhas << QStringLiteral("NF-e %1: o leitor recusou: %2").arg(D.Numero).arg(erro);
      *Lida = DadosNFe{};
      Lida->Numero = lida.Identificacao.nNF;
      // A version outside the three known ones becomes "?", which equals no accepted layout and is
      // therefore reported just below.
      Lida->Leiaute = lida.Versao == tv310 ? QStringLiteral("3.10") : lida.Versao == tv200 ? QStringLiteral("2.00")
                      : lida.Versao == tv400 ? QStringLiteral("4.00") : QStringLiteral("?");
      if (Lida->Leiaute != D.Leiaute)
        falhas << QStringLiteral("NF-e %1 de leiaute %2 lida como %3").arg(D.Numero).arg(D.Leiaute, Lida->Leiaute);
      Lida->Emitente = lida.Emitente.xNome();
      Lida->DocumentoEmitente = lida.Emitente.CNPJ();
      for (const auto &p : lida.Produtos) {
        ItemNFe i;
        i.Codigo = p->cProd();
        i.Descricao = p->xProd();
        i.NCM = p->NCM();
        i.Quantidade = p->qCom;
        i.Total = Cent(p->vProd);
        i.Desconto = Cent(p->vDesc);
        i.Frete = Cent(p->vFrete);
        i.Seguro = Cent(p->vSeg);
        Lida->Itens << i;
      }
      const auto &t = lida.TotalICMS;
      // The values are given by position, so they must keep the order in which TotaisNFe declares
      // its fields. Changing that order would swap amounts without a compile error.
      Lida->Totais = {Cent(t.vProd), Cent(t.vDesc), Cent(t.vFrete), Cent(t.vSeg), Cent(t.vBC), Cent(t.vICMS), Cent(t.vNF)};
      if (Lida->Numero != D.Numero || Lida->DocumentoEmitente != D.DocumentoEmitente || Lida->Itens.size() != D.Itens.size())
        falhas << QStringLiteral("NF-e %1 lida como nota %2 de %3 com %4 itens").arg(D.Numero).arg(Lida->Numero).arg(Lida->DocumentoEmitente).arg(Lida->Itens.size());
      // Stops at the shorter list: a differing number of items was reported above, and the items
      // both sides have can still be compared.
      for (int k = 0; k < std::min(D.Itens.size(), Lida->Itens.size()); ++k) {
        const ItemNFe &a = D.Itens[k], &b = Lida->Itens[k];
        // The quantity is a double that has been through text, hence the small tolerance. The
        // amounts are whole cents and must be equal.
        if (a.Codigo != b.Codigo || a.NCM != b.NCM || std::abs(a.Quantidade - b.Quantidade) > 1e-9 || a.Total != b.Total ||
            a.Desconto != b.Desconto || a.Frete != b.Frete || a.Seguro != b.Seguro)
          falhas << QStringLiteral("NF-e %1 item %2 lido como %3 %4 x %5 (desc. %6, frete %7, seguro %8)")
                        .arg(D.Numero)
                        .arg(k + 1)
                        .arg(b.Codigo, b.NCM)
                        .arg(b.Quantidade)
                        .arg(b.Total)
                        .arg(b.Desconto)
                        .arg(b.Frete)
                        .arg(b.Seguro);
      }
      if (Lida->Totais.Nota != total || Lida->Totais.ICMS != valorICMS || Lida->Totais.BaseICMS != baseICMS)
        falhas << QStringLiteral("NF-e %1 lida com total %2, ICMS %3 sobre %4").arg(D.Numero).arg(Lida->Totais.Nota).arg(Lida->Totais.ICMS).arg(Lida->Totais.BaseICMS);
    }
  } catch (const std::exception &x) {
    // Whatever the writer, the signing or the reader throws becomes one more failure of this note,
    // so the caller can go on with the next. What was found before the exception is kept.
    falhas << QStringLiteral("NF-e %1 levantou: %2").arg(D.Numero).arg(QString::fromUtf8(x.what()));
  }
  return falhas;
}

}  // namespace simulacao
