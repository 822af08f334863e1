#pragma once
// A stand-in for the iCarros service library: canned answers per service number (from fixture
// files of tests/modules/icarros/fixtures or given inline) and a record of every call.
// The state is shared, so a test keeps it while client objects come and go.
#include "modules/icarros/BibliotecaICarros.h"

#include "platform/runtime/Exceptions.h"

#include <QFile>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

struct EstadoDupla {
  std::map<int, QStringList> respostas;  // per service, in order; the last one repeats
  std::vector<std::pair<int, QString>> chamadas;
  int inicializacoes = 0;
  int finalizacoes = 0;
  QString falha;  // when set, every exchange raises this

  void Responde(int Servico, const QString &Json) { respostas[Servico] << Json; }
  // fixtures/<Arquivo>
  void RespondeArquivo(int Servico, const QString &Arquivo) {
    QFile f(QStringLiteral(QELVADI_FIXTURES_ICARROS "/") + Arquivo);
    if (f.open(QIODevice::ReadOnly)) Responde(Servico, QString::fromUtf8(f.readAll()).trimmed());
  }
  QStringList Requisicoes(int Servico) const {
    QStringList r;
    for (const auto &[s, texto] : chamadas)
      if (s == Servico) r << texto;
    return r;
  }
};

class BibliotecaDupla final : public ICarros::TBibliotecaICarros {
 public:
  explicit BibliotecaDupla(std::shared_ptr<EstadoDupla> e) : e_(std::move(e)) {}
  void Inicializa(int) override { ++e_->inicializacoes; }
  QByteArray Integra(int Servico, const QByteArray &Requisicao) override {
    e_->chamadas.emplace_back(Servico, QString::fromLatin1(Requisicao));
    if (!e_->falha.isEmpty()) throw runtime::Exception(e_->falha);
    QStringList &fila = e_->respostas[Servico];
    if (fila.isEmpty()) return "{}";
    const QString r = fila.size() > 1 ? fila.takeFirst() : fila.first();
    return r.toLatin1();
  }
  // The versions function answers from the queue of service 8; the answer "FALHA" reports failure.
  bool Versoes(QByteArray &Resposta, const QByteArray &Requisicao) override {
    Resposta = Integra(8, Requisicao);
    return Resposta != "FALHA";
  }
  void Finaliza() override { ++e_->finalizacoes; }

 private:
  std::shared_ptr<EstadoDupla> e_;
};
