#pragma once
// Inside the layout 4.00 writer of TNFeSerializer: one run of the writer and the number and text
// conventions its group writers share. Not for use outside fiscal/serializer.
#include <QString>
#include <cmath>
#include <functional>

#include "fiscal/binding/nfe400/nfe400.h"
#include "fiscal/model/NotaFiscalEletronica.h"
#include "fiscal/model/Rotinas.h"
#include "platform/runtime/DateTime.h"

namespace uNFeSerializer::escritor400 {

using namespace procNFe_v400;
using namespace uNotaFiscalEletronicaObj;

QString Num(const char *Padrao, double Valor);
inline QString V2(double Valor) { return Num("0.00", Valor); }
inline QString V4(double Valor) { return Num("0.0000", Valor); }
inline QString Int(int Valor) { return QString::number(Valor); }
QString Data(TDateTime Valor);
// The free-text cleaner of fiscal fields ("&" becomes "e"), with extra characters kept.
QString TTX(const QString &Texto, const QString &Extras = QString());
// Amounts of the document groups count as zero within a thousandth (0.001 is zero)...
inline bool NaoZero(double Valor) { return std::fabs(Valor) > 0.001; }
inline bool Positivo(double Valor) { return Valor > 0.001; }
// ...those of the item taxes from a thousandth on (0.001 is not zero).
inline bool Difere(double Valor) { return std::fabs(static_cast<long double>(Valor)) >= 0.001L; }
inline bool EhNFCe(const QString &Modelo) { return Modelo == u"65" || Modelo == u"59"; }

struct TServicosEscritor {
  std::function<TDateTime()> Relogio;
  std::function<void(const fiscal::xml::Node &Det, int Indice)> Item;  // replaces GeraItem when set
  std::function<QString(TDateTime)> DataHoraUTC;
  std::function<QString(const QString &CFOP, const QString &NCM, const QString &Default)> UnidadeExportacao;
};

// One run of the writer: the model, the document and what the steps share.
class Escritor {
 public:
  Escritor(TNotaFiscalEletronica &Nota, QString &ErroXML, const TServicosEscritor &Servicos)
      : n(Nota), erro(ErroXML), servicos(Servicos) {}

  QString Executa();

 private:
  // Document, header and parties.
  void GeraIde();
  void GeraEmitente();
  void GeraIdentificacaoDestinatario();
  void GeraRestoEmitente();
  void GeraDestinatario();
  void GeraLocais();
  void GeraNFref();
  void GeraPagAntecipado();
  void GeraAutXML();
  // Totals, transport, billing and payment.
  void GeraTotais();
  void GeraTotaisReforma();
  void GeraTransporte();
  void GeraCobrancaPagamento();
  void GeraDetPag(const TTPag &p);
  // Closing groups.
  void GeraInfIntermed();
  void GeraInfAdic();
  void GeraCompra();
  void GeraRespTec();
  QString PrimeiroDigitoCFOP() const;
  bool DeveGerarDataPrevEntrega() const;
  bool Homologacao() const { return n.Identificacao.tpAmb == taHomologacao; }
  QString UFDest() const { return n.Destinatario.enderDest.UF(); }

  // Items (EscritorItensNFe400.cpp).
  void GeraItens();
  void GeraItem(const IXMLDet &det, const TProduto &p, int i);
  void GeraProduto(const IXMLProd &prod, const TProduto &p);
  bool DeveGerarFCP() const;
  void GeraISSQN(const IXMLImposto &imp, const TProduto &p);
  void GeraICMSNormal(const IXMLImposto &imp, const TProduto &p, int i);
  void GeraICMSSimples(const IXMLImposto &imp, const TProduto &p, int i);
  void GeraIPI(const IXMLImposto &imp, const TProduto &p);
  void GeraII(const IXMLImposto &imp, const TProduto &p);
  void GeraPISCOFINS(const IXMLImposto &imp, const TProduto &p);
  void GeraICMSUFDest(const IXMLImposto &imp, const TProduto &p);
  void GeraReforma(const IXMLImposto &imp, const TProduto &p);
  void SemGrupoICMS(int i, const QString &CST);

  TNotaFiscalEletronica &n;
  QString &erro;
  const TServicosEscritor &servicos;
  IXMLTNfeProc proc;
  IXMLInfNFe inf;
  QString dhCont;  // the contingency date-time as written
  // False for a credit or debit note of the tax reform: those carry no classic item taxes.
  bool geraImpostosItem = true;
};

}  // namespace uNFeSerializer::escritor400
