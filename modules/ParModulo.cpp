/*
 * Sets up datasets by a naming rule: the first three letters of a dataset's name are its prefix,
 * and the rest is the suffix shared by the SQL dataset, its provider and the client dataset.
 * CriaProvedor makes the provider, the Liga functions bind clients to it, and both copy missing
 * parameters through CopiaParametros.
 */
#include "modules/ParModulo.h"

namespace ParModulo {

void CriaProvedor(TModuloServidor &Modulo, TSQLDataSet &Dados, unsigned Opcoes) {
  // Dropping three letters turns sdsCliente into dspCliente.
  data::Provider &p = Modulo.CriaProvider(QStringLiteral("dsp") + Dados.Name.mid(3), Dados, Opcoes & kComando);
  if (Opcoes & kChave) p.Mode = data::UpdateMode::WhereKeyOnly;
}

void MarcaCampos(data::ClientDataSet &Campos, const TNomes &Chaves, bool SeHouver, const TNomes &NaoGravados) {
  constexpr unsigned kFlagsChave = data::InUpdate | data::InWhere | data::InKey;
  // The order counts: the shared routine marks the fields first, then the keys and the unwritten
  // fields override it. A name in both lists ends with no flags.
  TModuloServidor::sdsPadraoAfterOpen(Campos);
  for (const char *c : Chaves) {
    const QString nome = QString::fromLatin1(c);
    if (data::Field *f = SeHouver ? Campos.FindField(nome) : &Campos.FieldByName(nome)) f->ProviderFlags = kFlagsChave;
  }
  for (const char *c : NaoGravados)
    if (data::Field *f = Campos.FindField(QString::fromLatin1(c))) f->ProviderFlags = 0;
}

std::function<void(data::ClientDataSet &)> Marcacao(TNomes Chaves, bool SeHouver, TNomes NaoGravados) {
  // The lists are moved into the routine, but they hold bare pointers, so the names must be
  // literals or outlive it.
  return [k = std::move(Chaves), n = std::move(NaoGravados), SeHouver](data::ClientDataSet &c) {
    MarcaCampos(c, k, SeHouver, n);
  };
}

void CopiaParametros(data::ClientDataSet &Cliente, const TSQLDataSet &Servidor) {
  // Adds missing names only; parameters already there are left alone, and no value is copied.
  for (const data::Param &p : Servidor.Params())
    if (!Cliente.Params().FindParam(p.Name())) Cliente.Params().Add(p.Name());
}

void LigaCliente(data::ClientDataSet &Cliente, const TModuloServidor &Servidor, bool Eventos) {
  // Without a provider the client stays as it is, with no hooks either.
  if (!Cliente.GetProvider()) return;
  if (TSQLDataSet *sds = Servidor.FindSQLDataSet(QStringLiteral("sds") + Cliente.Name.mid(3)))
    CopiaParametros(Cliente, *sds);
  if (Eventos) UModuloDados::InstalaEventosPadrao(Cliente);
}

void DeclaraParametros(data::ClientDataSet &Cliente, const TNomes &Nomes) {
  for (const char *n : Nomes) {
    const QString nome = QString::fromLatin1(n);
    if (!Cliente.Params().FindParam(nome)) Cliente.Params().Add(nome);
  }
}

void LigaProprio(TModuloServidor &Modulo, data::ClientDataSet &Proprio, bool SoReconcilia) {
  const QString sufixo = Proprio.Name.mid(3);
  Proprio.SetProvider(Modulo.FindProvider(QStringLiteral("dsp") + sufixo));
  CopiaParametros(Proprio, Modulo.SQLDataSet(QStringLiteral("sds") + sufixo));
  if (SoReconcilia)
    Proprio.OnReconcileError = UModuloDados::cdsPadraoReconcileError;
  else
    UModuloDados::InstalaEventosPadrao(Proprio);
}

}  // namespace ParModulo
