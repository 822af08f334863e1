/*
 * Writes rows straight into the title tables through SQL text and remembers each title's client
 * and type in titulos_. Insere hands out the numbers and fills that map; Filho reads it back,
 * because payment and return rows repeat those fields. A title must therefore be created by the
 * same builder before anything is attached to it.
 */
#include "tests/support/SementeTitulos.h"

#include <QDate>
#include <stdexcept>

namespace testsupport {

namespace {

// The quotes are part of the result, so the statement's placeholder for the date has none.
QString Data(TDateTime d) {
  return QStringLiteral("'") + runtime::ToQDate(d).toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
}
// QString::number ignores the locale, so SQL gets a decimal point: 1234.5 becomes 1234.50.
QString Valor(double v) { return QString::number(v, 'f', 2); }

}  // namespace

SementeTitulos::SementeTitulos(data::Connection &Conexao, int Empresa, int Revenda)
    : conexao_(Conexao), empresa_(Empresa), revenda_(Revenda) {}

int SementeTitulos::Insere(int Cliente, const QString &Tipo, const QString &Status, TDateTime Vencimento,
                           double Valor_, int Operacao) {
  const int titulo = proximo_++;
  // The four strings go in with one arg call, which replaces them in a single pass, so a percent
  // sign inside one is not taken for a placeholder.
  conexao_.ExecuteDirect(
      QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, PAGAR_RECEBER, "
                     "STATUS, DTA_VENCIMENTO, VAL_TITULO, OPERACAO) values (%1, %2, %3, 1, %4, '%5', 'R', '%6', %7, "
                     "%8, %9)")
          .arg(empresa_)
          .arg(revenda_)
          .arg(titulo)
          .arg(Cliente)
          .arg(Tipo, Status, Data(Vencimento), Valor(Valor_))
          .arg(Operacao));
  titulos_[titulo] = {Cliente, Tipo};
  return titulo;
}

int SementeTitulos::Titulo(int Cliente, const QString &Tipo, const QString &Status, TDateTime Vencimento,
                           double Valor_) {
  return Insere(Cliente, Tipo, Status, Vencimento, Valor_, 0);
}

int SementeTitulos::TituloVendaVeiculo(int Cliente, const QString &Tipo, const QString &Status,
                                       TDateTime Vencimento, double Valor_) {
  // Contact, invoice and operation all take the title's number plus 900000, clear of the
  // numbers tests give their own contacts.
  const int numero = 900000 + proximo_;
  conexao_.ExecuteDirect(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM) "
                                        "values (%1, %2, %3, %4, 'V')")
                             .arg(empresa_)
                             .arg(revenda_)
                             .arg(numero)
                             .arg(Cliente));
  conexao_.ExecuteDirect(
      QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                     "TIPO_TRANSACAO, CONTADOR, CLIENTE, CONTATO, OPERACAO) values (%1, %2, %3, '1', 'V21', 1, %4, %3, "
                     "%3)")
          .arg(empresa_)
          .arg(revenda_)
          .arg(numero)
          .arg(Cliente));
  // The title's OPERACAO equals the invoice's, and the invoice's CONTATO leads to the contact of
  // origin V; this shared number is the whole link.
  return Insere(Cliente, Tipo, Status, Vencimento, Valor_, numero);
}

void SementeTitulos::Filho(const char *Tabela, const char *Coluna, const char *ColunaValor, int Titulo,
                           double Quanto) {
  const auto it = titulos_.find(Titulo);
  if (it == titulos_.end()) throw std::logic_error("título desconhecido");
  // A reference, so that the increment of filhos below stays in the map. The three child tables
  // share this counter: a payment followed by a return gets 1 and then 2.
  Chave &c = it->second;
  conexao_.ExecuteDirect(QStringLiteral("insert into %1 (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, %2, %3) "
                                        "values (%4, %5, %6, 1, %7, '%8', %9, %10)")
                             .arg(QLatin1String(Tabela), QLatin1String(Coluna), QLatin1String(ColunaValor))
                             .arg(empresa_)
                             .arg(revenda_)
                             .arg(Titulo)
                             .arg(c.cliente)
                             .arg(c.tipo)
                             .arg(++c.filhos)
                             .arg(Valor(Quanto)));
}

void SementeTitulos::Pagamento(int Titulo, double Quanto) {
  Filho("FIN_TITULO_PAGAMENTO", "NRO_PAGAMENTO", "VAL_PAGAMENTO", Titulo, Quanto);
}
void SementeTitulos::Devolucao(int Titulo, double Quanto) {
  Filho("FIN_DEVOLUCAO", "NRO_DEVOLUCAO", "VAL_DEVOLUCAO", Titulo, Quanto);
}
void SementeTitulos::DevolucaoCheque(int Titulo, double Quanto) {
  Filho("FIN_DEVOLUCAO_CHEQUE", "DEVOLUCAO", "VAL_DEVOLUCAO", Titulo, Quanto);
}

}  // namespace testsupport
