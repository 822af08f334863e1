/*
 * Stands in for the installed connector while a test runs: ConectorInstalado hands a
 * ConectorNFeDuplo to ConectorNFe::Instala and keeps the shared Estado, through which the test
 * scripts the answer beforehand and reads the recorded arguments afterwards. Each override stores
 * its arguments first and then goes through Responde, so the record is there even when the
 * scripted failure is raised.
 */
#pragma once
// A connector double for the request tests: answers every call with the scripted text (or raises
// when told to) and keeps what each call received.
#include <QString>
#include <QStringList>
#include <memory>

#include "fiscal/services/ConectorNFe.h"
#include "platform/runtime/Exceptions.h"

struct ConectorNFeDuplo : ConectorNFe::TConectorNFe {
  // Nothing resets this between calls: a call overwrites only the fields it sets, so certificado
  // after AcessoInternet, for instance, is still the one of an earlier call.
  struct Estado {
    QString resposta;
    QString falha;  // non-empty: the call raises with this text
    QString chamada;  // name of the last export called
    ConectorNFe::TComum comum;
    ConectorNFe::TCertificado certificado;
    QString url, documento, cnpj;
    qint64 nsu = 0;
    ConectorNFe::TVendaVekSat venda;
    QString idPagamento, idReferencia, retornoConciliacao;
  };
  // Shared because the double itself is moved away into Instala; the test keeps its own pointer to
  // the same state.
  std::shared_ptr<Estado> e = std::make_shared<Estado>();

  // The name is stored before the throw, so a test can tell which call failed.
  QString Responde(const QString &nome) {
    e->chamada = nome;
    if (!e->falha.isEmpty()) throw runtime::Exception(e->falha);
    return e->resposta;
  }
  // A call without a document passes the empty default, which clears documento from the call
  // before.
  QString Autoridade(const QString &nome, const ConectorNFe::TComum &c, const QString &url,
                     const ConectorNFe::TCertificado &cert, const QString &doc = {}) {
    e->comum = c;
    e->url = url;
    e->certificado = cert;
    e->documento = doc;
    return Responde(nome);
  }
  QString AcessoInternet(const QString &, const QString &url) override {
    e->url = url;
    return Responde("AcessoInternet");
  }
  QString ConsultaStatus(const ConectorNFe::TComum &c, const QString &u, const ConectorNFe::TCertificado &k) override {
    return Autoridade("ConsultaStatus", c, u, k);
  }
  QString ConsultaNfe(const ConectorNFe::TComum &c, const QString &u, const ConectorNFe::TCertificado &k,
                      const QString &chave) override {
    return Autoridade("ConsultaNfe", c, u, k, chave);
  }
  QString EventoNfe(const ConectorNFe::TComum &c, const QString &u, const ConectorNFe::TCertificado &k,
                    const QString &doc) override {
    return Autoridade("EventoNfe", c, u, k, doc);
  }
  QString InutilizaNfe(const ConectorNFe::TComum &c, const QString &u, const ConectorNFe::TCertificado &k,
                       const QString &doc) override {
    return Autoridade("InutilizaNfe", c, u, k, doc);
  }
  QString DistribuicaoNFe(const ConectorNFe::TComum &c, qint64 nsu, const QString &cnpj, const QString &u,
                          const ConectorNFe::TCertificado &k) override {
    e->nsu = nsu;
    e->cnpj = cnpj;
    return Autoridade("DistribuicaoNFe", c, u, k);
  }
  QString DistribuicaoCTe(const ConectorNFe::TComum &c, qint64 nsu, const QString &cnpj, const QString &u,
                          const ConectorNFe::TCertificado &k) override {
    e->nsu = nsu;
    e->cnpj = cnpj;
    return Autoridade("DistribuicaoCTe", c, u, k);
  }
  QString DistribuicaoPrax(int, int, const QString &u, const QString &, const QString &cnpj,
                           const QString &corpo) override {
    e->url = u;
    e->cnpj = cnpj;
    e->documento = corpo;
    return Responde("DistribuicaoPrax");
  }
  // The two identifiers are written only after Responde returns; on a scripted failure the
  // caller's variables keep what they held.
  QString IniciaVendaVekSat(const ConectorNFe::TVendaVekSat &v, QString &idPag, QString &idRef) override {
    e->venda = v;
    const QString r = Responde("IniciaVendaVekSat");
    idPag = e->idPagamento;
    idRef = e->idReferencia;
    return r;
  }
  QString ConciliarCFeMFE(const QString &u, const QString &chave, QString &retorno) override {
    e->url = u;
    e->documento = chave;
    const QString r = Responde("ConciliarCFeMFE");
    retorno = e->retornoConciliacao;
    return r;
  }
};

// Installs a double for the scope of a test and puts the default back afterwards.
struct ConectorInstalado {
  std::shared_ptr<ConectorNFeDuplo::Estado> e;
  ConectorInstalado() {
    auto d = std::make_unique<ConectorNFeDuplo>();
    // Must be taken before the move below, which leaves d empty.
    e = d->e;
    ConectorNFe::Instala(std::move(d));
  }
  ~ConectorInstalado() { ConectorNFe::Instala(nullptr); }
  ConectorNFeDuplo::Estado *operator->() { return e.get(); }
};

// A connector result document with the given elements (name, content) in order.
inline QString Retorno(std::initializer_list<std::pair<QString, QString>> elementos) {
  QString s = QStringLiteral("<?xml version=\"1.0\"?><QuorDmNfeRet>");
  // Content goes in unescaped, so a value with & or < must come already escaped: {"a", "1"} gives
  // <a>1</a>.
  for (const auto &[n, v] : elementos) s += QStringLiteral("<%1>%2</%1>").arg(n, v);
  return s + QStringLiteral("</QuorDmNfeRet>");
}
