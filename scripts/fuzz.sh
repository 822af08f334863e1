#!/usr/bin/env bash
# libFuzzer targets of fuzz/, built with clang in their own build folder.
#   scripts/fuzz.sh ci                    every target: each seed once, then a few seconds of fuzzing
#   scripts/fuzz.sh run <name> [seconds]  one target for longer (default 600 s); new inputs are kept
#                                         in build-fuzz/corpus/<name>, crashes in build-fuzz/crashes/
# Environment: QELVADI_FUZZ_BUILD (default ./build-fuzz), QELVADI_FUZZ_CI_SECONDS (default 5).
# A target's fuzz/<name>.lsan, when present, holds LeakSanitizer suppressions for that target only.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QELVADI_FUZZ_BUILD:-$here/build-fuzz}
mode=${1:-ci}

export CCACHE_BASEDIR=$here
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_NOHASHDIR=1
# Without these ccache refuses every compile that uses the precompiled headers.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQELVADI_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target fuzz -j "$(nproc)"

targets=()
for src in "$here"/fuzz/*.cpp; do
  [ -e "$src" ] && targets+=("$(basename "$src" .cpp)")
done

# Leaks inside a library the target links (never in our own code) are named in fuzz/<name>.lsan.
lsan_env() {
  local supp="$here/fuzz/$1.lsan"
  if [ -f "$supp" ]; then
    echo "LSAN_OPTIONS=suppressions=$supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  else
    echo "LSAN_OPTIONS=${LSAN_OPTIONS:-}"
  fi
}

# Options every run shares: a hang is an input that takes over 10 s.
common_opts() {
  local name=$1
  local opts=(-timeout=10 -rss_limit_mb=4096 -print_final_stats=0)
  [ -f "$here/fuzz/$name.dict" ] && opts+=("-dict=$here/fuzz/$name.dict")
  echo "${opts[@]}"
}

case "$mode" in
  ci)
    secs=${QELVADI_FUZZ_CI_SECONDS:-5}
    for name in "${targets[@]}"; do
      exe="$build/fuzz/fuzz_$name"
      seeds="$here/fuzz/corpus/$name"
      echo "fuzz_$name: sementes e ${secs}s"
      if [ -d "$seeds" ] && [ -n "$(ls -A "$seeds")" ]; then
        env "$(lsan_env "$name")" "$exe" $(common_opts "$name") "$seeds"/* >/dev/null 2>"$build/fuzz_$name.log" ||
          { tail -50 "$build/fuzz_$name.log"; exit 1; }
      fi
      work=$(mktemp -d)
      dirs=("$work")
      [ -d "$seeds" ] && dirs+=("$seeds")
      env "$(lsan_env "$name")" "$exe" $(common_opts "$name") -max_total_time="$secs" -max_len=4096 -artifact_prefix="$build/" \
        "${dirs[@]}" >/dev/null 2>"$build/fuzz_$name.log" ||
        { rm -rf "$work"; tail -50 "$build/fuzz_$name.log"; exit 1; }
      rm -rf "$work"
    done
    ;;
  run)
    name=${2:?nome do alvo}
    secs=${3:-600}
    mkdir -p "$build/corpus/$name" "$build/crashes"
    exec env "$(lsan_env "$name")" "$build/fuzz/fuzz_$name" $(common_opts "$name") -max_total_time="$secs" -max_len=16384 \
      -artifact_prefix="$build/crashes/" "$build/corpus/$name" "$here/fuzz/corpus/$name"
    ;;
  *)
    echo "uso: $0 ci | run <alvo> [segundos]" >&2
    exit 2
    ;;
esac
