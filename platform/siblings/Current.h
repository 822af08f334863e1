#pragma once
// What the sibling-library stand-ins share: the process's current implementation of one library
// interface (created as Default on first use) and the version text of the built-in ones.

#include <QString>
#include <memory>

namespace siblings {

template <class Interface, class Default>
std::unique_ptr<Interface> &CurrentLibrary() {
  static std::unique_ptr<Interface> library = std::make_unique<Default>();
  return library;
}

template <class Interface, class Default>
void InstallLibrary(std::unique_ptr<Interface> library) {
  CurrentLibrary<Interface, Default>() = library ? std::move(library) : std::make_unique<Default>();
}

// The built-in libraries go with the program: their version is the program's.
QString BuiltInLibraryVersion();

// The server session bound to the calling thread, 0 when it has none (the desktop tool binds
// none); the sibling calls are handed it, fetched afresh for each call. 0 unbinds.
int ThreadSession();
void BindThreadSession(int session);

}  // namespace siblings
