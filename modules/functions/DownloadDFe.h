#pragma once
// The download of the NF-e and CT-e documents other parties issued to the dealership (DF-e
// distribution): one batch per call, stored in FAT_NFE_DOWNLOAD and FAT_XMLNFE_RECEBIDO, the last
// NSU kept per dealership and kind in GER_NUMERADOR. The caller repeats the call while the status it gets
// back is "138". Expects the dealership's NF-e settings loaded into the application context.

#include <QString>

#include "platform/remote/Callback.h"

namespace DownloadDFe {

// pNSU 0 asks from the stored NSU; pCNPJ empty means the dealership's. pStatus and pMotivo are
// the request's. True unless it raises (a bad answer or a database error, which leave the
// stored NSU as it was).
bool DistribuicaoDFe(int pEmpresa, int pRevenda, int pNSU, TDBXCallback *cbPfMensagem, QString &pStatus,
                     QString &pMotivo, const QString &pCNPJ);
// The same for CT-e.
bool DistribuicaoCTe(int pEmpresa, int pRevenda, int pNSU, TDBXCallback *cbPfMensagem, QString &pStatus,
                     QString &pMotivo, const QString &pCNPJ);

// Test hooks of the CT-e download, off unless a path is set: while the file Retorno exists it is
// the answer (no request is made; status "TESTE"), and while the file Documento exists it stands
// for every CT-e of the answer.
struct TArquivosTesteCTe {
  QString Retorno;
  QString Documento;
};
void DefineArquivosTesteCTe(const TArquivosTesteCTe &Arquivos);

}  // namespace DownloadDFe
