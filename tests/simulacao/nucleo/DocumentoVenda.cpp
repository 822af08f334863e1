#include "tests/simulacao/nucleo/DocumentoVenda.h"

#include <QRegularExpression>
#include <cmath>
#include <exception>

#include "fiscal/serializer/NFeUtil.h"
#include "platform/runtime/DateTime.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/EsquemasNFe.h"
#include "tests/fiscal/IdaEVolta.h"

namespace simulacao {

namespace {

std::int64_t Centavos(const QString &Texto) { return std::llround(Texto.toDouble() * 100.0); }

// Every value of an element of the written text, in document order (the items' first, then the
// total's where both have one).
QList<QString> Valores(const QString &Xml, const QString &Elemento) {
  QList<QString> r;
  const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(Elemento));
  for (auto it = re.globalMatch(Xml); it.hasNext();) r << it.next().captured(1);
  return r;
}

}  // namespace

QStringList ConfereNFe(const DadosNFe &D) {
  using namespace uNotaFiscalEletronicaObj;
  QStringList falhas;
  try {
    auto n = escrita400::NotaBase();
    n->Produtos.clear();
    n->Identificacao.nNF = D.Numero;
    n->Identificacao.dhEmi = n->Identificacao.dhSaiEnt = runtime::FromQDateTime(D.Emissao);
    n->Destinatario.SetCNPJCPF(D.Documento);
    n->Destinatario.SetxNome(D.Destinatario);
    if (!D.Juridica) {
      // A consumer without state registration.
      n->Destinatario.SetIE(QString());
      n->Destinatario.indIEDest = QStringLiteral("9");
      n->Identificacao.indFinal = QStringLiteral("1");
    }
    std::int64_t produtos = 0, descontos = 0;
    for (const ItemNFe &i : D.Itens) {
      TProduto &p = escrita400::NovoItem(*n);
      p.SetcProd(i.Codigo);
      p.SetxProd(i.Descricao);
      p.SetNCM(i.NCM);
      p.qCom = p.qTrib = i.Quantidade;
      p.vProd = i.Total / 100.0;
      p.vUnCom = p.vUnTrib = i.Total / 100.0 / i.Quantidade;
      p.vDesc = i.Desconto / 100.0;
      produtos += i.Total;
      descontos += i.Desconto;
    }
    n->TotalICMS.vProd = produtos / 100.0;
    n->TotalICMS.vDesc = descontos / 100.0;
    n->TotalICMS.vNF = (produtos - descontos) / 100.0;
    n->Pag.front()->vPag = (produtos - descontos) / 100.0;

    const escrita400::Escrito e = escrita400::Escreve(*n, true);
    if (!e.ok || e.xml.isEmpty()) return {QStringLiteral("NF-e %1: o escritor recusou: %2").arg(D.Numero).arg(e.erro)};

    // The totals of the text are the sums of its items, and each item the amount billed.
    const QList<QString> vProd = Valores(e.xml, QStringLiteral("vProd")), vDesc = Valores(e.xml, QStringLiteral("vDesc"));
    if (vProd.size() != D.Itens.size() + 1) {
      falhas << QStringLiteral("NF-e %1: %2 valores de produto para %3 itens").arg(D.Numero).arg(vProd.size()).arg(D.Itens.size());
    } else {
      std::int64_t soma = 0;
      for (int k = 0; k < D.Itens.size(); ++k) {
        soma += Centavos(vProd[k]);
        if (Centavos(vProd[k]) != D.Itens[k].Total)
          falhas << QStringLiteral("NF-e %1 item %2: vProd %3, faturado %4").arg(D.Numero).arg(k + 1).arg(vProd[k]).arg(D.Itens[k].Total / 100.0, 0, 'f', 2);
      }
      if (soma != Centavos(vProd.last()))
        falhas << QStringLiteral("NF-e %1: vProd do total %2, soma dos itens %3").arg(D.Numero).arg(vProd.last()).arg(soma / 100.0, 0, 'f', 2);
    }
    std::int64_t somaDesc = 0;
    for (int k = 0; k + 1 < vDesc.size(); ++k) somaDesc += Centavos(vDesc[k]);
    if (!vDesc.isEmpty() && somaDesc != Centavos(vDesc.last()))
      falhas << QStringLiteral("NF-e %1: vDesc do total %2, soma dos itens %3").arg(D.Numero).arg(vDesc.last()).arg(somaDesc / 100.0, 0, 'f', 2);
    const QList<QString> vNF = Valores(e.xml, QStringLiteral("vNF"));
    if (vNF.size() != 1 || Centavos(vNF[0]) != produtos - descontos)
      falhas << QStringLiteral("NF-e %1: vNF %2, produtos menos descontos %3").arg(D.Numero).arg(vNF.value(0)).arg((produtos - descontos) / 100.0, 0, 'f', 2);

    // Signed and checked against its layout's schema.
    const testsupport::CertificadoTeste &cert = escrita400::Cert();
    if (!cert.Erro.isEmpty()) return falhas << QStringLiteral("certificado de teste: %1").arg(cert.Erro);
    NFeUtil::TNFeUtil util;
    QString assinado, msg, erro;
    if (!util.AssinaXml(NFeUtil::svnfeRecepcaoLote, e.xml, {}, assinado, msg, cert.PFXModerno, cert.Senha))
      return falhas << QStringLiteral("NF-e %1: assinatura: %2").arg(D.Numero).arg(msg);
    esquemas::EsquemaDoDocumento esquema;
    if (!esquemas::Escolhe(assinado, esquema, erro)) return falhas << QStringLiteral("NF-e %1: %2").arg(D.Numero).arg(erro);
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
  } catch (const std::exception &x) {
    falhas << QStringLiteral("NF-e %1 levantou: %2").arg(D.Numero).arg(QString::fromUtf8(x.what()));
  }
  return falhas;
}

}  // namespace simulacao
