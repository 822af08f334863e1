#!/usr/bin/env bash
# The layering of the tree: code includes only its own layer and the layers below it
#   platform -> common -> core -> components -> modules -> app;   fiscal/ and integrations/ sit
#   on common.
# tests/, bench/, tools/, fuzz/ and examples/ may include anything; nothing includes them.
# A module pair's declaration (.par) is its header: its includes are checked as the header's.
# Inside modules/, the subjects (modules/tax, modules/stock) stand on a floor below the pairs: they
# include no modules/general, modules/functions or modules/finance; and the general pair, the
# lowest pair, includes no modules/functions or modules/finance.
# Prints every include that breaks the order (file:line and the include) and fails if any does.
# Usage: scripts/camadas.sh
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(platform common core components modules app fiscal integrations)
dirs=()
for d in "${layers[@]}"; do [ -d "$d" ] && dirs+=("$d"); done
((${#dirs[@]})) || exit 0

grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.par' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][A-Za-z_]+/' "${dirs[@]}" |
  awk '
    BEGIN {
      rank["platform"] = 0; rank["common"] = 1; rank["core"] = 2
      rank["components"] = 3; rank["modules"] = 4; rank["app"] = 5
      # fiscal/ sits on common: it reaches common and platform, and only the layers above
      # common reach it.
      rank["fiscal"] = 1.5
      rank["integrations"] = 1.5
      test["tests"] = 1; test["bench"] = 1; test["tools"] = 1; test["fuzz"] = 1; test["examples"] = 1
      bad = 0
    }
    {
      # file:line:text (paths in this tree hold no colon)
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      target = text; sub(/^[^"<]*["<]/, "", target); sub(/[">].*$/, "", target)
      from = file; sub(/\/.*/, "", from)
      to = target; sub(/\/.*/, "", to)
      ok = 1
      if (to in test) ok = 0
      else if (to in rank && from != to) {
        if (from == "fiscal" || from == "integrations") ok = (to == "common" || to == "platform")
        else ok = rank[to] <= rank[from]
      }
      if (!ok) {
        if (!bad) print "Inclusão fora da ordem das camadas (" \
          "platform -> common -> core -> components -> modules -> app; fiscal e integrations sobre common):" > "/dev/stderr"
        printf "  %s:%s: %s inclui %s\n", file, line, from, target > "/dev/stderr"
        bad = 1
      }
      # The floor of modules/: modules/<subject>/... of the file and of the include.
      if (from == "modules" && to == "modules") {
        de = file; sub(/^modules\//, "", de); sub(/\/.*/, "", de)
        para = target; sub(/^modules\//, "", para); sub(/\/.*/, "", para)
        acima = para == "general" || para == "functions" || para == "finance"
        debaixo = de == "tax" || de == "stock"
        if ((debaixo && acima) || (de == "general" && (para == "functions" || para == "finance"))) {
          if (!piso) print "Inclusão fora do piso dos módulos (tax e stock não incluem general, functions nem " \
            "finance; general não inclui functions nem finance):" > "/dev/stderr"
          printf "  %s:%s: %s inclui %s\n", file, line, de, target > "/dev/stderr"
          piso = 1
        }
      }
    }
    END { exit bad || piso }
  '
