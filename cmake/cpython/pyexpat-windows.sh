#!/usr/bin/env bash
# Builds the Windows runtime's pyexpat.pyd, in place of the distribution's: pyexpat.c from the
# source of Debian's python3.N package with Debian's patches (among them the guard against deep
# content models), expat from Debian's patched source (expat.sh, XML_GE=1), compiled by zig for
# 64-bit Windows against the Universal CRT, the CRT the runtime itself uses, and linked to the
# runtime's DLL through its import library. The module uses CPython's public API only: Debian's
# pyexpat.c guards the depth with the internal inline form of the recursion check, which reads
# the interpreter's internal structures as the headers' release lays them out; the public
# functions do the same check inside the DLL, whatever its release. The hashes of the sources
# were checked by the caller (cmake/windows.cmake), which keeps the result in the lasting cache.
#
# Usage: PDF_DOCINFO_PYTHON=python3.N pyexpat-windows.sh ZIG SOURCES HEADERS IMPORT_LIBRARY WORK OUT
#   PDF_DOCINFO_PYTHON  Debian's source package of CPython
#   ZIG             zig's compiler
#   SOURCES         the folder holding the Debian source files requirements/windows.txt pins
#   HEADERS         the runtime's headers (CPython's Include/ and the Windows pyconfig.h)
#   IMPORT_LIBRARY  the runtime DLL's import library
#   WORK            a scratch folder, made afresh
#   OUT             the module to write
set -euo pipefail
zig=$1 sources=$(realpath "$2") headers=$(realpath "$3") import_library=$(realpath "$4")
work=$(realpath -m "$5") out=$(realpath -m "$6")
here=$(cd "$(dirname "$0")" && pwd)
python_package=${PDF_DOCINFO_PYTHON:?Debian\'s source package of CPython}
export ZIG_LOCAL_CACHE_DIR=$work/zig-cache ZIG_GLOBAL_CACHE_DIR=$work/zig-global-cache
rm -rf "$work"
mkdir -p "$work"
. "$here/unpack.sh"

python=$(unpack "$python_package")
expat=$(unpack expat)
"$here/expat.sh" "$expat/expat/lib" "$python/Modules/expat"
module=$python/Modules/pyexpat.c
sed -i -e '/#include "pycore_ceval.h"/d' \
       -e 's/\b_Py_EnterRecursiveCall(/Py_EnterRecursiveCall(/; s/\b_Py_LeaveRecursiveCall(/Py_LeaveRecursiveCall(/' "$module"
if grep -nE 'pycore_|_Py_(Enter|Leave)RecursiveCall' "$module"; then
  echo "pyexpat.c still uses CPython's internals" >&2
  exit 1
fi
grep -q 'Py_EnterRecursiveCall(" in conv_content_model")' "$module" ||
  { echo "pyexpat.c no longer guards the depth of content models" >&2; exit 1; }

# As CPython's own Windows project builds the module (PCbuild/pyexpat.vcxproj); the scratch
# folder, the headers' folder and the compiler's own files named /build, /include and /zig in
# __FILE__, wherever the cache is.
modules=$python/Modules
"$zig" cc -target x86_64-windows-gnu -shared -O2 -g0 -s -DNDEBUG -DMS_WIN64 \
  -ffile-prefix-map="$work"=/build -ffile-prefix-map="$headers"=/include -ffile-prefix-map="$(dirname "$zig")"=/zig \
  -D_CRT_SECURE_NO_WARNINGS -DPYEXPAT_EXPORTS -DXML_STATIC \
  -I"$headers" -I"$modules/expat" \
  "$module" "$modules/expat/xmlparse.c" "$modules/expat/xmlrole.c" "$modules/expat/xmltok.c" \
  "$import_library" -o "$work/pyexpat.pyd"
if grep -q -e "$work" -e "$headers" -e "$(dirname "$zig")" "$work/pyexpat.pyd"; then
  echo "pyexpat.pyd names the build's paths" >&2
  exit 1
fi
mv "$work/pyexpat.pyd" "$out"
