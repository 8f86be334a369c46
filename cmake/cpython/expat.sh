#!/usr/bin/env bash
# Puts the library sources of Debian's patched expat (LIB: its expat/lib/) in place of CPython's
# own copy (MODULES: Modules/expat/), keeping what CPython adds: its configuration header and the
# namespace header that renames every external symbol (PyExpat_...), so that libpython's expat
# cannot clash with another in the same process. Symbols the newer copy adds join that header.
# Debian builds its expat with XML_GE=1, which keeps the limits of its newer fixes (on the memory
# an entity's expansion may take) in the library; CPython's configuration header gains it too.
# Usage: expat.sh LIB MODULES
set -euo pipefail
lib=$1 modules=$2
for file in "$lib"/*.c "$lib"/*.h; do
  cp "$file" "$modules/"
done
# CPython's own line in expat_external.h, after the calling-convention block.
python3_include='#include "pyexpatns.h"'
grep -q "$python3_include" "$modules/expat_external.h" ||
  sed -i "0,/^#ifndef XMLCALL/s//$python3_include\n\n&/" "$modules/expat_external.h"
grep -q "$python3_include" "$modules/expat_external.h"
for symbol in $(grep -ohE '^XML_[A-Za-z]+\(' "$lib/expat.h" "$lib/xmlparse.c" | tr -d '(' | sort -u) \
              g_reparseDeferralEnabledDefault g_parseAttempts; do
  grep -qw "$symbol" "$modules/pyexpatns.h" ||
    sed -i "/^#endif.*PYEXPATNS_H/i #define $symbol PyExpat_$symbol" "$modules/pyexpatns.h"
done
grep -q '^#define XML_GE ' "$modules/expat_config.h" ||
  sed -i 's|^#endif /\* EXPAT_CONFIG_H \*/|#define XML_GE 1\n\n&|' "$modules/expat_config.h"
grep -q '^#define XML_GE 1$' "$modules/expat_config.h"
