#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo installation (embedded database with demo data,
# veltra.ini, conexao.dat) in build/demo and opens the tool on it. Needs a display; without one it
# runs under xvfb-run (the window is then invisible: use it to check that the tool starts).
# --servidor HOST/PORTA:CAMINHO puts the demo database on that Firebird server instead (made there
# when missing, as SYSDBA with SENHA_FIREBIRD_PADRAO); later runs keep the server that
# build/demo/conexao.dat names.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QELVADI_BUILD:-$here/build}
demo=()
case "${1:-}" in
  "") ;;
  --servidor)
    [ $# -eq 2 ] || { echo "uso: $0 [--servidor HOST/PORTA:CAMINHO]" >&2; exit 2; }
    demo=(--servidor "$2") ;;
  *) echo "uso: $0 [--servidor HOST/PORTA:CAMINHO]" >&2; exit 2 ;;
esac
bash "$here/scripts/setup.sh" "$build"
"$build/tools/demo-db" "$build/demo" "${demo[@]}"
echo "Consultas de exemplo: $here/examples"
cmd=("$build/app/qelvadi" --dir-executavel "$build/demo")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "Sem display: abrindo sob xvfb-run."
  exec xvfb-run -a "${cmd[@]}"
fi
exec "${cmd[@]}"
