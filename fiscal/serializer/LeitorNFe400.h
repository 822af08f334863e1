#pragma once
// The layout 4.00 reader's group routines, one per group of the document, as the main routine
// TNFeSerializer::XMLToNotaV400 runs them on a bound nfeProc. They only read the document and
// write the model; the main routine owns the working document and discards it afterwards.
// Absent elements read as empty texts (the binding creates them in the working document), and
// texts become numbers and dates under FormatoXML(), never under process-wide settings.

#include "fiscal/binding/nfe400/nfe400.h"
#include "fiscal/model/NotaFiscalEletronica.h"

namespace uNFeSerializer {

class TLeitorNFe400 {
 public:
  // Proc and Nota must outlive the reader.
  TLeitorNFe400(const procNFe_v400::IXMLTNfeProc &Proc,
                uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota)
      : Proc(Proc), NFe(Proc.NFe()), Nota(Nota) {}

  // infNFe's Id: "NFe" and the access key.
  QString Chave() const;
  // In the order the main routine runs them.
  void LeProtocolo();
  void LeIde();
  void LeEmit();
  void LeDest();
  void LeDet();
  void LeTotais();
  void LeTotaisReforma();
  void LeTransporte();
  void LeCobranca();
  void LeInfAdic();
  void LeCompra();
  void LeLocais();
  void LeIntermediador();
  void LeExportaERespTec();

 private:
  procNFe_v400::IXMLInfNFe InfNFe() const { return NFe.infNFe(); }

  procNFe_v400::IXMLTNfeProc Proc;
  procNFe_v400::IXMLTNFe NFe;
  uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota;
};

}  // namespace uNFeSerializer
