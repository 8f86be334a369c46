"""Writes the WiX source of the Windows installer, for msitools' wixl: a per-user package that
installs the Windows folder into %LOCALAPPDATA%\\Programs\\pdf-docinfo without administrator
rights, with a Start-menu entry, a desktop shortcut to drop PDF files on and a "Send to" entry,
all removed again by an uninstall from the system's list of programs.

    python3 tools/windows_msi.py --folder build-windows/pdf-docinfo --version 0.1.0 --out x.wxs
    (cd build-windows && wixl -a x64 -o pdf-docinfo-0.1.0-win64.msi ../x.wxs)

The files are named relative to the folder's parent, where wixl runs.
Every identifier is derived from the file's path, so that the same folder gives the same
source; the upgrade code is fixed for good, so that a newer package replaces an older one.
"""
import argparse
import sys
import uuid
from pathlib import Path
from xml.sax.saxutils import quoteattr

# The package's identity for Windows Installer: never changes.
UPGRADE_CODE = "{6E3F1C2A-5B7D-4E8F-9A1B-2C3D4E5F6071}"
# Component GUIDs are name-based in this namespace.
NAMESPACE = uuid.UUID("0b7c4a0e-6f0d-4d1e-9c55-1f7a6f0e2b41")
# Per-user components keep their state in the user's registry hive.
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


def shortcut(component, directory, name, description):
    return f'''    <DirectoryRef Id="{directory}">
      <Component Id="{component}" Guid="{guid("shortcut/" + component)}">
        <Shortcut Id="{component}_lnk" Name="{name}" Description="{description}"
                  Target="[INSTALLDIR]pdf-docinfo.exe" WorkingDirectory="INSTALLDIR"/>
        <RegistryValue Root="HKCU" Key="{REGISTRY_KEY}\\Shortcuts" Name="{component}" Type="integer"
                       Value="1" KeyPath="yes"/>
      </Component>
    </DirectoryRef>'''


def source(folder, version):
    components = []
    files = directory_xml(folder, "", "            ", components)
    shortcuts = [
        ("StartMenuShortcut", "ProgramMenuFolder", "pdf-docinfo",
         "Show or clear the document information of a PDF file"),
        ("DesktopShortcut", "DesktopFolder", "pdf-docinfo", "Drop a PDF file here"),
        ("SendToShortcut", "SendToFolder", "pdf-docinfo",
         "Show or clear the document information of this PDF file"),
    ]
    refs = "\n".join(f'      <ComponentRef Id="{c}"/>' for c in components + [s[0] for s in shortcuts]
                     + ["InstallFolder"])
    return f'''<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="pdf-docinfo" Language="1033" Version="{version}" Manufacturer="pdf-docinfo"
           UpgradeCode="{UPGRADE_CODE}">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perUser"
             Description="pdf-docinfo {version}"
             Comments="Shows or clears the document information of a PDF file"/>
    <MajorUpgrade DowngradeErrorMessage="A newer pdf-docinfo is installed already."/>
    <Media Id="1" Cabinet="pdf_docinfo.cab" EmbedCab="yes"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Property Id="ARPNOREPAIR" Value="1"/>
    <Property Id="ARPCOMMENTS" Value="Shows or clears the document information of a PDF file"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="LocalAppDataFolder">
        <Directory Id="UserProgramsFolder" Name="Programs">
          <Directory Id="INSTALLDIR" Name="pdf-docinfo">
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
{chr(10).join(shortcut(*s) for s in shortcuts)}
    <Feature Id="Tool" Title="pdf-docinfo" Level="1">
{refs}
    </Feature>
  </Product>
</Wix>
'''


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", type=Path, required=True, help="the Windows folder")
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", type=Path, required=True, help="the .wxs to write")
    args = parser.parse_args()
    args.out.write_text(source(args.folder.resolve(), args.version), encoding="utf-8")


if __name__ == "__main__":
    sys.exit(main())
