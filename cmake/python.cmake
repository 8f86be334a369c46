# The Python minor version the tool embeds: Debian's on the Debian build; the portable and
# Windows runtimes are pinned artefacts of the same minor (requirements/portable.txt,
# requirements/windows.txt). Its other spellings follow from it: the interpreter's and its
# library folder's name (python3.N), and the tag of its bytecode, extension modules and zipped
# standard library (3N, python3N.zip). tools/deps.sh reads the version from this line.
set(PDF_DOCINFO_PYTHON_VERSION 3.11)
set(PDF_DOCINFO_PYTHON python${PDF_DOCINFO_PYTHON_VERSION})
string(REPLACE "." "" PDF_DOCINFO_PYTHON_TAG ${PDF_DOCINFO_PYTHON_VERSION})
set(PDF_DOCINFO_PYTHON_ZIP python${PDF_DOCINFO_PYTHON_TAG}.zip)
# Debian's interpreter of that version, which the build runs its own helpers with (never
# whatever python3 is first on PATH).
set(PDF_DOCINFO_HOST_PYTHON /usr/bin/${PDF_DOCINFO_PYTHON})
