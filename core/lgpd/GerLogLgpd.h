#pragma once
// The personal-data access log (LGPD): what the system handed to an outside party, to whom, for
// which customer and in which process, sent as one JSON document to the web API route
// "/GerLogLgpd/Gravar". A container owns its entries, an entry its header and information block,
// a block its personal-data records; what is handed to the adding operations passes into that
// ownership. Records that cannot be sent yet are kept in a local queue file and go out with the
// next send; only one the web API refuses for good, or the oldest past the queue's bound, is
// dropped, and never without a line in the log.
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/json/ObjetoJSON.h"

namespace uGerLogLgpdClasses {

class TGerLogLgpdDadosEnviadosModel : public ZynUtils::TObjetoJSON {
 public:
  QString Nome, Endereco, Cidade, Bairro, UF, Cep, Telefone;
  ZYN_JSON(TGerLogLgpdDadosEnviadosModel, ZYN_CAMPO(Nome), ZYN_CAMPO(Endereco), ZYN_CAMPO(Cidade),
           ZYN_CAMPO(Bairro), ZYN_CAMPO(UF), ZYN_CAMPO(Cep), ZYN_CAMPO(Telefone))
};

class TGerLogInformacaoModel : public ZynUtils::TObjetoJSON {
 public:
  void AdicionaDadosEnviados(std::unique_ptr<TGerLogLgpdDadosEnviadosModel> Dado);
  void AdicionaDadosEnviados(std::vector<std::unique_ptr<TGerLogLgpdDadosEnviadosModel>> Lista);

  std::vector<std::unique_ptr<TGerLogLgpdDadosEnviadosModel>> DadosEnviados;
  QString Instituicao;       // the outside party that received the data
  QString Cnpj;              // its company-registration number
  QString TipoDeInformacao;  // the kind of information sent
  ZYN_JSON(TGerLogInformacaoModel, ZYN_CAMPO(DadosEnviados), ZYN_CAMPO(Instituicao), ZYN_CAMPO(Cnpj),
           ZYN_CAMPO(TipoDeInformacao))
};

class TGerLogLgpdCapaModel : public ZynUtils::TObjetoJSON {
 public:
  int Sequencia = 0;
  int Empresa = 0;
  int Revenda = 0;
  int Usuario = 0;
  QString DataEnvio;  // as the sender writes it: "yyyy-mm-dd hh:nn:ss"
  int Cliente = 0;    // the customer whose data was sent
  QString Processo;
  ZYN_JSON(TGerLogLgpdCapaModel, ZYN_CAMPO(Sequencia), ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda), ZYN_CAMPO(Usuario),
           ZYN_CAMPO(DataEnvio), ZYN_CAMPO(Cliente), ZYN_CAMPO(Processo))
};

class TGerLogLgpd : public ZynUtils::TObjetoJSON {
 public:
  TGerLogLgpd();  // with a new header and a new information block
  std::unique_ptr<TGerLogLgpdCapaModel> Capa;
  std::unique_ptr<TGerLogInformacaoModel> Item;
  ZYN_JSON(TGerLogLgpd, ZYN_CAMPO(Capa), ZYN_CAMPO(Item))
};

class TGerLogLgpdContainer : public ZynUtils::TObjetoJSON {
 public:
  void AdicionaLog(std::unique_ptr<TGerLogLgpdCapaModel> Capa, std::unique_ptr<TGerLogInformacaoModel> Info);
  // The entry's header and block pass to a new entry; Info itself is released.
  void AdicionaLog(std::unique_ptr<TGerLogLgpd> Info);
  void AdicionaLog(std::vector<std::unique_ptr<TGerLogLgpd>> Lista);

  std::vector<std::unique_ptr<TGerLogLgpd>> Filtro;  // in the order added
  ZYN_JSON(TGerLogLgpdContainer, ZYN_CAMPO(Filtro))
};

// The queue of documents not yet accepted by the web API: the installation value
// ARQUIVO_FILA_LGPD, by default "LogLgpdPendente.txt" beside the executable.
QString ArquivoFilaLogLgpd();

// Sends one JSON document to the address by POST, as the logged user; raises when it was not
// accepted. The general module gives its authenticated web API request.
using TPostaDocumento = std::function<void(const QString &Url, const QString &Documento)>;

// Where the queue's losses are told (a document refused for good, the oldest dropped past the
// bound), never with the personal data the document holds. Empty: the process's warning log.
using TRegistraFalhaLgpd = std::function<void(const QString &Linha)>;

// How many documents the queue keeps when the installation value LIMITE_FILA_LGPD is not a
// positive number.
inline constexpr int kLimiteFilaLogLgpdPadrao = 5000;

// How long a sender waits for the queue's lock before it leaves its document for the next send,
// and the age past which a lock is taken as left behind: a program that died on another machine
// of the installation leaves one that no check of its process can clear.
inline constexpr std::chrono::milliseconds kEsperaTravaFilaLgpd{30000};
inline constexpr std::chrono::minutes kTravaFilaLgpdVelha{30};

// POSTs the document to ApiQuorDMS + "/GerLogLgpd/Gravar" through Posta. Documents queued by
// earlier failures go first. A document the API refused for good (an EErroHTTP with a 4xx status
// that speaks of the document, not of the sender, the route or the load) leaves the queue, told
// through Registra; one that waits (any other failure) keeps its place and holds back the ones
// after it, this document included. Past LimiteFila documents (0: the installation's
// LIMITE_FILA_LGPD) the oldest are dropped, told through Registra. Programs of one installation
// share the queue ArquivoFila under a lock file beside it, waited for at most EsperaTrava; a lock
// older than kTravaFilaLgpdVelha is taken over. A sender that cannot have the lock in time sends
// nothing and leaves the queue as it is: its document waits in a file beside the queue (told
// through Registra), which the next sender holding the lock queues after the queue's own. A queue
// that is there but cannot be read whole is left as it is and this document waits beside it; a
// waiting document's file that cannot be read stays for a later send; both told through Registra.
// True only when this document was accepted.
bool EnviaLogLgpd(const TGerLogLgpdContainer &Container, const QString &ApiQuorDMS, const TPostaDocumento &Posta,
                  const QString &ArquivoFila = ArquivoFilaLogLgpd(), const TRegistraFalhaLgpd &Registra = {},
                  int LimiteFila = 0, std::chrono::milliseconds EsperaTrava = kEsperaTravaFilaLgpd);

// The general data module's collection of documents by key: created on demand, filled entry by
// entry, and sent and released per key.
class TColecaoLogLgpd {
 public:
  void CriaLogLgpd(int Key);  // the dictionary when missing, and an empty document under Key
  // Does nothing before CriaLogLgpd; a PJSONDadosEnviados that is not a JSON object adds no record.
  void AdicionaLogLgpd(int Key, int PEmpresa, int PRevenda, int PUsuario, int PCliente, const QString &PProcesso,
                       const QString &PTipoDeInformacao, const QString &PInstituicao, const QString &PCnpj,
                       const QString &PJSONDadosEnviados);
  static QString MontaDadosEnviadosLgpd(const QString &PNome, const QString &PEndereco, const QString &PCidade,
                                        const QString &PBairro, const QString &PUF, const QString &PCep,
                                        const QString &PTelefone);
  // False when Key has no document or its document no entry, or when it could not be sent (it is
  // then queued). The document under Key is released in every case.
  bool EnviaLogLgpd(int Key, const QString &ApiQuorDMS, const TPostaDocumento &Posta,
                    const QString &ArquivoFila = ArquivoFilaLogLgpd(), const TRegistraFalhaLgpd &Registra = {});

  bool TemDicionario() const { return dicionario_.has_value(); }
  TGerLogLgpdContainer *Documento(int Key) const;  // nullptr when absent

 private:
  std::optional<std::map<int, std::unique_ptr<TGerLogLgpdContainer>>> dicionario_;
};

}  // namespace uGerLogLgpdClasses

using uGerLogLgpdClasses::TGerLogInformacaoModel;
using uGerLogLgpdClasses::TGerLogLgpd;
using uGerLogLgpdClasses::TGerLogLgpdCapaModel;
using uGerLogLgpdClasses::TGerLogLgpdContainer;
using uGerLogLgpdClasses::TGerLogLgpdDadosEnviadosModel;
