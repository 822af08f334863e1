#pragma once
// The distribution request as the download sees it: the values it fills, Executa, and the
// connector's status, reason and answer document. The connector's own request object stands
// behind this once it is installed (InstalaPedidos); until then every request fails as the
// connector does when its library is missing: status "9000", nothing stored.

#include <QString>
#include <functional>
#include <memory>

namespace DistribuicaoDFe {

enum class TTipoDistribuicao { NFe, CTe };

class TPedidoDistribuicao {
 public:
  virtual ~TPedidoDistribuicao() = default;

  // In (the names the connector's requests use).
  int ultNSU = 0;
  QString Versao;
  QString Cnpj;
  QString urlDistribuicao;  // urlDistribuicaoDFe or urlDistribuicaoCTe
  int Ambiente = 0;
  int CodigoUF = 0;
  QString UrlWebService;
  QString SerialCertificado;
  QString PathCertificado;
  QString PasswordCertificado;  // the caller's; never logged nor stored here
  QString TipoServico;

  // Out: Status "138" means documents found; a status beginning with "9" is a failure.
  QString Status;
  QString Motivo;
  QString XmlRetorno;  // the distribution answer (retDistDFeInt)

  // False when the call itself failed (Status and Motivo say why); never raises for that.
  virtual bool Executa() = 0;
};

using TFabricaPedidos = std::function<std::unique_ptr<TPedidoDistribuicao>(TTipoDistribuicao)>;

// A new request of the installed kind (or the failing default).
std::unique_ptr<TPedidoDistribuicao> NovoPedido(TTipoDistribuicao Tipo);
// Installs the factory of the connector's requests; an empty one restores the default.
void InstalaPedidos(TFabricaPedidos Fabrica);

}  // namespace DistribuicaoDFe
