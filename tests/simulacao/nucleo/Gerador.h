#pragma once
// The data of a simulated month, drawn from one seed: companies and dealerships with their own
// settings, customers and suppliers with valid CPF/CNPJ, parts with their tax codes and units,
// payment conditions and banks. Write puts the reference rows into a fresh database through its
// own connection (values bound, so accents and apostrophes go in as they stand).

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <random>

namespace data {
class Connection;
}

namespace simulacao {

// The one source of chance of a month: everything drawn goes through it, in a fixed order.
class Sorte {
 public:
  explicit Sorte(std::uint64_t Semente) : g_(Semente) {}
  int Entre(int De, int Ate) { return std::uniform_int_distribution<int>(De, Ate)(g_); }
  bool Chance(int Porcento) { return Entre(1, 100) <= Porcento; }
  template <class T>
  const T &Um(const QVector<T> &v) {
    return v[Entre(0, int(v.size()) - 1)];
  }

 private:
  std::mt19937_64 g_;
};

struct Revenda {
  int Empresa = 0, Codigo = 0;
  QString UF;
  bool SimplesNacional = false;  // regime code 1 against 3 (normal)
  QString TipoPreco;             // pricing kind 'C' or 'U'
  QString DataInventario;        // inventory-date choice 'E' or 'N'
  QString DiferencaInformada;    // 'I' informed kept, 'C' computed kept
  int ClienteRevenda = 0;        // the customer code that stands for this dealership
  int BancoCartao = 0;           // its card bank (one of each rounding mode over the month)
  double TaxaCartao = 0;         // the card administrator's fee, percent
  bool ValorUltimaAquisicao = false;  // pricing kind 'U' prices from the last acquisition value
  bool DescontaTaxa = false;     // the fee is taken at payment, not off the titles
  QString LeiauteNFe;            // its NF-e layout, the version of its state's web services
};

struct Pessoa {
  int Codigo = 0;
  QString Nome, Documento;  // CPF (11 digits) or CNPJ (14), leading zeros kept
  bool Juridica = false;
};

struct Peca {
  int Empresa = 0, Item = 0;
  QString Publico;          // the public code, leading zeros kept
  QString NCM;              // some start with 0
  QString Descricao;        // accents, apostrophes, an ampersand
  int CodigoTributacao = 0; // 10 taxed at 18 %, 30 exempt
  bool Fracionada = false;  // sold by the litre or metre: quantities with decimals
  std::int64_t CustoBase = 0;  // list cost in cents, drawn to divide unevenly
  int Grupo = 0;               // its price group (of its company's brand, numbered as the company)
  double PctLucroItem = 0;     // its own margin; 0 takes the group's
};

// A price group of a company's brand (the brand has the company's number): automatic prices from the average cost ('C'), the last acquisition
// ('U') or the net invoice value (any other), with its margin, per dealership or not.
struct Grupo {
  int Empresa = 0, Codigo = 0;
  QString Calculo;
  double PctLucro = 0;
  bool PrecoRevenda = false;
};

struct Condicao {
  int Codigo = 0;
  QString TipoPagto;
  QVector<std::pair<int, double>> Parcelas;  // days, percentage
};

// An entry of the month before that formed a part's opening stock: its quantity, cost and the
// totals of own ICMS, ICMS-ST, its base and FCP it carried (cents), drawn to divide unevenly.
struct EntradaAnterior {
  int Dia = 0;  // of February
  double Quantidade = 0;
  std::int64_t Custo = 0, ICMS = 0, ST = 0, BaseST = 0, FCP = 0;
};

// A part's stock at a dealership as the month opens, and the entries of February that formed it.
struct Abertura {
  int Empresa = 0, Revenda = 0, Item = 0;
  QVector<EntradaAnterior> Entradas;
  double Quantidade() const;
  std::int64_t Valor() const;
};

struct Cenario {
  QVector<Revenda> Revendas;
  QVector<Pessoa> Clientes, Fornecedores;
  QVector<Peca> Pecas;
  QVector<Condicao> Condicoes;
  QVector<Grupo> Grupos;
  QVector<Abertura> Aberturas;
  QStringList EstadosComMedia;  // states that keep the moving average of ICMS per part and day
  const Peca *PecaDe(int Empresa, int Item) const;
  const Grupo *GrupoDe(int Empresa, int Codigo) const;
  const Abertura *AberturaDe(int Empresa, int Revenda, int Item) const;
};

// Draws the scenario of a month. Without PrecoDoCusto every price group prices from the net unit
// price (kinds 'C' and 'U' left out).
Cenario Gera(Sorte &S, bool PrecoDoCusto = true);
// Draws which states keep the moving average of ICMS, and the opening stock of a third of each
// dealership's parts with the entries of February that formed it (after Gera, same Sorte).
void GeraAbertura(Sorte &S, Cenario &C);
// The NF-e layout the web services of a state speak in this month ("4.00", "3.10" or "2.00").
QString LeiauteDoEstado(const QString &UF);
// Writes its reference rows (committed) through Conexao.
void Escreve(const Cenario &C, data::Connection &Conexao);

// Check digits of CPF (9 digits in) and CNPJ (12 digits in): the full document number.
QString ComDigitosCPF(const QString &Nove);
QString ComDigitosCNPJ(const QString &Doze);

}  // namespace simulacao
