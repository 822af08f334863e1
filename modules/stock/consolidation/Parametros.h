#pragma once
// TParametros: the switches and figures of the consolidation's server operation that govern a run,
// gathered once so that the run, its entry and the operation's forwarder name them in one place.

namespace consolidacao {

// The parameters of the server operation that govern the run (the two packets, the error flag and
// the callback travel apart).
struct TParametros {
  bool GravarDados = false;
  bool ImprimeNota = false;
  bool EstPecas_ST = false;
  bool Soma_FretePF_ICMRet = false;
  bool PedeCodTributacao = false;  // part of the interface, not used
  int Tipo_Desconto = 0;
  double Margem_Lucro = 0;
  bool Nota_Devolvida = false;
  bool Conferencia = false;
  double TotMercadoria_devol = 0;  // part of the interface, not used
  bool UsarEstesVlrsICMSRet = false;
  bool CalculaICMSRetARessarcir = false;
  bool UsarEstesVlrsICMSNormal = false;
  bool UsarEstesVlrsPisCofins = false;
  bool UsarEsteVlrFreteRateio = false;
  bool UsarEstesVlrsICMSOutros = false;
  bool UsarBasePisCofinsInformada = false;
  bool UsarEstesVlrsICMSRetRecol = false;
  bool UsarCustoMedio = false;
  bool PAjustarDiferencas = false;
  double AliqICMSDiferRev = 0;
};

}  // namespace consolidacao
