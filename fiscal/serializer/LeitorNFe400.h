#pragma once
// The layout 4.00 reader's group routines, one per group of the document, as the main routine
// TNFeSerializer::XMLToNotaV400 runs them on a bound nfeProc. They only read the document and
// write the model; the main routine owns the working document and discards it afterwards.
// Absent elements read as empty texts (the binding creates them in the working document), and
// texts become numbers and dates under FormatoXML(), never under process-wide settings.

#include "fiscal/binding/nfe400/nfe400.h"
#include "fiscal/model/NotaFiscalEletronica.h"

#include <memory>
#include <vector>

namespace uNFeSerializer {

// The items of a 4.00 invoice read while its text was parsed, each det as the parser closed it
// and then freed: a det read long after the parse had gone out of the cache, which made the
// reading of a large invoice grow faster than its items. The item reader reads nothing outside
// the det nor the model, so reading them first changes nothing of what it gives.
struct TItensLidos {
  std::vector<std::unique_ptr<uNotaFiscalEletronicaObj::TProduto>> Produtos;
  bool Lidos = false;    // some det was read and taken out of the tree
  bool Falhou = false;   // one could not be read: the text is to be parsed again and read whole
};

// The text parsed to read (LoadXMLTextToRead), the dets of its invoice read into Itens as they
// close: those of the first infNFe 4.00 of the first NFe of a root nfeProc 4.00 of the NF-e
// namespace, or of a root NFe of that namespace, that is the dets TLeitorNFe400::LeDet would
// read. The rest of the tree is as LoadXMLTextToRead gives it.
fiscal::xml::DocumentPtr CarregaLendoItens(const QString &Texto, TItensLidos &Itens);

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
  // One det: its product, null when its cProd is blank.
  static std::unique_ptr<uNotaFiscalEletronicaObj::TProduto> LeItem(const procNFe_v400::IXMLDet &Det);
  void LeTotais();
  void LeTotaisReforma();
  void LeTransporte();
  void LeCobranca();
  void LePagamento();
  void LeInfAdic();
  void LeCompra();
  void LeLocais();
  void LeIntermediador();
  void LeExportaERespTec();
  void LeAutXML();
  void LeSolicNFFEAgropecuario();
  void LeCana();
  void LeAvulsa();
  void LeInfNFeSupl();

 private:
  procNFe_v400::IXMLInfNFe InfNFe() const { return NFe.infNFe(); }

  procNFe_v400::IXMLTNfeProc Proc;
  procNFe_v400::IXMLTNFe NFe;
  uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota;
};

}  // namespace uNFeSerializer
