"""Writes the WiX source of the Windows installer, for msitools' wixl: a per-user package that
installs the Windows folder into %LOCALAPPDATA%\\Programs\\pdf-docinfo without administrator
rights, with a Start-menu entry, a desktop shortcut to drop PDF files on and a "Send to" entry,
all removed again by an uninstall from the system's list of programs.

    python3 packaging/windows/msi.py --facts facts/facts.json --folder pdf-docinfo --time EPOCH --out x.wxs
    wixl -a x64 -o pdf-docinfo-0.1.0-win64.msi x.wxs          (both in build-windows/)

The product's name, version, vendor and summary come from the build's facts (cmake/facts.cmake).

The files are named relative to the folder's parent, where wixl runs.
Every identifier is derived from the file's path, so that the same folder gives the same
source; the upgrade code is fixed for good, so that a newer package replaces an older one. The
product code and the package code are derived from what the package holds (the folder's files,
the facts, this script), so that two builds of one commit are one package and anything else is
another, as Windows Installer wants; the package's dates (its summary's, its files' in the
cabinet) are the build's one time (EPOCH: SOURCE_DATE_EPOCH, which the build takes from its
commit).

The shortcuts' descriptions and the comment in the list of programs are in English and
Japanese. wixl (msitools 0.101) cannot store text that is not ASCII, so it builds the package
with the English texts and this script, run a second time by the Windows Python under Wine,
writes both into the built package through Windows Installer's own API (codepage 932):

    wine python.exe packaging/windows/msi.py --facts facts/facts.json --folder pdf-docinfo --time EPOCH \
        --texts pdf-docinfo-0.1.0-win64.msi

That second run also writes the summary's package code and dates, which wixl makes afresh on
every run.
"""
import argparse
import hashlib
import json
import os
import re
import sys
import uuid
from pathlib import Path
from xml.sax.saxutils import quoteattr

# The package's identity for Windows Installer: never changes.
UPGRADE_CODE = "{6E3F1C2A-5B7D-4E8F-9A1B-2C3D4E5F6071}"
# Component GUIDs are name-based in this namespace.
NAMESPACE = uuid.UUID("0b7c4a0e-6f0d-4d1e-9c55-1f7a6f0e2b41")
# Per-user components keep their state in the user's registry hive, under a key that, like the
# upgrade code, never changes.
REGISTRY_KEY = r"Software\pdf-docinfo"


def guid(name):
    return "{" + str(uuid.uuid5(NAMESPACE, name)).upper() + "}"


def identifier(prefix, relative):
    """A Windows Installer identifier for the path `relative` (letters, digits, _ and .)."""
    return prefix + "_" + uuid.uuid5(NAMESPACE, prefix + "/" + relative).hex[:24]


def directory_xml(folder, relative, indent, components):
    """The Directory elements below `folder` (relative path `relative`), one component per file,
    and the component that removes each directory on uninstall."""
    lines = []
    here = folder / relative if relative else folder
    for entry in sorted(here.iterdir()):
        path = f"{relative}/{entry.name}" if relative else entry.name
        if entry.is_dir():
            directory = identifier("dir", path)
            lines.append(f'{indent}<Directory Id="{directory}" Name={quoteattr(entry.name)}>')
            lines += directory_xml(folder, path, indent + "  ", components)
            component = identifier("cmpdir", path)
            components.append(component)
            lines.append(f'{indent}  <Component Id="{component}" Guid="{guid("dir/" + path)}">')
            lines.append(f'{indent}    <RemoveFolder Id="{identifier("rm", path)}" On="uninstall"/>')
            lines.append(f'{indent}    <RegistryValue Root="HKCU" Key="{REGISTRY_KEY}\\Folders" '
                         f'Name={quoteattr(path)} Type="integer" Value="1" KeyPath="yes"/>')
            lines.append(f"{indent}  </Component>")
            lines.append(f"{indent}</Directory>")
        else:
            component = identifier("cmp", path)
            components.append(component)
            lines.append(f'{indent}<Component Id="{component}" Guid="{guid("file/" + path)}">')
            lines.append(f'{indent}  <File Id="{identifier("file", path)}" Name={quoteattr(entry.name)} '
                         f'Source={quoteattr(folder.name + "/" + path)} KeyPath="yes"/>')
            lines.append(f"{indent}</Component>")
    return lines


def shortcut(component, directory, name, description, program):
    return f'''    <DirectoryRef Id="{directory}">
      <Component Id="{component}" Guid="{guid("shortcut/" + component)}">
        <Shortcut Id="{component}_lnk" Name="{name}" Description="{description}"
                  Target="[INSTALLDIR]{program}" WorkingDirectory="INSTALLDIR"/>
        <RegistryValue Root="HKCU" Key="{REGISTRY_KEY}\\Shortcuts" Name="{component}" Type="integer"
                       Value="1" KeyPath="yes"/>
      </Component>
    </DirectoryRef>'''


def content_digest(folder, facts):
    """A hash of everything the package holds: the folder's files (names and bytes), the facts
    and this script, which makes every table."""
    digest = hashlib.sha256(Path(__file__).read_bytes())
    digest.update(json.dumps(facts, sort_keys=True).encode())
    for path in sorted(p for p in folder.rglob("*") if p.is_file()):
        data = path.read_bytes()
        digest.update(f"\0{path.relative_to(folder).as_posix()}\0{len(data)}\0".encode())
        digest.update(data)
    return digest.hexdigest()


def product_code(digest):
    return guid("product/" + digest)


def package_code(digest):
    return guid("package/" + digest)


def set_times(folder, time):
    """Gives every file of `folder` the time `time`, which the cabinet records for each."""
    for path in folder.rglob("*"):
        if path.is_file():
            os.utime(path, (time, time))


def read_facts(path):
    """The build's facts (facts.json, written by cmake/facts.cmake)."""
    return json.loads(Path(path).read_text(encoding="utf-8"))


def shortcuts(facts):
    """The shortcuts: component, folder, name, and the description Windows shows for it, in
    English (wixl's) and in English and Japanese (the package's)."""
    return [
        ("StartMenuShortcut", "ProgramMenuFolder", facts["name"], facts["summary"], facts["summary_ja"]),
        ("DesktopShortcut", "DesktopFolder", facts["name"], "Drop a PDF file here",
         "PDF ファイルをここにドロップしてください"),
        ("SendToShortcut", "SendToFolder", facts["name"],
         "Show or clear the document information of this PDF file",
         "この PDF ファイルの文書情報を表示または削除します"),
    ]


def comment(facts):
    """The comment in the list of programs (ARPCOMMENTS), in English and Japanese."""
    return facts["summary"], facts["summary_ja"]

# Windows Installer's codepage for Japanese text.
CODEPAGE = 932


def both(english, japanese):
    return f"{english} / {japanese}"


def source(folder, facts, digest):
    components = []
    files = directory_xml(folder, "", "            ", components)
    english = [s[:4] for s in shortcuts(facts)]
    refs = "\n".join(f'      <ComponentRef Id="{c}"/>' for c in components + [s[0] for s in english]
                     + ["InstallFolder"])
    name, version, summary = facts["name"], facts["version"], comment(facts)[0]
    return f'''<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{product_code(digest)}" Name="{name}" Language="1033" Version="{version}" Manufacturer={quoteattr(facts["vendor"])}
           UpgradeCode="{UPGRADE_CODE}">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perUser"
             Description="{name} {version}"
             Comments={quoteattr(summary)}/>
    <MajorUpgrade DowngradeErrorMessage="A newer {name} is installed already."/>
    <Media Id="1" Cabinet="pdf_docinfo.cab" EmbedCab="yes"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Property Id="ARPNOREPAIR" Value="1"/>
    <Property Id="ARPCOMMENTS" Value={quoteattr(summary)}/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="LocalAppDataFolder">
        <Directory Id="UserProgramsFolder" Name="Programs">
          <Directory Id="INSTALLDIR" Name="{name}">
            <Component Id="InstallFolder" Guid="{guid("folder")}">
              <RemoveFolder Id="RemoveInstallFolder" On="uninstall"/>
              <RegistryValue Root="HKCU" Key="{REGISTRY_KEY}" Name="InstallFolder" Type="string"
                             Value="[INSTALLDIR]" KeyPath="yes"/>
            </Component>
{chr(10).join(files)}
          </Directory>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder"/>
      <Directory Id="DesktopFolder"/>
      <Directory Id="SendToFolder"/>
    </Directory>
{chr(10).join(shortcut(*s, name + ".exe") for s in english)}
    <Feature Id="Tool" Title="{name}" Level="1">
{refs}
    </Feature>
  </Product>
</Wix>
'''


# Summary information properties, and their types.
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
VT_LPSTR, VT_FILETIME = 30, 64
# From 1601 to 1970, in seconds: FILETIME counts 100 ns from 1601.
FILETIME_EPOCH = 11644473600


# wixl's summary: the package code (a string of 39 bytes with its null) and, after a byte of
# padding, the times of creation and last save.
WIXL_SUMMARY = re.compile(rb"\x1e\x00\x00\x00\x27\x00\x00\x00\{[0-9A-F-]{36}\}\x00")
FILETIME_VALUE = b"\x40\x00\x00\x00"


def filetime(time):
    """`time` (seconds since 1970) as a FILETIME's two 32-bit halves."""
    ticks = (time + FILETIME_EPOCH) * 10_000_000
    return ticks & 0xFFFFFFFF, ticks >> 32


def stamp_wixl_summary(package, digest, time):
    """Writes the package code of `digest` and the time `time` over the random code and the
    time of building that wixl wrote into the summary of `package`, in place (the same lengths).
    Windows Installer writes its summary anew and leaves the old copy's bytes in the file: that
    copy must be the same on every build too."""
    data = bytearray(Path(package).read_bytes())
    found = list(WIXL_SUMMARY.finditer(data))
    if len(found) != 1:
        raise SystemExit(f"{package}: {len(found)} package codes where wixl writes one")
    start, end = found[0].start() + 8, found[0].end()
    data[start:end - 1] = package_code(digest).encode("ascii")
    low, high = filetime(time)
    for value in (end + 1, end + 13):
        if data[value:value + 4] != FILETIME_VALUE:
            raise SystemExit(f"{package}: no time where wixl writes its summary's times")
        data[value + 4:value + 12] = low.to_bytes(4, "little") + high.to_bytes(4, "little")
    Path(package).write_bytes(bytes(data))


def write_texts(package, facts, digest, time):
    """Sets the package's codepage to CODEPAGE and writes the English and Japanese texts into its
    Shortcut and Property tables, and into its summary the package code of `digest` and the time
    `time` (seconds since 1970) as its creation and last save, through Windows Installer
    (msi.dll); Windows only."""
    import ctypes
    import tempfile
    from ctypes import wintypes
    msi = ctypes.windll.msi
    msi.MsiSummaryInfoSetPropertyW.argtypes = [wintypes.DWORD, wintypes.UINT, wintypes.UINT, wintypes.INT,
                                               ctypes.POINTER(wintypes.FILETIME), wintypes.LPCWSTR]

    def check(status):
        if status != 0:
            raise OSError(f"Windows Installer error {status}")

    def update(database, query, *values):
        view, record = wintypes.DWORD(), msi.MsiCreateRecord(len(values))
        for number, value in enumerate(values, 1):
            check(msi.MsiRecordSetStringW(record, number, value))
        check(msi.MsiDatabaseOpenViewW(database, query, ctypes.byref(view)))
        try:
            check(msi.MsiViewExecute(view, record))
        finally:
            msi.MsiCloseHandle(record)
            msi.MsiCloseHandle(view)

    stamp_wixl_summary(package, digest, time)
    database = wintypes.DWORD()
    check(msi.MsiOpenDatabaseW(str(package), ctypes.c_wchar_p(1), ctypes.byref(database)))  # transacted
    try:
        with tempfile.TemporaryDirectory() as folder:
            Path(folder, "_ForceCodepage.idt").write_bytes(b"\r\n\r\n%d\t_ForceCodepage\r\n" % CODEPAGE)
            check(msi.MsiDatabaseImportW(database, folder, "_ForceCodepage.idt"))
        for component, _, _, english, japanese in shortcuts(facts):
            update(database, "UPDATE `Shortcut` SET `Description` = ? WHERE `Shortcut` = ?",
                   both(english, japanese), f"{component}_lnk")
        update(database, "UPDATE `Property` SET `Value` = ? WHERE `Property` = 'ARPCOMMENTS'", both(*comment(facts)))
        summary = wintypes.DWORD()
        check(msi.MsiGetSummaryInformationW(database, None, 3, ctypes.byref(summary)))
        try:
            stamp = wintypes.FILETIME(*filetime(time))
            check(msi.MsiSummaryInfoSetPropertyW(summary, PID_REVNUMBER, VT_LPSTR, 0, None, package_code(digest)))
            for property_id in (PID_CREATE_DTM, PID_LASTSAVE_DTM):
                check(msi.MsiSummaryInfoSetPropertyW(summary, property_id, VT_FILETIME, 0, ctypes.byref(stamp), None))
            check(msi.MsiSummaryInfoPersist(summary))
        finally:
            msi.MsiCloseHandle(summary)
        check(msi.MsiDatabaseCommit(database))
    finally:
        msi.MsiCloseHandle(database)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--facts", type=Path, required=True, help="the build's facts.json")
    parser.add_argument("--folder", type=Path, required=True, help="the Windows folder")
    parser.add_argument("--time", type=int, required=True, help="the package's time, in seconds since 1970")
    parser.add_argument("--out", type=Path, help="the .wxs to write")
    parser.add_argument("--texts", type=Path, help="a built package to write the English and Japanese texts into")
    args = parser.parse_args()
    facts = read_facts(args.facts)
    folder = args.folder.resolve()
    if args.texts:
        write_texts(args.texts, facts, content_digest(folder, facts), args.time)
    else:
        set_times(folder, args.time)
        args.out.write_text(source(folder, facts, content_digest(folder, facts)), encoding="utf-8")


if __name__ == "__main__":
    sys.exit(main())
