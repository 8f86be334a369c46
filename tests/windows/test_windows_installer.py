"""The Windows installer under Wine, as a user without administrator rights meets it: msiexec
installs the folder under %LOCALAPPDATA%\\Programs with a Start-menu entry, a desktop shortcut
and a "Send to" entry, the installed tool runs the dialogue, and an uninstall removes every file
and shortcut it made."""

import glob
import subprocess
import sys

import pytest
from pypdf import PdfReader

from test_windows_console import console, waits_then_ends
from tool import CLOSING, NOTHING_DESCRIBING, PROMPT, SHOWING, pdf_bytes
from wine import BUILD, FOLDER, ROOT, crlf, echo, run, runtime_names, stop_wine, windows_path, wine_env

sys.path.insert(0, str(ROOT / "packaging" / "windows"))
import msi as windows_msi  # noqa: E402

# What the build states of the product (cmake/facts.cmake).
FACTS = windows_msi.read_facts(BUILD / "facts" / "facts.json")

(MSI,) = glob.glob(str(BUILD / "pdf-docinfo-*-win64.msi"))
SHORTCUTS = ["AppData/Roaming/Microsoft/Windows/Start Menu/Programs/pdf-docinfo.lnk", "Desktop/pdf-docinfo.lnk",
             "AppData/Roaming/Microsoft/Windows/SendTo/pdf-docinfo.lnk"]
INSTALLED = "AppData/Local/Programs/pdf-docinfo"


class Installation:
    """The package installed by msiexec into a Wine prefix of its own, for a user whose home
    (where Wine keeps the desktop) is a scratch directory."""

    def __init__(self, base):
        self.prefix = base / "prefix"
        home = base / "home"
        (home / "Desktop").mkdir(parents=True)
        # No menu entries on this machine for what is installed in the prefix.
        self.env = wine_env(self.prefix, HOME=str(home),
                            WINEDLLOVERRIDES=wine_env()["WINEDLLOVERRIDES"] + ";winemenubuilder.exe=d")
        # Made with that home, so that its desktop is there.
        quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run(["wineserver", "-p"], env=self.env, **quiet)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, timeout=600, check=True, **quiet)
        (self.user,) = [p for p in (self.prefix / "drive_c/users").iterdir() if p.name != "Public"]

    def msiexec(self, *args):
        return subprocess.run(["wine", "msiexec", *args, "/qn"], env=self.env, capture_output=True, timeout=300)

    def programs(self):
        """The names in the system's list of programs (what "Apps" or "Programs and Features"
        shows, and uninstalls from)."""
        done = subprocess.run(["wine", "uninstaller", "--list"], env=self.env, capture_output=True, text=True,
                              timeout=120)
        return [line.split("|||")[-1] for line in done.stdout.splitlines()]

    @property
    def tool(self):
        return self.user / INSTALLED / "pdf-docinfo.exe"


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    installation = Installation(tmp_path_factory.mktemp("installer"))
    result = installation.msiexec("/i", MSI)
    assert result.returncode == 0, result.stderr
    yield installation
    stop_wine(installation.prefix)


def files_under(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file())


def test_asks_for_no_administrator_rights():
    summary = subprocess.run(["msiinfo", "suminfo", MSI], capture_output=True, text=True, check=True).stdout
    (word_count,) = [int(line.split()[1]) for line in summary.splitlines() if line.startswith("Source:")]
    assert word_count & 8, "the package asks for elevation"


def test_installs_the_folder_and_its_shortcuts_for_the_user(installed):
    assert files_under(installed.user / INSTALLED) == files_under(FOLDER)
    for relative in (INSTALLED + "/pdf-docinfo.exe", INSTALLED + "/runtime/" + runtime_names()["zip"]):
        assert (installed.user / relative).read_bytes() == (FOLDER / relative[len(INSTALLED) + 1:]).read_bytes()
    target = windows_path_of(installed, installed.tool).encode()
    for shortcut in SHORTCUTS:
        assert target in (installed.user / shortcut).read_bytes(), shortcut
    assert "pdf-docinfo" in installed.programs()


def uninstall_entries(installed, directory):
    """The system's list of programs as the registry holds it (both hives), exported as text."""
    text = ""
    for hive in ("HKCU", "HKLM"):
        exported = directory / f"{hive}.reg"
        subprocess.run(["wine", "reg", "export", f"{hive}\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                        windows_path(exported), "/y"], env=installed.env, capture_output=True, timeout=120)
        if exported.exists():
            text += exported.read_bytes().decode("utf-16")
    return text


def test_shortcuts_and_program_list_say_what_the_tool_does_in_english_and_japanese(installed, tmp_path):
    for shortcut, (_, _, name, english, japanese) in zip(SHORTCUTS, windows_msi.shortcuts(FACTS)):
        assert shortcut.endswith(f"/{name}.lnk")
        assert windows_msi.both(english, japanese).encode("utf-16-le") in (installed.user / shortcut).read_bytes()
    assert f'"Comments"="{windows_msi.both(*windows_msi.comment(FACTS))}"' in uninstall_entries(installed, tmp_path)


def windows_path_of(installed, path):
    """How Windows programs in the prefix name `path` under its drive C:."""
    return "C:\\" + str(path.relative_to(installed.prefix / "drive_c")).replace("/", "\\")


def test_installed_tool_lists_and_clears(installed, tmp_path):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    shown = run("report.pdf", cwd=tmp_path, input="x\n\n", env=installed.env, tool=installed.tool)
    assert (shown.returncode, shown.stderr.decode()) == (0, crlf(NOTHING_DESCRIBING))
    assert shown.stdout.decode() == (echo(tmp_path / "report.pdf") + PROMPT
                                     + crlf(SHOWING + "/Author : Someone\n/Title : T\n" + CLOSING))
    cleared = run("report.pdf", cwd=tmp_path, input="d\n\n", env=installed.env, tool=installed.tool)
    assert (cleared.returncode, cleared.stderr) == (0, b"")
    assert PdfReader(tmp_path / "report_output.pdf").metadata["/Author"] == "e"


def test_installed_tool_waits_after_a_failure_in_a_window_of_its_own(installed, tmp_path):
    # As a drop on the desktop shortcut or "Send to" starts it: alone in a console window.
    (tmp_path / "broken.pdf").write_bytes(b"%PDF-1.4\nthis is not a document\n")
    child = console(tmp_path, windows_path_of(installed, installed.tool), "broken.pdf", env=installed.env)
    child.expect_exact("display metadata):")
    child.send("x\r")
    child.expect_exact("pypdf.errors.")
    assert waits_then_ends(child) == 1


def test_uninstall_removes_every_file_and_shortcut(installed):
    # What is there before, read the way the checks below read it.
    assert "pdf-docinfo" in installed.programs()
    assert installed.tool.exists()
    # Last: the module's installation goes.
    result = installed.msiexec("/x", MSI)
    assert result.returncode == 0, result.stderr
    assert not (installed.user / INSTALLED).exists()
    assert [s for s in SHORTCUTS if (installed.user / s).exists()] == []
    assert "pdf-docinfo" not in installed.programs()
    registry = subprocess.run(["wine", "reg", "query", "HKCU\\Software\\pdf-docinfo"], env=installed.env,
                              capture_output=True, timeout=120)
    assert registry.returncode != 0
    assert b"Unable to find the specified registry key" in registry.stdout + registry.stderr, registry
    # And a key that is there is found the same way.
    assert subprocess.run(["wine", "reg", "query", "HKCU\\Software\\Wine"], env=installed.env,
                          capture_output=True, timeout=120).returncode == 0
