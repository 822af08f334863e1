#pragma once
// The customers of a month as they are typed, and every record that carries them out of the
// system built from them by the real modules: the data lake's customer and store records, the
// personal-data (LGPD) log of a handing to a bank, the SMS contact of a requisitioned part
// received, and the NF-e recipient (layout 4.00, written, checked against the schema and read
// back by the reader). Each field of each record must equal its source column after only the
// formatting the peer's layout names: digits kept, a document of zeros never sent for a customer
// who has one, the name as typed within the layout's length, a phone as area code and all its
// digits. The expected values are worked from the typed customers, not read from the database.

#include <cstdint>

#include "tests/simulacao/nucleo/SimulacaoMes.h"

namespace simulacao {

struct OpcoesClientes {
  int Dias = 3;
  int ClientesPorDia = 6;
};

Resultado SimulaClientes(std::uint64_t Semente, const OpcoesClientes &O = {});

}  // namespace simulacao
