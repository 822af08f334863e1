#!/usr/bin/env bash
# Installs what the build and the tests need (only what is missing, quietly when all is there),
# then configures and builds. Usage: scripts/setup.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

packages=(
  g++ cmake ninja-build ccache pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n libqt6sql6-ibase libqt6sql6-odbc tdsodbc unixodbc-dev
  firebird3.0-server firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  nlohmann-json3-dev libxml2-dev libxml2-utils libxmlsec1-dev libxmlsec1-openssl xmlsec1 openssl libssl-dev libcurl4-openssl-dev
  zlib1g-dev libpcre2-dev libjpeg-dev libxlsxwriter-dev python3 python3-openpyxl poppler-utils
  xvfb xauth python3-aiosmtpd python3-spyne
  # The faces of a common desktop: the grid's column sizing is checked against each.
  fonts-dejavu-core fonts-liberation fonts-urw-base35
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Instalando pacotes: ${missing[*]}"
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || echo "Aviso: apt-get update falhou; tentando com as listas atuais." >&2
  # The server tests run the Firebird server as their own child process; the package's service
  # is never started (a machine without systemd could not run it anyway).
  guard=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
    $sudo chmod 755 /usr/sbin/policy-rc.d
    guard=/usr/sbin/policy-rc.d
  fi
  installed=0
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null && installed=1
  [ -z "$guard" ] || $sudo rm -f "$guard"
  if ((!installed)); then
    # Name what is still missing, so the failure is read here and not later at configure.
    still=()
    for p in "${missing[@]}"; do
      dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || still+=("$p")
    done
    echo "Erro: não foi possível instalar os pacotes: ${still[*]:-${missing[*]}}" >&2
    exit 1
  fi
fi

# The other ccache settings are the build's own (CMakeLists.txt), for builds started by hand too.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QELVADI_CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
