#!/usr/bin/env bash
# Static checks on our own C++: clang-tidy (.clang-tidy) and cppcheck. Needs a configured
# build/ (compile_commands.json); exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
sources=$(git ls-files '*.cc')

# clang-tidy reads g++'s compile commands; drop the one flag clang does not know.
mkdir -p build/lint
sed 's/ -ffile-prefix-map=[^ ]*//' build/compile_commands.json > build/lint/compile_commands.json
echo "clang-tidy: $(echo "$sources" | wc -l) files"
echo "$sources" | xargs -P "$(nproc)" -n 4 clang-tidy -p build/lint --quiet 2>/dev/null

echo "cppcheck"
cppcheck --quiet --error-exitcode=1 --inline-suppr --std=c++20 --language=c++ \
  --library=googletest --enable=warning,performance,portability \
  --suppress=missingIncludeSystem --suppress=toomanyconfigs \
  -I . -I "$(build/dev/bin/python -m pybind11 --includes | tr ' ' '\n' | grep pybind11 | cut -c3-)" \
  $sources
