#!/usr/bin/env bash
# Set-up, build and every test. Usage: scripts/test.sh [build-dir]
#
# A test that needs a published schema package (../shared/nfe-schemas, nfe200-schemas,
# cte-schemas) the checkout does not have beside it is skipped outside CI and fails under
# CI=true; the run ends by saying how many tests were skipped and why.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
# A full build takes about 10 GB beside the compiler's temporaries: say so before it starts, so a
# full disk is read here and not as a compiler's error halfway through.
livre_kb=$(df -Pk "$(dirname "$build")" 2>/dev/null | awk 'NR == 2 {print $4}' || true)
if [ -n "$livre_kb" ] && [ "$livre_kb" -lt $((12 * 1024 * 1024)) ]; then
  echo "Aviso: só $((livre_kb / 1024 / 1024)) GB livres no disco do build; a compilação completa usa cerca de 10 GB." >&2
fi
# The layering first: it takes a moment and names the offending include.
bash "$here/scripts/camadas.sh"
"$here/scripts/setup.sh" "$build"
cd "$build"
pulados_esquema="$build/pulados-esquemas.txt"
saida_ctest="$build/saida-ctest.txt"
rm -f "$pulados_esquema"
export QELVADI_REGISTRO_PULADOS="$pulados_esquema"

resumo_pulados() {
  local total
  total=$(grep -c '(Skipped)' "$saida_ctest" 2>/dev/null || true)
  [ "${total:-0}" -gt 0 ] || return 0
  echo
  echo "Testes pulados: $total"
  # One line per schema a test looked for: the tests counted once, the folders once each.
  local por_esquema=0
  if [ -s "$pulados_esquema" ]; then
    por_esquema=$(cut -d: -f1 "$pulados_esquema" | sort -u | wc -l)
    echo "  $por_esquema por falta de um pacote de esquemas (fora da CI; com CI=true falham):"
    sed -e 's/^[^:]*: //' -e 's/^Esquema "[^"]*" não encontrado: //' "$pulados_esquema" | sort -u | sed 's/^/    /'
  fi
  local outros=$((total - por_esquema))
  if [ "$outros" -gt 0 ]; then
    echo "  $outros por outro motivo, dito na saída de cada um:"
    grep '(Skipped)' "$saida_ctest" | sed 's/^ */    /' | head -n 20
  fi
}

rc=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600 2>&1 | tee "$saida_ctest" ||
  rc=${PIPESTATUS[0]}
if [ "$rc" != 0 ]; then
  resumo_pulados
  exit "$rc"
fi
# A few seconds of each fuzz target over its seeds (longer runs: scripts/fuzz.sh run <name>).
cd "$here"
bash scripts/fuzz.sh ci
resumo_pulados
