#include "fiscal/services/ConectorNFe.h"

#include "platform/runtime/Exceptions.h"

namespace ConectorNFe {

namespace {

// Until the web-service connector is installed every call is refused, so each request reports the
// local failure status instead of a success it never had.
class TConectorIndisponivel : public TConectorNFe {
 public:
  [[noreturn]] static void Recusa() {
    throw runtime::Exception(QStringLiteral("Conector NF-e não disponível nesta instalação."));
  }
  QString AcessoInternet(const QString &, const QString &) override { Recusa(); }
  QString ConsultaStatus(const TComum &, const QString &, const TCertificado &) override { Recusa(); }
  QString ConsultaNfe(const TComum &, const QString &, const TCertificado &, const QString &) override { Recusa(); }
  QString EventoNfe(const TComum &, const QString &, const TCertificado &, const QString &) override { Recusa(); }
  QString InutilizaNfe(const TComum &, const QString &, const TCertificado &, const QString &) override { Recusa(); }
  QString DistribuicaoNFe(const TComum &, int, const QString &, const QString &, const TCertificado &) override {
    Recusa();
  }
  QString DistribuicaoCTe(const TComum &, int, const QString &, const QString &, const TCertificado &) override {
    Recusa();
  }
  QString DistribuicaoPrax(int, int, const QString &, const QString &, const QString &, const QString &) override {
    Recusa();
  }
  QString IniciaVendaVekSat(const TVendaVekSat &, QString &, QString &) override { Recusa(); }
  QString ConciliarCFeMFE(const QString &, const QString &, QString &) override { Recusa(); }
};

std::unique_ptr<TConectorNFe> &Instalado() {
  static std::unique_ptr<TConectorNFe> conector;
  return conector;
}

}  // namespace

TConectorNFe &Conector() {
  auto &c = Instalado();
  if (!c) c = std::make_unique<TConectorIndisponivel>();
  return *c;
}

void Instala(std::unique_ptr<TConectorNFe> Conector) { Instalado() = std::move(Conector); }

}  // namespace ConectorNFe
