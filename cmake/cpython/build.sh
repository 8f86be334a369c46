#!/usr/bin/env bash
# Builds the portable Linux tool's runtime: CPython from the source of Debian's python3.N package
# with Debian's patches, compiled by zig for the architecture's glibc floor, its libraries from
# Debian's patched sources (expat in place of CPython's own copy; zlib and libffi as static
# libraries), with the extension modules the tool imports built into libpython and no others,
# -O3 with link-time optimisation and, where the build machine runs the result, profile-guided
# optimisation trained on the tool's own work (cmake/cpython/train.py). The hashes of the sources
# were checked by the caller (cmake/cpython.cmake), which keeps the result in the lasting cache.
#
# Usage: build.sh ARCH GLIBC ZIG SOURCES WORK OUT [TRAINING]
#   ARCH      x86_64 or aarch64
#   GLIBC     the oldest glibc the runtime runs on (2.17)
#   ZIG       zig's compiler
#   SOURCES   the folder holding the Debian source files requirements/portable.txt pins
#   WORK      a scratch folder, made afresh
#   OUT       the zip to write: libpython3.N.so.1.0, include/python3.N/, lib/python3.N/ (sources)
#   TRAINING  the training's inputs (PGO); absent: link-time optimisation alone
#             "PYPDF_WHEELS_DIR:DOCUMENTS_DIR:PROFDATA_TOOL:PROFILE_RUNTIME"
# The build machine's Python of the same minor version is the build Python when cross-compiling
# (PDF_DOCINFO_BUILD_PYTHON); PDF_DOCINFO_PYTHON names Debian's source package (python3.N).
set -euo pipefail
arch=$1 glibc=$2 zig=$3 sources=$(realpath "$4") work=$(realpath -m "$5") out=$(realpath -m "$6")
training=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
build_python=${PDF_DOCINFO_BUILD_PYTHON:?the build machine\'s Python}
python_package=${PDF_DOCINFO_PYTHON:?Debian\'s source package of CPython}
jobs=$(nproc)
target=$arch-linux-gnu.$glibc
cc="$zig cc -target $target"
export ZIG_LOCAL_CACHE_DIR=$work/zig-cache
rm -rf "$work"
mkdir -p "$work/deps/include" "$work/deps/lib"
deps=$work/deps

. "$here/unpack.sh"

# No path of the build machine in what is built: the scratch folder and the compiler's own files
# (its headers, libc++) are named /build and /zig in __FILE__ and in _sysconfigdata.
maps="-ffile-prefix-map=$work=/build -ffile-prefix-map=$(dirname "$zig")=/zig"
flags="-O2 -fPIC -g0 $maps"
# zlib, as a static library.
src=$(unpack zlib)
(cd "$src" && CC="$cc" CFLAGS="$flags" AR="$zig ar" RANLIB="$zig ranlib" ./configure --static --prefix="$deps" >/dev/null &&
   make -s -j"$jobs" libz.a >/dev/null && cp libz.a "$deps/lib/" && cp zlib.h zconf.h "$deps/include/")
# libffi, as a static library.
src=$(unpack libffi)
(cd "$src" && CC="$cc" CFLAGS="$flags" AR="$zig ar" RANLIB="$zig ranlib" \
   ./configure --host="$arch-linux-gnu" --build="$(uname -m)-linux-gnu" --prefix="$deps" --disable-shared --enable-static \
               --with-pic --disable-docs --disable-multi-os-directory --disable-exec-static-tramp >/dev/null &&
   make -s -j"$jobs" >/dev/null 2>&1 && make -s install >/dev/null 2>&1)
[ -f "$deps/lib/libffi.a" ] || { echo "libffi did not build" >&2; exit 1; }

# CPython, with Debian's expat in place of its own copy.
python=$(unpack "$python_package")
expat=$(unpack expat)
"$here/expat.sh" "$expat/expat/lib" "$python/Modules/expat"
# The build's date, which sys.version shows, is the Debian revision's (zig refuses __DATE__).
released=$(sed -n '/^ -- /{s/^ -- .*>  //;p;q}' "$python/debian/changelog")
sed -i -e "s/^#define DATE __DATE__/#define DATE \"$(LC_ALL=C date -u -d "$released" '+%b %e %Y')\"/" \
       -e "s/^#define TIME __TIME__/#define TIME \"$(LC_ALL=C date -u -d "$released" '+%H:%M:%S')\"/" \
       "$python/Modules/getbuildinfo.c"
# zig's linker takes the library's name in its long form only.
sed -i 's/-Wl,-h\$/-Wl,-soname,$/g' "$python/Makefile.pre.in"

# The modules built into libpython: those the tool imports (modules.txt), from the list configure
# makes of the modules it can build (Modules/Setup.stdlib, static), the others disabled; on Linux
# this release builds them with setup.py unless Modules/Setup.local names them. ctypes is not in
# that list in this release, so its line is written here (without "=", which makesetup would
# take for a variable).
modules=$(grep -v '^#' "$here/modules.txt")
disabled=""
for module in $(grep -oE '^@MODULE_[A-Z0-9_]+_TRUE@[a-z_0-9]+' "$python/Modules/Setup.stdlib.in" | sed 's/.*@//'); do
  case " $(echo $modules) " in *" $module "*) ;; *) disabled="$disabled py_cv_module_$module=n/a" ;; esac
done

cross=()
if [ "$arch" != "$(uname -m)" ]; then
  printf 'ac_cv_file__dev_ptmx=yes\nac_cv_file__dev_ptc=no\nac_cv_buggy_getaddrinfo=no\n' > "$work/config.site"
  export CONFIG_SITE=$work/config.site
  cross=(--host="$arch-linux-gnu" --build="$(uname -m)-linux-gnu" --with-build-python="$build_python")
fi

# configure_python EXTRA_CFLAGS EXTRA_LDFLAGS [LIBS]: configures the build folder $work/cpython,
# naming the sources by their relative path (../python3.N), which the interpreter keeps (VPATH).
configure_python() {
  rm -rf "$work/cpython"
  mkdir "$work/cpython"
  (cd "$work/cpython" &&
   env $disabled MODULE_BUILDTYPE=static LIBS="${3:-}" CC="$cc" AR="$zig ar" RANLIB="$zig ranlib" \
     OPT="-DNDEBUG -fwrapv -O3 -g0" \
     CFLAGS_NODIST="-flto=thin -fno-semantic-interposition $maps $1" \
     LDFLAGS_NODIST="-flto=thin -fno-semantic-interposition $2" \
     ZLIB_CFLAGS="-I$deps/include" ZLIB_LIBS="$deps/lib/libz.a" \
     LIBFFI_CFLAGS="-I$deps/include" LIBFFI_LIBS="$deps/lib/libffi.a" \
     "../$python_package/configure" -q --prefix=/ --enable-shared --without-ensurepip --without-static-libpython \
       --with-builtin-hashlib-hashes=md5,sha1,sha256,sha512,sha3,blake2 \
       "${cross[@]}" >"$work/configure.log" 2>&1) || { tail -40 "$work/configure.log" >&2; exit 1; }
  { cat "$work/cpython/Modules/Setup.stdlib"
    echo "*static*"
    echo "_ctypes _ctypes/_ctypes.c _ctypes/callbacks.c _ctypes/callproc.c _ctypes/stgdict.c _ctypes/cfield.c" \
         "-DHAVE_FFI_PREP_CIF_VAR -DHAVE_FFI_PREP_CLOSURE_LOC -DHAVE_FFI_CLOSURE_ALLOC -I$deps/include $deps/lib/libffi.a"
  } > "$work/cpython/Modules/Setup.local"
}
# make_python: the interpreter and libpython, not the modules setup.py would build beside, nor
# libpython3.so (the stable ABI's forwarder, which nothing the tool loads links).
make_python() {
  (cd "$work/cpython" && make -s -j"$jobs" PY3LIBRARY= python pybuilddir.txt >"$work/make.log" 2>&1) ||
    { grep -E "error|Error" "$work/make.log" | tail -20 | cut -c1-300 >&2; exit 1; }
}

if [ -n "$training" ]; then
  IFS=: read -r wheels documents profdata profile_runtime <<<"$training"
  configure_python -fprofile-generate -fprofile-generate "-Wl,-u,__llvm_profile_runtime $profile_runtime"
  make_python
  site=$work/training-site
  mkdir -p "$site"
  for wheel in "$wheels"/*.whl; do (cd "$site" && "$build_python" -I -m zipfile -e "$wheel" .); done
  cp "$here/train.py" "$work/train.py"
  # The same work each time, so that the profile, and the code it lays out, are the same: one
  # process, in the scratch folder whose path never changes, with a fixed hash seed, the same
  # environment, and the same addresses (no address-space randomisation: the interpreter's dicts
  # keyed by objects' addresses then probe alike). Every object allocated of another size moves
  # all that come after it, so nothing of the machine or the caller reaches the interpreter: the
  # environment is only what is named here (so no -E, which would ignore the hash seed), the
  # time zone a rule, not a file (UTC0); no site (-S: Debian's site adds the machine's
  # dist-packages, whose own cryptography pypdf would then take, and runs their .pth files);
  # standard input, output and error are files of this training, not the caller's log at
  # whatever offset it has reached (the text layer asks for a writable file's position);
  # train.py gives pypdf fixed random bytes and the machine fixed names. The seed is not 0: that
  # one leaves the secret zero, and expat takes a salt of zero for none and draws a random one
  # for its tables.
  (cd "$work/cpython" && env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 TZ=UTC0 PYTHONHASHSEED=1 LD_LIBRARY_PATH=. \
     LLVM_PROFILE_FILE="$work/profile/%m.profraw" setarch "$(uname -m)" -R \
     ./python -S -s -B "$work/train.py" "$site" "$documents" "$work/training-out" \
     </dev/null >"$work/training.log" 2>&1) || { tail -20 "$work/training.log" >&2; exit 1; }
  "$profdata" merge -o "$work/python.profdata" "$work"/profile/*.profraw
  configure_python "-fprofile-use=$work/python.profdata -Wno-profile-instr-unprofiled -Wno-profile-instr-out-of-date -Wno-backend-plugin" \
                   "-fprofile-use=$work/python.profdata"
else
  configure_python "" ""
fi
make_python
for module in $modules; do
  grep -q "{\"$module\", PyInit_$module}" "$work/cpython/Modules/config.c" || { echo "$module is not built in" >&2; exit 1; }
done

# The zip: the library (stripped), the headers, the standard library's sources and the modules
# the build generates (_sysconfigdata).
stage=$work/stage
version=$(sed -n 's/^VERSION=[[:space:]]*//p' "$work/cpython/Makefile")
mkdir -p "$stage/include/python$version" "$stage/lib/python$version"
cp "$work/cpython/libpython$version.so.1.0" "$stage/"
"/usr/bin/$arch-linux-gnu-strip" --strip-unneeded "$stage/libpython$version.so.1.0"
cp -r "$python/Include/." "$stage/include/python$version/"
cp "$work/cpython/pyconfig.h" "$stage/include/python$version/"
(cd "$python/Lib" && find . -name '*.py' -not -path './test/*' -not -path '*/tests/*' -not -path './idlelib/*' \
   -not -path './tkinter/*' -not -path './turtledemo/*' -not -path './lib2to3/*' -not -path './ensurepip/*' |
   tar -cf - -T - | tar -xf - -C "$stage/lib/python$version")
# _sysconfigdata records the configuration: the install's paths (prefix /), and the build's flags
# with the same names for the build's paths as the compiler's maps.
for data in "$work/cpython/$(cat "$work/cpython/pybuilddir.txt")"/_sysconfigdata_*.py; do
  sed -e "s|$work|/build|g" -e "s|$(dirname "$zig")|/zig|g" "$data" > "$stage/lib/python$version/$(basename "$data")"
done
if grep -l -e "$work" -e "$(dirname "$zig")" -r "$stage"; then
  echo "the runtime names the build's paths" >&2
  exit 1
fi
rm -f "$out"
chmod -R u+rw,go=rX "$stage"
(cd "$stage" && find . -type f | LC_ALL=C sort | sed 's|^\./||' | TZ=UTC xargs touch -d 2026-01-01 &&
   find . -type f | LC_ALL=C sort | sed 's|^\./||' | TZ=UTC "$build_python" -I -c '
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in sys.stdin.read().split():
        z.write(name)
' "$out")
echo "$out"
