"""The portable runtime's lists of the standard library's modules the tool's work imports
(packaging/portable/tool_imports.py) are that work's: the extension modules built in
(cmake/cpython/modules.txt), each imported and none imported missing, and the modules its zip
stores uncompressed (packaging/portable/stored-modules.txt). The work is done with the native
build's runtime environment, whose Debian interpreter is of the runtime's source and has every
module."""

import subprocess

from runtime_modules import INTERPRETER, OPTIONAL, listed
from targets import NATIVE, ROOT


def python_site_packages(environment):
    (found,) = environment.glob("lib/python3*/site-packages")
    return found


def tool_imports():
    """(kind, name) for each module of the standard library the tool's work imports."""
    done = subprocess.run([NATIVE / "runtime" / "bin" / "python", "-I", ROOT / "packaging" / "portable" / "tool_imports.py",
                           python_site_packages(NATIVE / "runtime"), ROOT / "tests" / "fixtures"], capture_output=True, text=True, check=True)
    return {tuple(line.split()) for line in done.stdout.splitlines()}


def test_the_runtime_has_built_in_exactly_the_extension_modules_the_tools_work_imports():
    imported = {name for kind, name in tool_imports() if kind == "extension"} - INTERPRETER
    assert sorted(listed() - imported) == []
    assert sorted(imported - listed() - OPTIONAL) == []


def test_the_zip_stores_uncompressed_exactly_the_modules_the_tools_work_imports():
    stored = listed(ROOT / "packaging" / "portable" / "stored-modules.txt")
    assert sorted(stored ^ {name for kind, name in tool_imports() if kind == "library"}) == []
