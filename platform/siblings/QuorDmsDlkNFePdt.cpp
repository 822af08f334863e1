/*
 * Refuses both data-lake sends by throwing the same exception before any argument is looked at, so
 * a null connection changes nothing. The process-wide instance comes from shared templates that
 * take the interface and its default class.
 */
#include "platform/siblings/QuorDmsDlkNFePdt.h"

#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"

namespace siblings {

namespace {
[[noreturn]] void Recusa() {
  throw runtime::Exception(QStringLiteral("Envio ao data lake não disponível nesta instalação."));
}
}  // namespace

void DefaultQuorDmsDlkNFePdt::EnviaDLVeiculo(data::Connection *, const QByteArray &, int, int, const QString &) {
  Recusa();
}
void DefaultQuorDmsDlkNFePdt::EnviaDLMaoDeObra(data::Connection *, const QByteArray &, int, int, int) { Recusa(); }

QuorDmsDlkNFePdt &CurrentQuorDmsDlkNFePdt() { return *CurrentLibrary<QuorDmsDlkNFePdt, DefaultQuorDmsDlkNFePdt>(); }
void SetQuorDmsDlkNFePdt(std::unique_ptr<QuorDmsDlkNFePdt> library) {
  InstallLibrary<QuorDmsDlkNFePdt, DefaultQuorDmsDlkNFePdt>(std::move(library));
}

}  // namespace siblings
