#pragma once
// The embedded database engine looks for ICU, the first time a connection needs its conversions,
// by bare file name over a fixed list of versions (libicuuc.so.4_0 ... up to the one installed):
// some 470 names the system's loader cannot find, and every failed search maps and unmaps the
// loader's cache and tries each library folder, while the engine's threads run on other cores
// (each unmapping stops them to flush their address caches). The program's own dlopen, which the
// engine calls, answers at once for an ICU name that cannot be found and hands every other call to
// the system's loader untouched, with its caller (app/processo/BuscaIcu.cpp).
//
// Linked into the executable that starts the engine (not into a library): a dlopen defined by the
// program is the one every library of the process calls. On x86-64, the machine this is built for;
// elsewhere the program defines no dlopen and the loader searches as it always did.

namespace BuscaIcu {

// The names this process answers itself so far (for the benchmarks and the tests).
long Recusados();

// Whether the program's dlopen answers for ICU names in this process: not when LD_LIBRARY_PATH is
// set, when the program has a search path of its own (RPATH/RUNPATH), or when the loader's cache
// cannot be read; then every name goes to the loader's own search.
bool Ativa();

}  // namespace BuscaIcu
