"""The tool started as the desktop entry starts it: in a new window of a real terminal
emulator (xterm under Xvfb), which closes the moment the tool ends. A failure's report stays on
screen until Enter; a completed run is unchanged."""

import os
import subprocess
import time

import pytest

from tool import CLOSING, NOTHING_DESCRIBING, PROMPT, ROOT, SHOWING, TOOL, echo, pdf_bytes

from targets import NATIVE  # noqa: E402

# The desktop entry as the build makes it.
ENTRY = NATIVE / "documents" / "pdf-docinfo.desktop"


@pytest.fixture(scope="module")
def display(tmp_path_factory):
    """A display of its own: Xvfb picks a free number and tells it once it takes connections."""
    log = tmp_path_factory.mktemp("xvfb") / "xvfb.log"
    read, write = os.pipe()
    with open(log, "wb") as errors:
        # -noreset: the server would refuse connections for a moment after each window closed.
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp",
                                   "-screen", "0", "800x600x24"], pass_fds=[write],
                                  stdin=subprocess.DEVNULL, stdout=errors, stderr=errors)
    os.close(write)
    # The number, then a line end: the pipe stays open until both are written (Xvfb ends when it
    # cannot write them).
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        assert chunk, log.read_text()
        number += chunk
    yield f":{number.decode().strip()}", server, log
    server.terminate()
    server.wait()
    os.close(read)


class Window:
    """xterm running the desktop entry's command for `path`, its screen logged to a file."""

    def __init__(self, display, directory, path):
        name, server, server_log = display
        exec_line = next(line for line in ENTRY.read_text().splitlines() if line.startswith("Exec="))
        command = [str(TOOL) if word == "pdf-docinfo" else str(path) if word == "%f" else word
                   for word in exec_line[len("Exec="):].split()]
        self.env = dict(os.environ, DISPLAY=name)
        self.log = directory / "screen.log"
        errors = directory / "xterm.log"
        with open(errors, "wb") as error_file:
            self.xterm = subprocess.Popen(["xterm", "-l", "-lf", str(self.log), "-e", *command],
                                          cwd=directory, env=self.env, stdin=subprocess.DEVNULL,
                                          stdout=error_file, stderr=error_file)
        # The window, once xterm has mapped it.
        deadline = time.monotonic() + 30
        found = ""
        while not found:
            state = (f"Xvfb {'running' if server.poll() is None else 'ended'}: {server_log.read_text()}\n"
                     f"xterm {self.xterm.poll()}: {errors.read_text(errors='replace')}")
            assert time.monotonic() < deadline and self.xterm.poll() is None, state
            found = subprocess.run(["xdotool", "search", "--pid", str(self.xterm.pid)], env=self.env,
                                   capture_output=True, text=True, timeout=30).stdout
            time.sleep(0.1)
        self.window = found.split()[0]

    def screen(self):
        return self.log.read_bytes().decode().replace("\r\n", "\n") if self.log.exists() else ""

    def wait_for(self, text, timeout=30):
        deadline = time.monotonic() + timeout
        while text not in self.screen():
            assert time.monotonic() < deadline, self.screen()
            time.sleep(0.1)

    def type_line(self, text):
        """Types `text` and the line end. A line that the terminal echoes is seen through: on a
        busy machine the line end's key is now and then lost on its way, and the tool would wait
        for it for ever, so it is pressed again when its echo has not come within seconds."""
        before = self.screen()
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], env=self.env, check=True,
                       timeout=30)
        # The line end may end the tool, and the window with it, while the key is still down.
        subprocess.run(["xdotool", "type", "--window", self.window, text + "\n"], env=self.env,
                       timeout=30)
        if not text:
            return
        for _ in range(5):
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                if self.screen().startswith(before + text + "\n") or self.xterm.poll() is not None:
                    return
                time.sleep(0.1)
            subprocess.run(["xdotool", "key", "--window", self.window, "Return"], env=self.env, timeout=30)
        raise AssertionError(f"the line end never reached the terminal: {self.screen()!r}")

    def closes(self, timeout=30):
        try:
            self.xterm.wait(timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    def close(self):
        if self.xterm.poll() is None:
            self.xterm.kill()
            self.xterm.wait()


@pytest.fixture
def window(display, tmp_path):
    opened = []

    def open_window(path):
        opened.append(Window(display, tmp_path, path))
        return opened[-1]
    yield open_window
    for w in opened:
        w.close()


def test_failure_stays_on_screen_until_enter(window, tmp_path):
    (tmp_path / "broken.pdf").write_bytes(b"not a PDF")
    w = window(tmp_path / "broken.pdf")
    w.wait_for(PROMPT)
    w.type_line("x")
    w.wait_for(CLOSING)
    assert not w.closes(timeout=2)
    screen = w.screen()
    assert screen.index("pypdf.errors.") < screen.rindex(CLOSING)
    assert screen.startswith(echo(tmp_path / "broken.pdf") + PROMPT + "x\n" + SHOWING)
    w.type_line("")
    assert w.closes()


def test_completed_run_is_unchanged(window, tmp_path):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes(info="/Author (Someone)"))
    w = window(tmp_path / "report.pdf")
    w.wait_for(PROMPT)
    w.type_line("x")
    w.wait_for(CLOSING)
    assert w.screen() == (echo(tmp_path / "report.pdf") + PROMPT + "x\n" + SHOWING + "/Author : Someone\n" +
                          NOTHING_DESCRIBING + CLOSING)
    assert not w.closes(timeout=1)
    w.type_line("")
    assert w.closes()
