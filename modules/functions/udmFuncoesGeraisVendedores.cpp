// The origin of an issued invoice and the sellers credited with it (FAT_NOTAS_VENDEDOR: one
// normal seller "N", any others aggregated "A").

#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"

namespace {

using UConsultaValor::PrimeiroValor;
using UConsultaValor::TParam;

// The invoice condition on alias A (empty: no alias), its values bound.
struct TNota {
  // The six values that together identify an invoice. Condicao writes the test and Parametros
  // supplies its values, so a column added to one must be added to the other.
  int Empresa, Revenda;
  qint64 Numero;
  QString Serie, Transacao;
  int Contador;

  // The text begins and ends with a space, so callers can put it straight after "where" and
  // continue with "and ...". Condicao("NOTA") gives " NOTA.EMPRESA = :NE and NOTA.REVENDA = :NR
  // ...", and without an alias the columns stand bare.
  QString Condicao(const QString &A = {}) const {
    const QString p = A.isEmpty() ? QString() : A + u'.';
    return QStringLiteral(" %1EMPRESA = :NE and %1REVENDA = :NR and %1NUMERO_NOTA_FISCAL = :NN and "
                          "%1SERIE_NOTA_FISCAL = :NS and %1TIPO_TRANSACAO = :NT and %1CONTADOR = :NC ")
        .arg(p);
  }
  // The names NE, NR, NN, NS, NT and NC are taken by the invoice; further parameters of a
  // statement need other names, such as V, NV and TV below. The number is 64 bits wide, so its
  // field type is given explicitly.
  std::vector<TParam> Parametros() const {
    return {{"NE", Empresa},
            {"NR", Revenda},
            {"NN", QVariant(Numero), data::FieldType::LargeInt},
            {"NS", Serie},
            {"NT", Transacao},
            {"NC", Contador}};
  }
};

// First value of a statement over the invoice (plus further parameters).
QVariant Valor(TSQLDataSet &ds, const QString &Comando, const TNota &Nota, std::initializer_list<TParam> Outros = {}) {
  std::vector<TParam> p = Nota.Parametros();
  p.insert(p.end(), Outros.begin(), Outros.end());
  return PrimeiroValor(ds, Comando, p);
}

// Same parameter order as Valor, the invoice's first and then the others, but for statements that
// change rows and return no value.
void Executa(TSQLDataSet &ds, const QString &Comando, const TNota &Nota, std::initializer_list<TParam> Outros) {
  std::vector<TParam> p = Nota.Parametros();
  p.insert(p.end(), Outros.begin(), Outros.end());
  udmGeral::Executa(ds, Comando, p);
}

// The table name becomes part of the SQL text, since a name cannot be bound as a parameter.
// Callers must pass fixed names, as the ones here do.
bool TemLinhas(TSQLDataSet &ds, const QString &Tabela, const TNota &Nota) {
  return Valor(ds, QStringLiteral("select count(*) from ") + Tabela + QStringLiteral(" where") + Nota.Condicao(), Nota)
             .toInt() > 0;
}

}  // namespace

// Tries the origins in a fixed order and returns the first that fits: "A" for an invoice with a
// repurchased item, "L" for one with free-description lines, and otherwise what the contact's
// origin decides. An invoice that meets both of the first two is therefore "A".
QString TdmFuncoesGeraisServer::BuscaOrigem(int PEmpresa, int PRevenda, int PNumeroNota, int PContador,
                                            const QString &PSerieNota, const QString &PTipoTransacao) {
  const TNota nota{PEmpresa, PRevenda, PNumeroNota, PSerieNota, PTipoTransacao, PContador};
  TSQLDataSet &ds = sdsAuxiliar;

  const QStringList tabelas = TabelasRecompraOrigem(ContextoAplicacao().Marca());
  // value(0) gives an empty string for an empty list, so a brand without repurchase tables skips
  // the whole "A" test instead of failing on the index.
  QString recompra = tabelas.value(0);
  if (tabelas.size() > 1 &&
      !VerificaSeNotaCumpas(QString::number(PEmpresa), QString::number(PRevenda), QString::number(PNumeroNota)))
    recompra = tabelas[1];
  // Counts the invoice's items for which the chosen table has a row with the same invoice as its
  // outgoing one. Every table named by TabelasRecompraOrigem therefore needs the columns
  // NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA and CONTADOR_SAIDA.
  if (!recompra.isEmpty() &&
      Valor(ds,
            QStringLiteral("select count(*) from FAT_MOVIMENTO_ITEM NOTA where") + nota.Condicao(QStringLiteral("NOTA")) +
                QStringLiteral("and exists (select 1 from %1 R where R.EMPRESA = NOTA.EMPRESA and R.REVENDA = NOTA.REVENDA "
                               "and R.NUMERO_NOTA_SAIDA = NOTA.NUMERO_NOTA_FISCAL and R.SERIE_NOTA_SAIDA = "
                               "NOTA.SERIE_NOTA_FISCAL and R.TIPO_TRANSACAO_SAIDA = NOTA.TIPO_TRANSACAO and "
                               "R.CONTADOR_SAIDA = NOTA.CONTADOR)")
                    .arg(recompra),
            nota)
              .toInt() > 0)
    return QStringLiteral("A");

  if (TemLinhas(ds, QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE"), nota)) return QStringLiteral("L");

  // The join is an inner one: an invoice without a contact gives no row and so an invalid value,
  // which OrigemPeloContato turns into "P".
  const QVariant origem =
      Valor(ds,
            QStringLiteral("select CC.ORIGEM from FAT_MOVIMENTO_CAPA FMC join CAC_CONTATO CC on CC.EMPRESA = FMC.EMPRESA "
                           "and CC.REVENDA = FMC.REVENDA and CC.CONTATO = FMC.CONTATO where") +
                nota.Condicao(QStringLiteral("FMC")),
            nota);
  // The row test is passed as a function, so OrigemPeloContato queries only the tables its branch
  // needs and the rule itself stays free of database access.
  return OrigemPeloContato(origem, [&](const QString &Tabela) { return TemLinhas(ds, Tabela, nota); });
}

QString TdmFuncoesGeraisServer::OrigemPeloContato(const QVariant &pOrigem,
                                                  const std::function<bool(const QString &)> &pTemLinhas) {
  // No contact row at all. A row with a null origin takes another path, through an empty string,
  // and ends at the same "P".
  if (!pOrigem.isValid()) return QStringLiteral("P");
  const QString o = pOrigem.toString();
  // "E" is refined by what the invoice contains, items before vehicles: with both it gives "P",
  // with vehicles alone "V", and with neither it stays "E".
  if (o == u"E") {
    if (pTemLinhas(QStringLiteral("FAT_MOVIMENTO_ITEM"))) return QStringLiteral("P");
    if (pTemLinhas(QStringLiteral("FAT_MOVIMENTO_VEICULO"))) return QStringLiteral("V");
    return QStringLiteral("E");
  }
  // Only the exact value "O" is checked for services, giving "S" when there are some. A longer
  // value starting with O, P or V is returned whole by the next test, without a query.
  if (o == u"O") return pTemLinhas(QStringLiteral("FAT_MOVIMENTO_SERVICO")) ? QStringLiteral("S") : o;
  // An empty origin has no first letter: it counts as any other value.
  if (!o.isEmpty() && (o[0] == u'O' || o[0] == u'P' || o[0] == u'V')) return o;
  return QStringLiteral("P");
}

// The order within a list matters: BuscaOrigem uses the first table unless there is a second one
// and VerificaSeNotaCumpas denies the invoice.
QStringList TdmFuncoesGeraisServer::TabelasRecompraOrigem(const QString &pMarca) {
  if (pMarca == u"CUMI") return {QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS"), QStringLiteral("CUM_PARTNET")};
  if (pMarca == u"MBB") return {QStringLiteral("MBB_RECOMPRA")};
  if (pMarca == u"GM") return {QStringLiteral("GMC_RECOMPRA")};
  return {};
}

bool TdmFuncoesGeraisServer::ExisteVendedorTipo(int Empresa, int Revenda, double NotaFiscal, const QString &Serie,
                                                const QString &TipoTransacao, int Contador,
                                                const QString &TipoVendedor, int Vendedor) {
  // The kind is compared in upper case, so "a" and "n" work as well. A row with a null kind counts
  // as normal, but an empty TipoVendedor matches neither kind and gives false.
  const QString tipo = TipoVendedor.toUpper();
  QString comando = QStringLiteral(" select count(EMPRESA) CONTA    from FAT_NOTAS_VENDEDOR     where ");
  // The number arrives as a double and is rounded to the nearest integer, because a cast would cut
  // 1233.9999 down to 1233.
  const TNota nota{Empresa, Revenda, std::llround(NotaFiscal), Serie, TipoTransacao, Contador};
  comando += nota.Condicao();
  if (tipo == u"A")
    comando += QStringLiteral("    and TIPO_VENDEDOR      = 'A'");
  else if (tipo == u"N")
    comando += QStringLiteral("    and ((TIPO_VENDEDOR    = 'N') or          (TIPO_VENDEDOR is NULL)) ");
  else
    return false;  // no other kind of seller exists
  // -1 stands for any seller: the question is then whether the invoice has a seller of this kind
  // at all.
  if (Vendedor != -1) {
    comando += QStringLiteral("   AND VENDEDOR = :V");
    return Valor(sdsAux, comando, nota, {{"V", Vendedor}}).toInt() != 0;
  }
  return Valor(sdsAux, comando, nota).toInt() != 0;
}

// Inserts, exchanges or deletes one seller of an invoice. True means a statement was run; false
// covers refusals, requests with nothing to change, unknown operations and exceptions alike. Only
// the refusals that have an error text also report through the callback.
bool TdmFuncoesGeraisServer::ManutencaoVendedorNota(const QString &TipoOperacao, int Empresa, int Revenda,
                                                    double NotaFiscal, const QString &Serie,
                                                    const QString &TipoTransacao, int Contador, int Vendedor,
                                                    const QString &TipoVendedor, TDBXCallback *cbPfMensagem,
                                                    int NovoVendedor) {
  static const QString k2353 =
      QStringLiteral("[Erro 2353] O vendedor selecionado já está associado a esta nota fiscal.");
  try {
    const TNota nota{Empresa, Revenda, std::llround(NotaFiscal), Serie, TipoTransacao, Contador};
    auto existe = [&](const char *tipo, int vendedor) {
      return ExisteVendedorTipo(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador,
                                QString::fromLatin1(tipo), vendedor);
    };
    // These answers are read before any change and describe the invoice as it was. Code placed
    // after a statement must ask again, as the end of the deletion does.
    const bool normal = existe("N", -1), agregado = existe("A", -1);
    // Both kinds are asked because a seller may be on the invoice under either one.
    const bool vendedorNaNota = existe("A", Vendedor) || existe("N", Vendedor);
    // With NovoVendedor at -1 this asks for any seller and is true for each invoice that has one,
    // so the update must test for -1 before it looks at this value.
    const bool novoNaNota = existe("A", NovoVendedor) || existe("N", NovoVendedor);
    QString tipo = TipoVendedor.toUpper();
    if (tipo.isEmpty()) tipo = QStringLiteral("N");
    const QString operacao = TipoOperacao.toUpper();

    if (operacao == u"INSERT") {
      if (vendedorNaNota) {
        UEnviaCallback::Erro(cbPfMensagem, k2353);
        return false;
      }
      // The kind is derived and the one passed in is not used: the first seller becomes "N", and
      // once a normal one exists the next becomes "A". Sellers 10 and then 20 on an empty invoice
      // are stored as N and A.
      Executa(sdsAux,
              QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                             "TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) values (:NE, :NR, :NN, :NS, :NT, :NC, "
                             ":V, :TV)"),
              nota, {{"V", Vendedor}, {"TV", normal ? QStringLiteral("A") : QStringLiteral("N")}});
      return true;
    }
    if (operacao == u"UPDATE") {
      // A seller who is not on the invoice has no row to take the new one: nothing changes, as
      // without a new seller.
      if (NovoVendedor == -1 || !vendedorNaNota) return false;
      // Also stops an exchange of a seller for himself, since he is already on the invoice.
      if (novoNaNota) {
        UEnviaCallback::Erro(cbPfMensagem, k2353);
        return false;
      }
      // Only the seller's number changes. The row keeps its kind, so whoever replaces the normal
      // seller becomes the normal one.
      Executa(sdsAux,
              QStringLiteral("update FAT_NOTAS_VENDEDOR set VENDEDOR = :NV where") + nota.Condicao() +
                  QStringLiteral("and VENDEDOR = :V"),
              nota, {{"NV", NovoVendedor}, {"V", Vendedor}});
      return true;
    }
    if (operacao == u"DELETE") {
      // A seller who is not on the invoice under the kind asked has no row to delete: nothing
      // changes, and no deletion is reported, as an update of such a seller reports none.
      if (tipo == u"A" && agregado) {
        if (!existe("A", Vendedor)) return false;
        // The kind is part of the condition, so a normal row of the same seller would stay.
        Executa(sdsAux,
                QStringLiteral("delete from FAT_NOTAS_VENDEDOR where") + nota.Condicao() +
                    QStringLiteral("and VENDEDOR = :V and TIPO_VENDEDOR = 'A'"),
                nota, {{"V", Vendedor}});
        return true;
      }
      // The normal seller must go last, so that no aggregated ones are left without him. The
      // answer is the same whether or not the seller asked for is on the invoice.
      if (tipo == u"N" && agregado) {
        UEnviaCallback::Erro(cbPfMensagem,
                 QStringLiteral("[Erro 2354] O vendedor normal não pode ser excluído se existirem vendedores agregados"));
        return false;
      }
      // Without any aggregated seller there is no such row to delete either: the normal seller
      // asked for as an aggregated one stays.
      if (tipo == u"A" || !vendedorNaNota) return false;
      Executa(sdsAux, QStringLiteral("delete from FAT_NOTAS_VENDEDOR where") + nota.Condicao() + QStringLiteral("and VENDEDOR = :V"),
              nota, {{"V", Vendedor}});
      // Asked again because the flags above predate the deletion. The text goes out through the
      // error channel but is only a notice: the row is gone and the result is still true.
      if (!existe("N", -1) && !existe("A", -1))
        UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("[Erro 2355] Observe que a nota fiscal não possui mais nenhum vendedor. \n"
                                              "Notas fiscais sem vendedor podem afetar a emissão de vários relatórios!"));
      return true;
    }
    return false;
  } catch (const std::exception &) {
    // A failed statement is reported as false, with no message and no exception for the caller.
    return false;
  }
}

// Passes the question to the server module. The invoice number widens from int to double there,
// which is exact for each int.
bool TdmFuncoesGerais::ExisteVendedorTipo(int Empresa, int Revenda, int NotaFiscal, const QString &Serie,
                                          const QString &TipoTransacao, int Contador, const QString &TipoVendedor,
                                          int Vendedor) {
  return Servidor().ExisteVendedorTipo(Empresa, Revenda, NotaFiscal, Serie, TipoTransacao, Contador, TipoVendedor,
                                       Vendedor);
}

