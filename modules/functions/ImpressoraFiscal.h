#pragma once
// The fiscal printer (ECF) checks of a cash register: before coupons, pre-sales or DAVs are
// produced, the printer's control file (serial number and grand total enciphered, the fiscal
// program's MD5) must agree with the printer's registration and no Z reduction may have been
// issued on the processing date; a damaged control file is rebuilt when the printer's counters
// allow it. Nothing here talks to the printer itself: its registration and Z reductions are
// read from the database. Messages go to the callback as "mtWarning#$#" + text.

#include <QString>

#include "platform/remote/Callback.h"

namespace ImpressoraFiscal {

// True when coupons may be printed on the cash register's printer.
bool ImpressoraFiscalOK(const QString &PCaixa, TDBXCallback *cbPfMensagem);
// The date (date-time text in the default format; the date 0 when there is none) and counters
// ("0" when there is none) of the printer's last Z reduction.
void RetornaDadosUltimaRedZVeltra(const QString &Pimpressora, QString &PDataReducao, QString &PUltimaContadorReducaoZ,
                                  QString &PUltimaContadorCOO, QString &PUltimaContadorCRO,
                                  QString &PUltimaVendaBruta);
// Whether the control file may be rebuilt: after a restart of operation for a value line
// (PSerieOuValor "V"), or, for an empty line, when the counters equal the last Z reduction's.
bool PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta, const QString &PConteudo,
                              const QString &PSerieOuValor, const QString &PImpressora);
// Rebuilds the control file in the folder (which must hold it): serial line kept when present,
// grand total and MD5 lines rewritten.
void AtualizaVendaBrutaEcf(const QString &PPastaArqCriptECF, const QString &PSerieECF, double PGrandeTotal);

// The grand total as the control file holds it before enciphering: "0.00" under the default
// format, commas removed, zeros on the left to 18 characters.
QString TextoGT(double Valor);

}  // namespace ImpressoraFiscal
