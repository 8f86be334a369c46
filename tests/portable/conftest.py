import pytest

from distro import package_roots, targets


def pytest_sessionstart(session):
    if not targets():
        raise pytest.UsageError("no target: run the portable suite with tools/test-portable.sh")


def pytest_generate_tests(metafunc):
    # Every test runs in each distribution; a test that asks for "anywhere" runs under qemu too.
    if "target" in metafunc.fixturenames:
        chosen = [t for t in targets() if t.kind == "chroot" or "anywhere" in metafunc.fixturenames]
        metafunc.parametrize("target", chosen, ids=[t.name for t in chosen])
    # The packages are installed once per root, for the tests of a module.
    if "package_root" in metafunc.fixturenames:
        roots = package_roots()
        metafunc.parametrize("package_root", [path for _, path in roots], ids=[name for name, _ in roots],
                             scope="module")


@pytest.fixture
def anywhere():
    """Marks a test of the short set that also runs on arm64 under qemu."""
