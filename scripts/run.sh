#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo installation (embedded database with demo data,
# veltra.ini, conexao.dat) in build/demo and opens the tool on it. Needs a display; without one it
# runs under xvfb-run (the window is then invisible: use it to check that the tool starts).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QELVADI_BUILD:-$here/build}
bash "$here/scripts/setup.sh" "$build"
"$build/tools/demo-db" "$build/demo"
echo "Consultas de exemplo: $here/examples"
cmd=("$build/app/qelvadi" --dir-executavel "$build/demo")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "Sem display: abrindo sob xvfb-run."
  exec xvfb-run -a "${cmd[@]}"
fi
exec "${cmd[@]}"
