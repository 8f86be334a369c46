"""Writes the WiX source of the Windows installer, for msitools' wixl: a per-user package that
installs the Windows folder into %LOCALAPPDATA%\\Programs\\pdf-docinfo without administrator
rights, with a Start-menu entry, a desktop shortcut to drop PDF files on and a "Send to" entry,
all removed again by an uninstall from the system's list of programs.

    python3 packaging/windows/msi.py --facts facts/facts.json --folder pdf-docinfo --out x.wxs
    wixl -a x64 -o pdf-docinfo-0.1.0-win64.msi x.wxs          (both in build-windows/)

The product's name, version, vendor and summary come from the build's facts (cmake/facts.cmake).

The files are named relative to the folder's parent, where wixl runs.
Every identifier is derived from the file's path, so that the same folder gives the same
source; the upgrade code is fixed for good, so that a newer package replaces an older one.

The shortcuts' descriptions and the comment in the list of programs are in English and
Japanese. wixl (msitools 0.101) cannot store text that is not ASCII, so it builds the package
with the English texts and this script, run a second time by the Windows Python under Wine,
writes both into the built package through Windows Installer's own API (codepage 932):

    wine python.exe packaging/windows/msi.py --facts facts/facts.json --texts pdf-docinfo-0.1.0-win64.msi
"""
import argparse
import json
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


def source(folder, facts):
    components = []
    files = directory_xml(folder, "", "            ", components)
    english = [s[:4] for s in shortcuts(facts)]
    refs = "\n".join(f'      <ComponentRef Id="{c}"/>' for c in components + [s[0] for s in english]
                     + ["InstallFolder"])
    name, version, summary = facts["name"], facts["version"], comment(facts)[0]
    return f'''<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="{name}" Language="1033" Version="{version}" Manufacturer={quoteattr(facts["vendor"])}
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


def write_texts(package, facts):
    """Sets the package's codepage to CODEPAGE and writes the English and Japanese texts into its
    Shortcut and Property tables, through Windows Installer (msi.dll); Windows only."""
    import ctypes
    import tempfile
    from ctypes import wintypes
    msi = ctypes.windll.msi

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
        check(msi.MsiDatabaseCommit(database))
    finally:
        msi.MsiCloseHandle(database)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--facts", type=Path, required=True, help="the build's facts.json")
    parser.add_argument("--folder", type=Path, help="the Windows folder")
    parser.add_argument("--out", type=Path, help="the .wxs to write")
    parser.add_argument("--texts", type=Path, help="a built package to write the English and Japanese texts into")
    args = parser.parse_args()
    facts = read_facts(args.facts)
    if args.texts:
        write_texts(args.texts, facts)
    else:
        args.out.write_text(source(args.folder.resolve(), facts), encoding="utf-8")


if __name__ == "__main__":
    sys.exit(main())
