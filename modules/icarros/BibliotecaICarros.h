#pragma once
// The service library every iCarros exchange goes through: it takes a service number and a request
// JSON and gives back the answer JSON (both single-byte text in the Windows-1252 code page). How
// it reaches iCarros and the bank is its own business. None is part of this installation: the
// default refuses every call with IndisponivelICarros, and a test or a deployment installs its own.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace ICarros {

inline const QString IndisponivelICarros = QStringLiteral("Integração com o iCarros não disponível nesta instalação.");

class TBibliotecaICarros {
 public:
  virtual ~TBibliotecaICarros() = default;
  virtual void Inicializa(int Valor) = 0;  // always 0; at most once per client object
  virtual QByteArray Integra(int Servico, const QByteArray &Requisicao) = 0;
  virtual bool Versoes(QByteArray &Resposta, const QByteArray &Requisicao) = 0;  // false: the call failed
  virtual void Finaliza() = 0;  // must not raise
};

// One library handle per client object; none installed (or it makes none): the refusing default.
inline std::function<std::unique_ptr<TBibliotecaICarros>()> CriaBibliotecaICarros;
std::unique_ptr<TBibliotecaICarros> NovaBibliotecaICarros();

}  // namespace ICarros
