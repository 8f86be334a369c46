"""The tool started as the desktop entry starts it: in a new window of a real terminal
emulator (xterm under Xvfb), which closes the moment the tool ends. A failure's report stays on
screen until Enter; a completed run is unchanged."""

import os
import subprocess
import time

import pytest

from tool import CLOSING, PROMPT, ROOT, SHOWING, TOOL, echo, pdf_bytes

ENTRY = ROOT / "packaging" / "pdf-docinfo.desktop"


@pytest.fixture(scope="module")
def display():
    """A display of its own: Xvfb picks a free number and tells it."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0",
                               "800x600x24"], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    os.close(read)
    yield f":{number}"
    server.terminate()
    server.wait()


class Window:
    """xterm running the desktop entry's command for `path`, its screen logged to a file."""

    def __init__(self, display, directory, path):
        exec_line = next(line for line in ENTRY.read_text().splitlines() if line.startswith("Exec="))
        command = [str(TOOL) if word == "pdf-docinfo" else str(path) if word == "%f" else word
                   for word in exec_line[len("Exec="):].split()]
        self.env = dict(os.environ, DISPLAY=display)
        self.log = directory / "screen.log"
        self.xterm = subprocess.Popen(["xterm", "-l", "-lf", str(self.log), "-e", *command],
                                      cwd=directory, env=self.env, stderr=subprocess.DEVNULL)
        self.window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(self.xterm.pid)],
                                     env=self.env, capture_output=True, text=True, timeout=30,
                                     check=True).stdout.split()[0]

    def screen(self):
        return self.log.read_bytes().decode().replace("\r\n", "\n") if self.log.exists() else ""

    def wait_for(self, text, timeout=30):
        deadline = time.monotonic() + timeout
        while text not in self.screen():
            assert time.monotonic() < deadline, self.screen()
            time.sleep(0.1)

    def type_line(self, text):
        def xdotool(*words):
            subprocess.run(["xdotool", *words], env=self.env, check=True, timeout=30)
        xdotool("windowfocus", "--sync", self.window)
        if text:
            xdotool("type", "--window", self.window, text)
        xdotool("key", "--window", self.window, "Return")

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
    assert w.screen() == echo(tmp_path / "report.pdf") + PROMPT + "x\n" + SHOWING + "/Author : Someone\n" + CLOSING
    assert not w.closes(timeout=1)
    w.type_line("")
    assert w.closes()
