#pragma once
// Inside the layout 3.10 writer of TNFeSerializer: one run of the writer over the 3.10 binding.
// The number and text conventions are those of the 4.00 writer. Not for use outside
// fiscal/serializer.
#include <QString>

#include "fiscal/binding/nfe310/nfe310.h"
#include "fiscal/model/NotaFiscalEletronica.h"
#include "fiscal/serializer/EscritorNFe400.h"

namespace uNFeSerializer::escritor310 {

using namespace procNFe_v310;
using namespace uNotaFiscalEletronicaObj;
using escritor400::Data;
using escritor400::EhNFCe;
using escritor400::EmCentavos;
using escritor400::Int;
using escritor400::NaoZero;
using escritor400::Num;
using escritor400::Positivo;
using escritor400::TServicosEscritor;
using escritor400::TTX;
using escritor400::V2;
using escritor400::V4;

// One run of the writer: the model, the document and what the steps share.
class Escritor {
 public:
  Escritor(TNotaFiscalEletronica &Nota, QString &ErroXML, const TServicosEscritor &Servicos)
      : n(Nota), erro(ErroXML), servicos(Servicos) {}

  // The text of the NFe element (unsigned); a library exception leaves this call.
  QString Executa();

 private:
  void GeraIde();
  void GeraNFref();
  void GeraEmitente();
  void GeraDestinatario();
  void GeraRetiradaEntrega();
  void GeraAutXML();
  void GeraTotais();
  void GeraTransp();
  void GeraPagamentos();
  void GeraInfAdic();
  void GeraObservacoes();  // infAdic: texts, options, payments, DPEC registration
  void GeraCompra();
  QString RetornaIdDest() const;
  bool Homologacao() const { return n.Identificacao.tpAmb == taHomologacao; }
  QString UFDest() const { return n.Destinatario.enderDest.UF(); }

  // Items and their taxes (EscritorItensNFe310.cpp).
  void GeraItens();
  void GeraProduto(const IXMLProd &prod, const TProduto &p);
  void GeraImpostos(const IXMLDet &det, const TProduto &p, int Indice);
  // False, and no ICMS written, for a code that has no group.
  bool GeraICMSNormal(const IXMLDet &det, const TIcms &c);
  bool GeraICMSSimples(const IXMLDet &det, const TIcms &c);

  TNotaFiscalEletronica &n;
  QString &erro;
  const TServicosEscritor &servicos;
  IXMLTNfeProc proc;
  IXMLInfNFe inf;
  QString dhCont;  // the contingency date-time as written
  bool temDest = true;  // the document has a dest
};

}  // namespace uNFeSerializer::escritor310
