// The library's set-up (proxy address, credentials) and the local copy of the iCarros reference
// catalogue: every listed id is updated or inserted, nothing is ever deleted. Names come from
// iCarros and go bound, so an apostrophe in a name is stored, not a broken statement.
#include "core/conexao/SQLConnection.h"
#include "core/icarros/MensagensCatalogo.h"
#include "modules/icarros/ICarrosInterno.h"
#include "modules/icarros/ICarrosMetodos.h"
#include "platform/data/Connection.h"
#include "platform/data/Transaction.h"
#include "platform/encoding/AnsiText.h"

namespace ICarros {

// The cut comes before the trim, so spaces at the front count towards the 30 and a space left at
// the cut is dropped: the result may be shorter than 30 but never longer.
QString TICarrosMetodosClass::NomeModeloICarros(const QString &Nome) { return Nome.left(30).trimmed(); }

// Works on a copy, since replace changes the string it is called on. An apostrophe becomes a space
// instead of being removed, so the length at the cut is unchanged: "1.0 D'OR" gives "1.0 D OR".
QString TICarrosMetodosClass::NomeVersaoICarros(const QString &Nome) {
  return QString(Nome).replace(QLatin1Char('\''), QLatin1Char(' ')).left(50).trimmed();
}

// Reads back the segment that ICarrosServico5 appends to the brand's name, so the separator and
// the words here must stay in step with that service. The result is one of the three words even
// for an empty name.
QString TICarrosMetodosClass::SegmentoDaMarca(const QString &NomeMarca) {
  // The brands load writes the segment after the last " - ": that word decides, so a car brand
  // whose own name holds MOTO ("JAC MOTORS - CARRO") is no longer asked for motorcycle versions.
  // A name without one of the three words there is searched as before.
  const qsizetype traco = NomeMarca.lastIndexOf(QStringLiteral(" - "));
  // The 3 is the length of " - ". In "JAC MOTORS - CARRO" the separator is found at 10, so the
  // text from 13 on is "CARRO". The last separator is used because a brand's own name may hold one
  // too.
  if (traco >= 0) {
    const QString sufixo = NomeMarca.mid(traco + 3);
    for (const char *segmento : {"MOTO", "CARRO", "CAMINHAO"})
      if (sufixo == QLatin1String(segmento)) return sufixo;
  }
  // Reached when there is no separator or the word after it is none of the three. The order
  // decides for a name that holds more than one: MOTO wins over CARRO.
  if (NomeMarca.contains(QStringLiteral("MOTO"))) return QStringLiteral("MOTO");
  if (NomeMarca.contains(QStringLiteral("CARRO"))) return QStringLiteral("CARRO");
  // The fallback for every other name, not a sign that CAMINHAO was found in it.
  return QStringLiteral("CAMINHAO");
}

// Starts a pass: the statements prepared by an earlier pass are dropped, so none made on a
// previous connection is run again. The command must return a column called ID; its other columns
// are not read here.
QSet<qint64> TICarrosMetodosClass::IdsDoCatalogo(TSQLDataSet &ds, const QString &Comando) {
  // A set of the ids as they stood when the pass began: one lookup per element, not a scan.
  comandosCatalogo_.clear();
  QSet<qint64> ids;
  Abre(ds, Comando);
  for (data::ClientDataSet &d = ds.Dados(); !d.Eof(); d.Next())
    ids.insert(d.FieldByName(QStringLiteral("ID")).Value().toLongLong());
  // The dataset is left open on its last position; closing it is up to the caller, as
  // CarregaCatalogo and ICarrosServico8 do.
  return ids;
}

// Existentes alone decides between update and insert, with no query per row, so it must have been
// read from the same table. Tabela and the column names go into the statement as text and must be
// fixed names from the code. Colunas must not be empty, or the update would have nothing to set,
// and must not list ID, which is added here. Without Comando the readable text is not built, which
// spares work on each row.
void TICarrosMetodosClass::GravaCatalogo(const QString &Tabela, QSet<qint64> &Existentes, qint64 Id,
                                         const std::vector<std::pair<QString, QVariant>> &Colunas, QString *Comando) {
  // The statement runs with its values bound; the text kept for an error message has them written
  // in, so that the row it was writing can be told.
  const auto literal = [](const QVariant &v) {
    // Quotes inside a text are doubled, so that D'OR is written as 'D''OR'. Whatever is not a
    // QString is written as a whole number, which fits because the callers pass texts and qint64
    // values.
    return v.typeId() == QMetaType::QString
               ? QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'')
               : QString::number(v.toLongLong());
  };
  QString sql, texto;
  if (Existentes.contains(Id)) {
    QStringList atribuicoes, valores;
    for (const auto &[coluna, v] : Colunas) {
      // The marker carries the column's own name, and the binding further down finds it by that
      // name, so the order of the columns does not matter to the values.
      atribuicoes << coluna + QStringLiteral(" = :") + coluna;
      if (Comando) valores << coluna + QStringLiteral(" = ") + literal(v);
    }
    sql = QStringLiteral("update %1  set %2 where ID = :ID").arg(Tabela, atribuicoes.join(QStringLiteral(", ")));
    // The three texts go in by a single arg call. In chained calls a name from iCarros that holds
    // "%3" would be taken for a placeholder and filled with the id.
    if (Comando)
      texto = QStringLiteral("update %1  set %2 where ID = %3").arg(Tabela, valores.join(QStringLiteral(", ")),
                                                                   QString::number(Id));
  } else {
    // The three lists begin with the id and grow together, so position n is the same column in all
    // of them.
    QStringList nomes{QStringLiteral("ID")}, marcas{QStringLiteral(":ID")}, valores{QString::number(Id)};
    for (const auto &[coluna, v] : Colunas) {
      nomes << coluna;
      marcas << QLatin1Char(':') + coluna;
      if (Comando) valores << literal(v);
    }
    const QString colunas = nomes.join(QStringLiteral(", "));
    // For ICA_COR this gives "insert into ICA_COR (ID, NOME) values (:ID, :NOME)". No value is
    // part of the text, so all inserts of a pass with the same columns share it, and it can serve
    // as the key of comandosCatalogo_.
    sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(Tabela, colunas, marcas.join(QStringLiteral(", ")));
    if (Comando)
      texto = QStringLiteral("insert into %1 (%2) values (%3)").arg(Tabela, colunas, valores.join(QStringLiteral(", ")));
  }
  // Handed over before the statement is prepared or run, so that the caller already holds the
  // right text when either of them throws.
  if (Comando) *Comando = texto;
  // A full load writes tens of thousands of rows with two statements: prepared once per pass.
  std::unique_ptr<data::Statement> &st = comandosCatalogo_[sql];
  // Looking up a new text leaves an empty entry in the map. If the preparation throws, the entry
  // stays empty and the next row with that text tries again.
  if (!st) {
    if (!ds_->sdsExecutaDML.SQLConnection) throw runtime::Exception(QStringLiteral("Conexão não atribuída."));
    st = ds_->sdsExecutaDML.SQLConnection->Prepare(sql);
  }
  // In the insert this is the new row's key, in the update the one in the where clause. The
  // statement is reused, so all its parameters are set again for each row.
  st->SetParam(QStringLiteral("ID"), Id, data::FieldType::LargeInt);
  for (const auto &[coluna, v] : Colunas)
    st->SetParam(coluna, v, v.typeId() == QMetaType::QString ? data::FieldType::String : data::FieldType::LargeInt);
  // An exception here leaves before the id is noted, so Existentes never names a row that was not
  // written.
  st->Execute();
  // An id the answer lists a second time is now a row of the table: updated, not inserted again.
  Existentes.insert(Id);
}

// Unlike the other services here, it sends no CNPJ, so BuscaDadosRevenda is not called.
void TICarrosMetodosClass::ICarrosServico0(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                           const QString &pNovoEndereco) {
  Servico(QStringLiteral("Configura endereço do proxy"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    // Leaves the lambda, not the method: with iCarros not in use, nothing is sent and the call
    // ends quietly. The same test opens the other services of the catalogue.
    if (!UsaICarros()) return;
    TEnvioServico0Class req;
    req.NovoEndereco = pNovoEndereco;
    Troca(0, req);
    // The answer is parsed into a temporary and nothing is taken from it; its text stays in
    // sPvRetorno.
    TRetornoServico0Class().AssignFromJSON(sPvRetorno);
  });
}

// The result is the description in the answer's Status. It stays empty when iCarros is not in use
// or the answer has no Status, so an empty text does not tell these cases apart.
QString TICarrosMetodosClass::ICarrosServico1(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                              const QString &pPassword, const QString &pUsername,
                                              const QString &pPasswordF, const QString &pUsernameF) {
  QString resultado;
  Servico(QStringLiteral("Envia Credenciais"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaICarros()) return;
    TEnvioServico1Class req;
    req.Credenciais = std::make_unique<TCredenciaisClass>();
    req.Credenciais->CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    req.Credenciais->Password = pPassword;
    req.Credenciais->Username = pUsername;
    req.Credenciais->PasswordF = pPasswordF;
    req.Credenciais->UsernameF = pUsernameF;
    Troca(1, req);
    TRetornoServico1Class resp;
    resp.AssignFromJSON(sPvRetorno);
    if (resp.Status) resultado = resp.Status->Descricao;
  });
  return resultado;
}

// The common course of services 2 to 7: ask, parse, read the ids already stored, write. TEnvio and
// TRetorno are the service's message types, and Grava receives the parsed answer with the set of
// ids and makes the GravaCatalogo calls.
template <class TEnvio, class TRetorno, class TGrava>
void TICarrosMetodosClass::CarregaCatalogo(const QString &Titulo, int Servico, TSQLConnection &pSQLConnection,
                                           int pEmpresa, int pRevenda, const QString &pSegmento, const QString &Select,
                                           TGrava Grava) {
  // The this-> is needed: the parameter Servico, the service's number, hides the method of the
  // same name.
  this->Servico(Titulo, FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaICarros()) return;
    TEnvio req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    // Decided at compile time: a request type without a Segmento field compiles without this
    // assignment, and pSegmento is then ignored. That is why some callers pass an empty one.
    if constexpr (requires { req.Segmento; }) req.Segmento = pSegmento;
    Troca(Servico, req);
    TRetorno resp;
    resp.AssignFromJSON(sPvRetorno);
    // The exchange with iCarros is over and parsed before the transaction begins, so the database
    // is not held while waiting for the answer.
    data::InTransactionKeepingDone(pSQLConnection, [&] {
      // Must come before Grava: it fills the set and clears the prepared statements that
      // GravaCatalogo relies on.
      QSet<qint64> ids = IdsDoCatalogo(ds_->sdsAux1, Select);
      Grava(resp, ids);
      ds_->sdsAux1.Close();
    });
  });
}

void TICarrosMetodosClass::ICarrosServico2(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) {
  CarregaCatalogo<TEnvioServico2Class, TRetornoServico2Class>(
      QStringLiteral("Obtém Cores"), 2, pSQLConnection, pEmpresa, pRevenda, {},
      QStringLiteral("select ID, NOME from ICA_COR"), [&](const TRetornoServico2Class &resp, QSet<qint64> &ids) {
        // Empty elements of the list are skipped; the other loads do the same.
        for (const auto &e : resp.Cores)
          if (e) GravaCatalogo(QStringLiteral("ICA_COR"), ids, e->id, {{QStringLiteral("NOME"), e->nome}});
      });
}

void TICarrosMetodosClass::ICarrosServico3(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                           const QString &pSegmento) {
  CarregaCatalogo<TEnvioServico3Class, TRetornoServico3Class>(
      QStringLiteral("Obtém Acessórios"), 3, pSQLConnection, pEmpresa, pRevenda, pSegmento,
      QStringLiteral("select ID, NOME from ICA_ACESSORIO"),
      [&](const TRetornoServico3Class &resp, QSet<qint64> &ids) {
        // The table keeps DISPONIVEL_CATALOGO as the letter S or N, so the flag is turned into
        // text and bound as a string.
        for (const auto &e : resp.Acessorios)
          if (e)
            GravaCatalogo(QStringLiteral("ICA_ACESSORIO"), ids, e->id,
                          {{QStringLiteral("NOME"), e->nome},
                           {QStringLiteral("DISPONIVEL_CATALOGO"),
                            e->disponivelCatalogo ? QStringLiteral("S") : QStringLiteral("N")}});
      });
}

void TICarrosMetodosClass::ICarrosServico4(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) {
  CarregaCatalogo<TEnvioServico4Class, TRetornoServico4Class>(
      QStringLiteral("Obtém Combustíveis"), 4, pSQLConnection, pEmpresa, pRevenda, {},
      QStringLiteral("select ID, NOME from ICA_COMBUSTIVEL"),
      [&](const TRetornoServico4Class &resp, QSet<qint64> &ids) {
        for (const auto &e : resp.Combustiveis)
          if (e) GravaCatalogo(QStringLiteral("ICA_COMBUSTIVEL"), ids, e->id, {{QStringLiteral("NOME"), e->nome}});
      });
}

// The stored name is the brand's plus " - " and the segment, as in "JAC MOTORS - CARRO".
// ICarrosServico8 later depends on this ending, through SegmentoDaMarca, to know what to ask for.
void TICarrosMetodosClass::ICarrosServico5(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                           const QString &pSegmento) {
  CarregaCatalogo<TEnvioServico5Class, TRetornoServico5Class>(
      QStringLiteral("Obtém Marcas"), 5, pSQLConnection, pEmpresa, pRevenda, pSegmento,
      QStringLiteral("select ID, NOME from ICA_MARCA"),
      [&](const TRetornoServico5Class &resp, QSet<qint64> &ids) {
        for (const auto &e : resp.Marcas)
          if (e)
            GravaCatalogo(QStringLiteral("ICA_MARCA"), ids, e->id,
                          {{QStringLiteral("NOME"), e->nome + QStringLiteral(" - ") + pSegmento}});
      });
}

void TICarrosMetodosClass::ICarrosServico6(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                           const QString &pSegmento) {
  CarregaCatalogo<TEnvioServico6Class, TRetornoServico6Class>(
      QStringLiteral("Obtém Modelos"), 6, pSQLConnection, pEmpresa, pRevenda, pSegmento,
      QStringLiteral("select ID, NOME, ID_MARCA from ICA_MODELO"),
      [&](const TRetornoServico6Class &resp, QSet<qint64> &ids) {
        // The cast to qint64 makes marcaId a whole number for GravaCatalogo, which chooses the
        // parameter's type by the type of the value it holds.
        for (const auto &e : resp.Modelos)
          if (e)
            GravaCatalogo(QStringLiteral("ICA_MODELO"), ids, e->id,
                          {{QStringLiteral("NOME"), NomeModeloICarros(e->nome)},
                           {QStringLiteral("ID_MARCA"), qint64(e->marcaId)}});
      });
}

void TICarrosMetodosClass::ICarrosServico7(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) {
  CarregaCatalogo<TEnvioServico7Class, TRetornoServico7Class>(
      QStringLiteral("Obtém Transmissões (Câmbio)"), 7, pSQLConnection, pEmpresa, pRevenda, {},
      QStringLiteral("select ID, NOME from ICA_TRANSMISSAO"),
      [&](const TRetornoServico7Class &resp, QSet<qint64> &ids) {
        for (const auto &e : resp.Transmissoes)
          if (e) GravaCatalogo(QStringLiteral("ICA_TRANSMISSAO"), ids, e->id, {{QStringLiteral("NOME"), e->nome}});
      });
}

void TICarrosMetodosClass::ICarrosServico8(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) {
  // The error names the last statement built, so that a failure deep in a full load can be found.
  QString ultimoComando;
  // The try stands outside Servico, so the command is added to the message as it leaves Servico.
  try {
    Servico(QStringLiteral("Obtém Versões"), FormaErro::Padrao, [&] {
      SetaConexao(pSQLConnection, pEmpresa, pRevenda);
      if (!UsaICarros()) return;
      const QString cnpj = BuscaDadosRevenda(pEmpresa, pRevenda);
      // One transaction for the pass instead of one per row; what ran before a failure stays.
      data::InTransactionKeepingDone(pSQLConnection, [&] {
        // This dataset stays open on the current brand during the whole loop. The version ids are
        // therefore read through sdsAux2; using sdsAux1 for them would lose the place in the list
        // of brands.
        TSQLDataSet &marcas = ds_->sdsAux1;
        ultimoComando = QStringLiteral("select ID, NOME from ICA_MARCA");
        Abre(marcas, ultimoComando);
        if (marcas.Dados().IsEmpty())
          throw runtime::Exception(
              QStringLiteral("É necessário realizar primeiro a carga das Marcas do iCarros. Faça "
                             "isso no cadastro de Famílias."));
        TRetornoServico8Class resp;
        for (data::ClientDataSet &m = marcas.Dados(); !m.Eof(); m.Next()) {
          TEnvioServico8Class req;
          req.CNPJ = cnpj;
          req.Segmento = SegmentoDaMarca(m.FieldByName(QStringLiteral("NOME")).AsString());
          req.MarcaID = m.FieldByName(QStringLiteral("ID")).AsInteger();
          // Makes the exchange itself instead of calling Troca: the request is converted to
          // Windows-1252 for the library and the answer back from it. Both texts are still left in
          // sPvEnvio and sPvRetorno.
          sPvEnvio = req.AsJSON();
          QByteArray resposta;
          if (!Biblioteca().Versoes(resposta, encoding::ToWindows1252(sPvEnvio)))
            throw runtime::Exception(QStringLiteral("Falha ao buscar versões de veículos."));
          sPvRetorno = encoding::FromWindows1252(resposta);
          // The object is shared by all brands: emptied first, so that the versions of the brand
          // before are not written again.
          resp.Versoes.clear();
          resp.AssignFromJSON(sPvRetorno);
          // Read again for each brand, so it includes the versions written for the brands before.
          // It also clears the prepared statements, which GravaCatalogo then prepares anew for
          // this brand.
          QSet<qint64> ids =
              IdsDoCatalogo(ds_->sdsAux2, QStringLiteral("select ID, ID_MARCA, ID_MODELO, NOME,       "
                                                         "ANO_INICIAL, ANO_FINAL from ICA_VERSAO"));
          for (const auto &v : resp.Versoes)
            if (v)
              GravaCatalogo(QStringLiteral("ICA_VERSAO"), ids, v->Id,
                            {{QStringLiteral("NOME"), NomeVersaoICarros(v->Nome)},
                             {QStringLiteral("ID_MARCA"), qint64(v->MarcaId)},
                             {QStringLiteral("ID_MODELO"), qint64(v->ModeloId)},
                             {QStringLiteral("ANO_INICIAL"), qint64(v->AnoInicial)},
                             {QStringLiteral("ANO_FINAL"), qint64(v->AnoFinal)}},
                            &ultimoComando);
          ds_->sdsAux2.Close();
        }
        marcas.Close();
      });
    });
  } catch (const runtime::Exception &e) {
    // The text is not reset between brands: when the request for a brand fails, it still shows the
    // last version written for an earlier one, or the select of the brands if there was none.
    throw runtime::Exception(e.Message() + QStringLiteral(" - ") + ultimoComando);
  }
}

void TICarrosMetodosClass::ICarrosServico9(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) {
  Servico(QStringLiteral("Obtém Provedores de Publicidade"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaICarros()) return;
    TEnvioServico9Class req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    Troca(9, req);
    TRetornoServico9Class().AssignFromJSON(sPvRetorno);
  });
}

}  // namespace ICarros
