#!/usr/bin/env bash
# Static checks on our own C++: clang-tidy (.clang-tidy) and cppcheck. Needs a configured
# build/ (compile_commands.json); the Windows-only sources are checked against build-windows/
# when that is configured (cmake --preset windows), and skipped otherwise. Exits non-zero on
# any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
sources=$(git ls-files '*.cc' | grep -v '_windows\.cc$')
windows_sources=$(git ls-files '*_windows.cc')

# clang-tidy reads g++'s compile commands; drop the flags clang does not know.
mkdir -p build/lint
sed 's/ -ffile-prefix-map=[^ ]*//g' build/compile_commands.json > build/lint/compile_commands.json
echo "clang-tidy: $(echo "$sources" | wc -l) files"
echo "$sources" | xargs -P "$(nproc)" -n 4 clang-tidy -p build/lint --quiet 2>/dev/null

if [ -f build-windows/compile_commands.json ]; then
  # The MinGW-w64 target, with GCC's C++ headers for it.
  mkdir -p build-windows/lint
  sed 's/ -ffile-prefix-map=[^ ]*//g' build-windows/compile_commands.json \
    > build-windows/lint/compile_commands.json
  cxx=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++ | tail -1)
  echo "clang-tidy (Windows): $(echo "$windows_sources" | wc -l) files"
  echo "$windows_sources" | xargs clang-tidy -p build-windows/lint --quiet \
    --extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-isystem"$cxx" \
    --extra-arg=-isystem"$cxx/x86_64-w64-mingw32" 2>/dev/null
else
  echo "clang-tidy (Windows): skipped, build-windows/ is not configured"
fi

echo "cppcheck"
cppcheck --quiet --error-exitcode=1 --inline-suppr --std=c++20 --language=c++ \
  --library=googletest --enable=warning,performance,portability \
  --suppress=missingIncludeSystem --suppress=toomanyconfigs \
  -I . -I "$(build/dev/bin/python -m pybind11 --includes | tr ' ' '\n' | grep pybind11 | cut -c3-)" \
  $sources $windows_sources
