#!/usr/bin/env python3
"""Runs an installer built from the sample manifest (sample/launcher.json) the way `make run` does:
a code host on loopback that serves the sample recomp (sample/recomp) and its extra source
(sample/assets) as the code host's zip archives, a sample game in a Steam library of a home
folder of its own, and the installer pointed at them. Everything stays in the work folder, which
starts afresh each time; nothing comes from the internet. Everything it starts - the installer,
the setup, a launcher played, the code host - ends when the installer's window closes.

    sample.py INSTALLER [--work DIR] [-- INSTALLER ARGUMENTS...]
"""

import argparse
import http.server
import io
import os
import random
import secrets
import shutil
import signal
import subprocess
import sys
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(os.path.dirname(HERE), "sample")

# The repositories the sample manifest names, and the folders that hold their trees.
REPOS = {
    "sample/quillon-recomp": os.path.join(SAMPLE, "recomp"),
    "sample/quillon-assets": os.path.join(SAMPLE, "assets"),
}
# The extra source carries filler that deflate cannot shrink, and is sent at this pace, so that
# the work screen shows a download's figures for a moment.
FILLER = 3 * 1000 * 1000
PACE = 2 * 1000 * 1000  # bytes a second


def archive(repo, ref):
    """The code host's zip archive of repo at ref: one top-level folder "<name>-<ref>/" holding
    the tree, file modes kept."""
    name = repo.split("/")[-1]
    top = f"{name}-{ref}/"
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        folder = REPOS[repo]
        for base, dirs, files in os.walk(folder):
            dirs.sort()
            for f in sorted(files):
                path = os.path.join(base, f)
                info = zipfile.ZipInfo(top + os.path.relpath(path, folder).replace(os.sep, "/"))
                info.create_system = 3  # Unix: the mode below is read
                info.external_attr = (os.stat(path).st_mode & 0xFFFF) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as src:
                    z.writestr(info, src.read())
        if repo == "sample/quillon-assets":
            rnd = random.Random(1)
            info = zipfile.ZipInfo(top + "filler.bin")
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            z.writestr(info, rnd.randbytes(FILLER))
    return out.getvalue()


class Host(http.server.BaseHTTPRequestHandler):
    """Source archives at /OWNER/NAME/archive/REF.zip and an empty release list at
    /repos/OWNER/NAME/releases; everything else is 404."""

    protocol_version = "HTTP/1.1"

    def do_GET(self):
        path = self.path.split("?")[0]
        parts = path.strip("/").split("/")
        if len(parts) == 4 and parts[2] == "archive" and parts[3].endswith(".zip"):
            repo = parts[0] + "/" + parts[1]
            if repo in REPOS:
                body = archive(repo, parts[3][: -len(".zip")])
                slow = repo == "sample/quillon-assets"
                return self.answer(200, "application/zip", body, slow)
        if len(parts) == 4 and parts[0] == "repos" and parts[3] == "releases":
            return self.answer(200, "application/json", b"[]")
        self.answer(404, "text/plain", b"Not Found\n")

    def answer(self, code, kind, body, slow=False):
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        step = PACE // 10 if slow else len(body)
        try:
            for at in range(0, len(body), max(step, 1)):
                self.wfile.write(body[at : at + step])
                if slow:
                    time.sleep(0.1)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the installer stopped the download

    def log_message(self, fmt, *args):
        pass  # the installer's own log tells what was asked


def stage(work):
    """A fresh work folder: a home folder whose Steam library holds the sample game, and a
    configuration folder for the installer's state and log. The home's paths."""
    if os.path.isdir(work):
        shutil.rmtree(work)
    home = os.path.join(work, "home")
    game = os.path.join(home, ".local", "share", "Steam", "steamapps", "common", "Quillon")
    os.makedirs(game)
    with open(os.path.join(game, "QUILLON.DAT"), "wb") as f:
        f.write(b"QUILLON sample game data\n")
    for pak in ("INTRO.PAK", "WORLD.PAK", "MUSIC.PAK"):
        with open(os.path.join(game, pak), "wb") as f:
            f.write(b"PAK\n")
    os.makedirs(os.path.join(work, "config"))
    return home, game


def ours(token):
    """The ids of the processes that carry token in their environment: everything the run
    started, in whatever session or process group it went on."""
    found = []
    mark = ("SAMPLE_RUN=" + token).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if mark in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass  # gone already, or not ours to read
    return found


def end_all(token):
    """Ends every process of the run: asked first, then made to."""
    for sig, wait in ((signal.SIGTERM, 2.0), (signal.SIGKILL, 1.0)):
        pids = ours(token)
        if not pids:
            return
        for pid in pids:
            try:
                os.kill(pid, sig)
            except OSError:
                pass
        deadline = time.time() + wait
        while time.time() < deadline and ours(token):
            time.sleep(0.05)


def main():
    argv = sys.argv[1:]
    extra = []
    if "--" in argv:
        at = argv.index("--")
        argv, extra = argv[:at], argv[at + 1 :]
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0], epilog="after --: arguments for the installer")
    ap.add_argument("installer", help="the installer built from sample/launcher.json")
    ap.add_argument("--work", default=os.path.join("build", "run", "sample"), help="the folder everything goes in")
    opts = ap.parse_args(argv)

    work = os.path.abspath(opts.work)
    home, game = stage(work)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Host)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"

    token = secrets.token_hex(8)
    env = dict(os.environ)
    # The display's key stays where it was, though the home folder moves.
    if "XAUTHORITY" not in env and os.path.isfile(os.path.expanduser("~/.Xauthority")):
        env["XAUTHORITY"] = os.path.expanduser("~/.Xauthority")
    env.update(
        {
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(work, "config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "RECOMP_WEB_URL": url,
            "RECOMP_API_URL": url + "repos/",
            "SAMPLE_RUN": token,
        }
    )
    print(f"sample: the code host serves the sample recomp at {url}")
    print(f"sample: the sample game is in {game}")
    print(f"sample: the installer builds into {os.path.join(home, 'recomp')}")
    sys.stdout.flush()

    status = 1
    prog = None
    stop = threading.Event()

    def interrupted(signum, frame):
        stop.set()
        if prog and prog.poll() is None:
            prog.terminate()

    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)
    try:
        # A process group of its own: what it starts is ended with it, and a Ctrl-C in the
        # terminal reaches this script, which ends it.
        prog = subprocess.Popen([os.path.abspath(opts.installer)] + extra, env=env, process_group=0)
        status = prog.wait()
    finally:
        end_all(token)
        server.shutdown()
        server.server_close()
    if stop.is_set():
        status = 130
    print(f"sample: the installer ended (status {status}); everything it started has ended too")
    return status


if __name__ == "__main__":
    sys.exit(main())
