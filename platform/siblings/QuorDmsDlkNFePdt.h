#pragma once
// The sibling library QuorDmsDlkNFePdt: hands a vehicle or a labour service to the data lake. Both
// calls are procedures: the caller relies on no result, and whatever the library raises reaches
// it. The process holds one current implementation (the default below unless a test or the
// start-up installs another), which must outlive its callers.

#include <QByteArray>
#include <QString>
#include <memory>

namespace data {
class Connection;
}

namespace siblings {

class QuorDmsDlkNFePdt {
 public:
  virtual ~QuorDmsDlkNFePdt() = default;
  // tipo is the short single-byte string the library expects ("CLIENTSERVER"); the connection is
  // the shared one, not owned.
  virtual void EnviaDLVeiculo(data::Connection *conexao, const QByteArray &tipo, int empresa, int revenda,
                              const QString &veiculo) = 0;
  virtual void EnviaDLMaoDeObra(data::Connection *conexao, const QByteArray &tipo, int empresa, int revenda,
                                int servico) = 0;
};

// This installation has no data-lake library: both calls raise runtime::Exception, so nothing is
// taken for sent.
class DefaultQuorDmsDlkNFePdt : public QuorDmsDlkNFePdt {
 public:
  void EnviaDLVeiculo(data::Connection *conexao, const QByteArray &tipo, int empresa, int revenda,
                      const QString &veiculo) override;
  void EnviaDLMaoDeObra(data::Connection *conexao, const QByteArray &tipo, int empresa, int revenda,
                        int servico) override;
};

QuorDmsDlkNFePdt &CurrentQuorDmsDlkNFePdt();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetQuorDmsDlkNFePdt(std::unique_ptr<QuorDmsDlkNFePdt> library);

}  // namespace siblings
