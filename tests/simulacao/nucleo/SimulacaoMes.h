#pragma once
// A dealership's month run through the real modules on data drawn from one seed: the generator
// writes companies, dealerships, parts, customers and suppliers of every shape real data has into a
// fresh embedded database, and the month runs purchases, sales, workshop invoices of services,
// returns and cancellations through the same calls the screens make (half the purchases read from
// their supplier's NF-e; each dealership's sales written in the NF-e layout its state's web
// services speak; instalments collected by bank slip), checking the books to the cent after
// every step. The same seed
// always gives the same month; every failure names the seed, the step and the rows.

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <map>

namespace simulacao {

struct Opcoes {
  int Dias = 8;             // business days of the month that are run
  int OperacoesPorDia = 5;  // operations drawn per day, over every dealership
  // Price groups that price from the unit cost ('C') or the acquisition value ('U') beside those
  // that price from the net unit price; off, every group prices from the net unit price.
  bool PrecoDoCusto = true;
};

struct Falha {
  QString Passo;    // "dia 3 passo 12 venda 1/2 nota 20017"
  QString Detalhe;  // what did not hold, with the rows involved
};

struct Resultado {
  std::uint64_t Semente = 0;
  QVector<Falha> Falhas;
  std::map<QString, int> Operacoes;  // operation kind -> how many ran (refusals counted apart)
  int Passos = 0;
  // One line per failure, each carrying the seed, so that a run can be repeated from the log.
  QString Relatorio() const;
};

// Runs the month of Semente on a fresh database. Needs a QApplication (the modules' dialogs) and
// QELVADI_SOURCE_DIR (the schema); leaves no global state behind.
Resultado SimulaMes(std::uint64_t Semente, const Opcoes &O = {});

}  // namespace simulacao
