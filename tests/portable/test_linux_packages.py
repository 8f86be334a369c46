"""The Linux packages of the portable folder, where users install them: the .deb installed with
apt-get in Debian 11, 12 and 13 roots (the installed tool is found, its desktop entry is valid, a
purge leaves no file behind); their metadata, file lists, modes and scripts; lintian and rpmlint.
The suite's short set runs on each package's files (tests/targets.py)."""

import os
import re
import shutil
import subprocess
import tarfile

import pytest

from targets import PORTABLE as BUILD, ROOT, facts, package_roots
from tool import NO_ARGUMENT

DEBS = {arch: next(BUILD.glob(f"pdf-docinfo_*_{arch}.deb"), None) for arch in ("amd64", "arm64")}
RPMS = {arch: next(BUILD.glob(f"pdf-docinfo-*.{arch}.rpm"), None) for arch in ("x86_64", "aarch64")}
# What every distribution has, and nothing of Python: the C library from the architecture's floor.
PATH = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def in_root(root, *command, cwd="/", input=b""):
    """Runs `command` inside the Debian root `root` with a bare environment."""
    return subprocess.run(["chroot", str(root), "/usr/bin/env", "-i", "-C", str(cwd), PATH, "HOME=/root",
                           "DEBIAN_FRONTEND=noninteractive", *map(str, command)],
                          input=input, capture_output=True, timeout=300)


def deb_files(deb):
    """The paths a .deb installs, as dpkg-deb lists them, relative to / ("" for / itself)."""
    listed = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True, check=True).stdout
    return sorted(re.sub(r" -> .*$", "", line.split(None, 5)[5]).removeprefix("./").rstrip("/")
                  for line in listed.splitlines())


def normalized(paths, tag):
    """`paths` without the architecture's name in the extension modules' file names."""
    return sorted(p.replace(f"-{tag}-linux-gnu.so", "-ARCH-linux-gnu.so") for p in paths)


@pytest.fixture(scope="module")
def installed(package_root, tmp_path_factory):
    """The amd64 .deb installed with apt-get in a Debian root; yields the root and the files
    dpkg says the package holds. Purged at the end, whatever the tests did."""
    work = tmp_path_factory.mktemp("deb")
    deb = shutil.copy(DEBS["amd64"], work)
    in_root(package_root, "dpkg", "--purge", "pdf-docinfo")  # what an interrupted run left
    result = in_root(package_root, "apt-get", "install", "-y", "--no-install-recommends", deb)
    assert result.returncode == 0, result.stdout.decode() + result.stderr.decode()
    files = in_root(package_root, "dpkg", "-L", "pdf-docinfo").stdout.decode().split("\n")
    yield package_root, [f for f in files if f]
    in_root(package_root, "dpkg", "--purge", "pdf-docinfo")


def test_apt_installs_the_tool_where_every_user_finds_it(installed, tmp_path):
    root, files = installed
    for path in ("/usr/bin/pdf-docinfo", "/usr/lib/pdf-docinfo/pdf-docinfo", "/usr/share/man/man1/pdf-docinfo.1.gz",
                 "/usr/share/man/ja/man1/pdf-docinfo.1.gz", "/usr/share/applications/pdf-docinfo.desktop",
                 "/usr/share/doc/pdf-docinfo/copyright"):
        assert path in files
    assert os.readlink(root / "usr/bin/pdf-docinfo") == "../lib/pdf-docinfo/pdf-docinfo"
    # Found on the PATH; what the tool does where its files are laid out so is the suite's short
    # set, run on the package's files (tests/targets.py).
    result = in_root(root, "pdf-docinfo", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, NO_ARGUMENT.encode(), b"")


def test_desktop_entry_is_valid(installed):
    root, _ = installed
    entry = root / "usr/share/applications/pdf-docinfo.desktop"
    done = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    assert (done.returncode, done.stdout) == (0, "")
    assert "Exec=pdf-docinfo %f" in entry.read_text()


def test_man_shows_the_japanese_page_in_a_japanese_locale(installed):
    root, _ = installed
    if root != package_roots()[-1][1]:
        pytest.skip("man is tried in the newest root only")
    prepared = in_root(root, "sh", "-c", "apt-get install -y --no-install-recommends man-db locales >/dev/null && "
                       "sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen && locale-gen >/dev/null")
    assert prepared.returncode == 0, prepared.stderr.decode()
    pages = {}
    for lang in ("ja_JP.UTF-8", "C.UTF-8"):
        shown = in_root(root, "env", f"LANG={lang}", "MANWIDTH=80", "man", "pdf-docinfo")
        assert shown.returncode == 0, shown.stderr.decode()
        pages[lang] = shown.stdout.decode()
    assert "PDF ファイルの文書情報を表示または削除する" in pages["ja_JP.UTF-8"]
    assert "終了ステータス" in pages["ja_JP.UTF-8"]
    assert facts(BUILD / "x86_64")["synopsis"] in pages["C.UTF-8"]


def test_purge_leaves_no_file_of_the_package(installed):
    root, files = installed
    result = in_root(root, "apt-get", "purge", "-y", "pdf-docinfo")
    assert result.returncode == 0, result.stderr
    left = [f for f in files if os.path.lexists(root / f.lstrip("/")) and not (root / f.lstrip("/")).is_dir()]
    assert left == []
    for directory in ("usr/lib/pdf-docinfo", "usr/share/doc/pdf-docinfo"):
        assert not (root / directory).exists()


@pytest.mark.parametrize("arch, tag", [("amd64", "x86_64"), ("arm64", "aarch64")])
def test_deb_metadata_and_files(arch, tag):
    fields = subprocess.run(["dpkg-deb", "--field", DEBS[arch]], capture_output=True, text=True,
                            check=True).stdout
    assert f"Architecture: {arch}\n" in fields
    stated = facts(BUILD / tag)
    # The C library alone: the runtime's libraries are built into it.
    assert f"Depends: libc6 (>= {stated['glibc_floors'][tag]})\n" in fields
    assert f"Version: {stated['version']}-1\n" in fields and "python" not in fields.split("Description:")[0].lower()
    files = normalized(deb_files(DEBS[arch]), tag)

    def common(paths):
        # Not pycryptodome's processor-specific modules (AES-NI, ARMv8).
        return [p for p in paths if not re.search(r"/Crypto/.*\.abi3\.so$", p)]

    # The same files for both architectures.
    assert common(files) == common(normalized(deb_files(DEBS["amd64"]), "x86_64"))
    assert "usr/bin/pdf-docinfo" in files and "usr/lib/pdf-docinfo/install.sh" not in files


def deb_file(deb, path):
    """The bytes of the file `path` (relative to /) in the .deb."""
    tree = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
    return subprocess.run(["tar", "-xO", f"./{path}"], input=tree, capture_output=True, check=True).stdout


@pytest.mark.parametrize("arch, debian_arch", [("x86_64", "amd64"), ("aarch64", "arm64")])
def test_deb_copyright_file_is_machine_readable_and_carries_every_licence_text_of_the_folder(arch, debian_arch):
    deb = DEBS[debian_arch]
    text = deb_file(deb, "usr/share/doc/pdf-docinfo/copyright").decode()
    assert text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
    paragraphs = text.split("\n\n")
    files = [re.match(r"Files: (.*(?:\n .*)*)", p).group(1).split() for p in paragraphs if p.startswith("Files: ")]
    runtime = "usr/lib/pdf-docinfo/runtime"
    assert [f[0] for f in files] == ["*", "usr/lib/pdf-docinfo/pdf-docinfo", f"{runtime}/*",
                                     f"{runtime}/Lib/site-packages/pypdf/*", f"{runtime}/Lib/site-packages/Crypto/*"]
    # Every licence a Files paragraph names has its text: in a paragraph of its own, or its own.
    standalone = {re.match(r"License: (.*)", p).group(1) for p in paragraphs if p.startswith("License: ")}
    for paragraph in paragraphs:
        if paragraph.startswith("Files: ") and not re.search(r"^License: .*\n ", paragraph, re.M):
            (names,) = re.findall(r"^License: (.*)$", paragraph, re.M)
            assert set(re.split(r" and (?!GCC-exception)", names)) <= standalone, names
    # Every text the folder ships is in it, as the component ships it; the GPL's by reference to
    # Debian's copy, and of GCC's copyright file the runtime library exception, which is what
    # its runtime files are under.
    unfolded = "\n".join(line[1:].rstrip() if line != " ." else "" for line in text.splitlines())
    assert "/usr/share/common-licenses/GPL-3" in text and "GCC RUNTIME LIBRARY EXCEPTION" in text
    texts = BUILD / arch / "dist" / "pdf-docinfo" / "licenses"
    for licence in sorted(texts.iterdir()):
        if licence.name in ("GPL-3.txt", "GCC-runtime-libraries.txt"):
            continue
        body = [line.rstrip() for line in licence.read_text(encoding="utf-8").strip().splitlines()]
        assert "\n".join(body) in unfolded, licence.name


def rpm_query(rpm, *what):
    return subprocess.run(["rpm", "-qp", *what, rpm], capture_output=True, text=True, check=True).stdout


@pytest.mark.parametrize("arch, debian_arch", [("x86_64", "amd64"), ("aarch64", "arm64")])
def test_rpm_files_modes_and_scripts(arch, debian_arch):
    rpm = RPMS[arch]
    assert rpm_query(rpm, "--scripts") == ""
    assert rpm_query(rpm, "--queryformat", "%{NAME} %{VERSION} %{RELEASE} %{ARCH}") == f"pdf-docinfo {facts(BUILD / arch)['version']} 1 {arch}"
    requires = rpm_query(rpm, "--requires").split("\n")
    # The C library's own libraries alone: the runtime's libraries are built into it.
    system = r"(libc|libm|libdl|libpthread|librt|libutil|ld-linux[-\w.]*)\.so|rpmlib\(|rtld\("
    assert [r for r in requires if r and not re.match(system, r)] == []
    # The same files as the .deb, but each format's own documents.
    dump = [line.split() for line in rpm_query(rpm, "--dump").splitlines()]
    paths = sorted(line[0].lstrip("/") for line in dump)
    debian_only = ("usr/share/doc/pdf-docinfo/copyright", "usr/share/doc/pdf-docinfo/changelog.Debian.gz",
                   "usr/share/lintian")
    deb = [p for p in deb_files(DEBS[debian_arch]) if not p.startswith(debian_only)]
    ours = [p for p in paths if not p.startswith(("usr/share/licenses/pdf-docinfo", "usr/share/doc/pdf-docinfo/"))]
    assert set(ours) <= set(deb) and set(deb) - set(ours) <= {"", "usr", "usr/bin", "usr/lib", "usr/share",
                                                              "usr/share/applications", "usr/share/doc",
                                                              "usr/share/man", "usr/share/man/man1",
                                                              "usr/share/man/ja", "usr/share/man/ja/man1"}
    assert "usr/share/licenses/pdf-docinfo/pdf-docinfo.txt" in paths
    # Modes: the program 0755, every other file 0644 (shared objects too), owned by root.
    for path, _, _, _, mode, owner, group, *_ in dump:
        kind = int(mode, 8) & 0o170000
        if kind == 0o100000:
            expected = 0o755 if path == "/usr/lib/pdf-docinfo/pdf-docinfo" else 0o644
            assert int(mode, 8) & 0o7777 == expected, path
        assert (owner, group) == ("root", "root"), path


def test_packages_made_under_a_strict_umask_have_every_directory_open_to_all(tmp_path):
    # The tarball and the .deb as cpack makes them for a builder whose umask is 077.
    packaged = subprocess.run(["cpack", "-G", "TXZ;DEB", "-B", tmp_path], cwd=BUILD / "x86_64",
                              capture_output=True, text=True, preexec_fn=lambda: os.umask(0o077))
    assert packaged.returncode == 0, packaged.stdout + packaged.stderr
    (deb,) = tmp_path.glob("*.deb")
    (tarball,) = tmp_path.glob("*.tar.xz")
    listed = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True, check=True).stdout
    with tarfile.open(tarball) as archive:
        modes = {m.name: m.mode for m in archive.getmembers() if m.isdir()}
    modes |= {line.split()[-1]: line.split()[0] for line in listed.splitlines() if line.startswith("d")}
    assert len(modes) > 20
    assert {path: mode for path, mode in modes.items() if mode not in (0o755, "drwxr-xr-x")} == {}


def test_lintian_and_rpmlint_find_nothing_unexplained():
    for deb in DEBS.values():
        done = subprocess.run(["lintian", "--fail-on", "error,warning", deb], capture_output=True, text=True)
        assert done.returncode == 0, done.stdout
    done = subprocess.run(["rpmlint", "-c", ROOT / "packaging/linux/rpmlint.toml", *RPMS.values()],
                          capture_output=True, text=True)
    assert re.findall(r"^.*: [EW]: .*$", done.stdout, re.M) == []
