/*
 * Sets up and tears down the database, application object and connection module a simulation runs
 * on, and runs its SQL. The opener fills four pointers the caller owns and the closer empties
 * them; both clear the parameter cache, so nothing cached under one database reaches the next. The
 * SQL helpers take whichever connection they are given.
 */
#include "tests/simulacao/nucleo/Banco.h"

#include <QStringList>

#include "core/aplicacao/CacheParametros.h"

namespace simulacao {

void AbreBanco(std::unique_ptr<testsupport::TestDatabase> &Db, std::unique_ptr<data::Connection> &Outra,
               std::unique_ptr<TAplicacao> &Apl, std::unique_ptr<TdmConexao> &Dm) {
  Db = std::make_unique<testsupport::TestDatabase>(false);
  Outra = Db->OpenAnother();
  Apl = std::make_unique<TAplicacao>();
  // Non-owning global pointer to the object Apl holds; FechaBanco nulls it before that object is
  // destroyed.
  Aplicacao = Apl.get();
  Apl->SetBancoDados(QStringLiteral("INTERBASE"));
  Apl->SetDataBase(Db->Path());
  Apl->SetUsuario(7);
  Apl->SetEmpresa(1);
  Apl->SetRevenda(1);
  UAplicacao::CacheParametros::Limpa();
  Dm = std::make_unique<TdmConexao>();
  Dm->AtribuiConexao();
  Dm->Conecta();
}

void FechaBanco(std::unique_ptr<testsupport::TestDatabase> &Db, std::unique_ptr<data::Connection> &Outra,
                std::unique_ptr<TAplicacao> &Apl, std::unique_ptr<TdmConexao> &Dm) {
  // Reverse of the opening order: the module goes while Aplicacao still points to a live object,
  // and the database goes last.
  Dm.reset();
  Aplicacao = nullptr;
  Apl.reset();
  UAplicacao::CacheParametros::Limpa();
  Outra.reset();
  Db.reset();
}

void Insere(data::Connection &Conexao, const QString &Tabela, const Parametros &Valores) {
  QStringList nomes, marcas;
  for (const auto &[coluna, valor] : Valores) {
    nomes << coluna;
    // Columns ID and VALOR give "(ID, VALOR) values (:ID, :VALOR)"; only values are bound, names
    // enter the text as they are.
    marcas << QStringLiteral(":") + coluna;
  }
  Executa(Conexao,
          QStringLiteral("insert into %1 (%2) values (%3)")
              .arg(Tabela, nomes.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
          Valores);
}

void Executa(data::Connection &Conexao, const QString &sql, const Parametros &p) {
  auto st = Conexao.Prepare(sql);
  for (const auto &[n, v] : p) st->SetParam(n, v);
  st->Execute();
}

std::vector<std::vector<QVariant>> Linhas(data::Connection &Conexao, const QString &sql, const Parametros &p) {
  auto st = Conexao.Prepare(sql);
  for (const auto &[n, v] : p) st->SetParam(n, v);
  st->Execute();
  std::vector<std::vector<QVariant>> r;
  while (st->Fetch()) {
    std::vector<QVariant> l;
    // SQL null becomes an invalid QVariant, distinct from 0 or empty text.
    for (int i = 0; i < int(st->Columns().size()); ++i) l.push_back(st->IsNull(i) ? QVariant() : st->GetValue(i));
    r.push_back(std::move(l));
  }
  st->CloseCursor();
  return r;
}

}  // namespace simulacao
