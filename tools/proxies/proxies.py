#!/usr/bin/python3
"""Debian's real proxy daemons on free loopback ports, for the proxy tests.

    proxies.py start --state-dir DIR
        Writes each daemon's config into DIR (from the templates beside this
        file), starts the daemons in the background, each in a session of its
        own with its output in DIR/NAME.log, and waits until every port takes
        connections (10 s at most). Then DIR/proxies.env holds NAME=VALUE
        lines and DIR/pids "NAME PID" lines. Does nothing when the daemons in
        DIR still run and answer. Exit 0 when all run; 1, with the failed
        ones named on stderr and the others stopped again, when any failed.
    proxies.py stop --state-dir DIR
        Ends the daemons listed in DIR/pids (SIGTERM to each session, then
        SIGKILL to whatever is left of it) and removes pids and proxies.env.
        Exit 0, also with nothing to stop.

The daemons, all on 127.0.0.1, for clients from 127.0.0.0/8:

    DANTE_PORT           danted: SOCKS4, SOCKS4A and SOCKS5 without a login
                         (CONNECT and BIND)
    DANTE_AUTH_PORT      danted: SOCKS5 with username/password only
    MICROSOCKS_PORT      microsocks: SOCKS5 with username/password
    TINYPROXY_AUTH_PORT  tinyproxy: HTTP CONNECT with Basic auth
    TINYPROXY_PORT       tinyproxy: HTTP CONNECT without a login

PROXY_HOST, PROXY_USER and PROXY_PASSWORD in proxies.env give the address and
the login that the password proxies accept (from credentials.env beside this
file; danted checks it against the system user that scripts/setup.sh adds).
danted and tinyproxy only connect to 127.0.0.0/8 (tinyproxy: also
"localhost"); microsocks cannot be limited so. danted binds for a connection
from 127.0.0.0/8 or from any host (0.0.0.0) and listens on 127.0.0.1 only.
"""

from __future__ import annotations

import argparse
import contextlib
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import time
from typing import Callable

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import peerdaemon as pd  # noqa: E402
from peerdaemon import HOST, write_file  # noqa: E402

START_WAIT = 10.0
TERM_WAIT = 3.0
KILL_WAIT = 2.0
POLL = 0.05
TRIES = 3               # a daemon that dies at once gets a new port this often

BINARIES = {"danted": "/usr/sbin/danted", "microsocks": "/usr/bin/microsocks",
            "tinyproxy": "/usr/bin/tinyproxy"}


def load_credentials() -> dict[str, str]:
    values = {}
    with open(os.path.join(HERE, "credentials.env"), encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, _, value = line.partition("=")
                values[name] = value
    return values


CREDENTIALS = load_credentials()
USER = CREDENTIALS["PROXY_USER"]
PASSWORD = CREDENTIALS["PROXY_PASSWORD"]


def fill(template: str, target: str, values: dict[str, str]) -> str:
    with open(os.path.join(HERE, template), encoding="ascii") as f:
        text = f.read()
    for name, value in values.items():
        text = text.replace(f"@{name}@", value)
    with open(target, "w", encoding="ascii") as f:
        f.write(text)
    return target


# --- the daemons ---------------------------------------------------------------

def dante(method: str) -> Callable[[str, str, int], list[str]]:
    def command(state_dir: str, name: str, port: int) -> list[str]:
        conf = fill("danted.conf.in", os.path.join(state_dir, f"{name}.conf"),
                    {"PORT": str(port), "METHOD": method})
        return [BINARIES["danted"], "-f", conf, "-p", os.path.join(state_dir, f"{name}.pid")]
    return command


def microsocks(state_dir: str, name: str, port: int) -> list[str]:
    return [BINARIES["microsocks"], "-i", HOST, "-p", str(port), "-u", USER, "-P", PASSWORD]


def tinyproxy(auth: bool) -> Callable[[str, str, int], list[str]]:
    def command(state_dir: str, name: str, port: int) -> list[str]:
        # A filter file of its own: a daemon that read the file while another one was writing it would deny
        # every target (FilterDefaultDeny).
        filter_file = os.path.join(state_dir, f"{name}.filter")
        shutil.copyfile(os.path.join(HERE, "tinyproxy.filter"), filter_file)
        conf = fill("tinyproxy.conf.in", os.path.join(state_dir, f"{name}.conf"),
                    {"PORT": str(port), "FILTER": filter_file,
                     "BASICAUTH": f"BasicAuth {USER} {PASSWORD}" if auth else ""})
        return [BINARIES["tinyproxy"], "-d", "-c", conf]
    return command


# name -> (proxies.env key, command maker)
DAEMONS: dict[str, tuple[str, Callable[[str, str, int], list[str]]]] = {
    "dante": ("DANTE_PORT", dante("none")),
    "dante-auth": ("DANTE_AUTH_PORT", dante("username")),
    "microsocks": ("MICROSOCKS_PORT", microsocks),
    "tinyproxy-auth": ("TINYPROXY_AUTH_PORT", tinyproxy(True)),
    "tinyproxy": ("TINYPROXY_PORT", tinyproxy(False)),
}


# --- processes ---------------------------------------------------------------

def free_ports(count: int) -> list[int]:
    """Ports the system hands out now, all different (held until all are had)."""
    socks = []
    try:
        for _ in range(count):
            sock = socket.socket()
            sock.bind((HOST, 0))
            socks.append(sock)
        return [s.getsockname()[1] for s in socks]
    finally:
        for sock in socks:
            sock.close()


def answers(port: int) -> bool:
    return pd.answers((HOST, port), timeout=0.5)


def proc_stat(pid: int) -> tuple[str, int] | None:
    """(state letter, session id) of a process, None when there is none."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return fields[0], int(fields[3])
    except (OSError, IndexError, ValueError):
        return None


def alive(pid: int) -> bool:
    """Running; a zombie that nobody reaps does not count."""
    stat = proc_stat(pid)
    return stat is not None and stat[0] not in ("Z", "X")


def session_members(sids: set[int]) -> list[int]:
    """The daemons' processes still running in these sessions."""
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = proc_stat(int(entry))
            if stat and stat[1] in sids and stat[0] not in ("Z", "X") and ours(int(entry)):
                pids.append(int(entry))
    return pids


def ours(pid: int) -> bool:
    """One of the daemons or their children (not a reused pid)."""
    try:
        with open(f"/proc/{pid}/comm", encoding="ascii", errors="replace") as f:
            return f.read().strip() in BINARIES
    except OSError:
        return False


def end_sessions(sids: set[int]) -> None:
    """Every process in these sessions (each daemon leads its own) ends."""
    for sig, wait in ((signal.SIGTERM, TERM_WAIT), (signal.SIGKILL, KILL_WAIT)):
        members = session_members(sids)
        if not members:
            return
        for pid in members:
            with contextlib.suppress(OSError):
                os.kill(pid, sig)
        deadline = time.monotonic() + wait
        while session_members(sids) and time.monotonic() < deadline:
            time.sleep(POLL)
    left = session_members(sids)
    if left:
        print(f"proxies: still running after SIGKILL: {left}", file=sys.stderr)


def reap(procs: list[subprocess.Popen]) -> None:
    for proc in procs:
        with contextlib.suppress(subprocess.TimeoutExpired):
            proc.wait(timeout=0)


def log_tail(path: str, lines: int = 5) -> str:
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return "".join(f.readlines()[-lines:]).rstrip()
    except OSError:
        return ""


# --- state files -------------------------------------------------------------

def read_pairs(path: str, sep: str) -> dict[str, str]:
    pairs = {}
    with contextlib.suppress(OSError), open(path, encoding="ascii") as f:
        for line in f:
            name, _, value = line.strip().partition(sep)
            if name and value:
                pairs[name] = value
    return pairs


def write_pids(state_dir: str, pids: dict[str, int]) -> None:
    write_file(os.path.join(state_dir, "pids"),
               "".join(f"{name} {pid}\n" for name, pid in pids.items()))


def recorded_pids(state_dir: str) -> dict[str, int]:
    pids = {}
    for name, value in read_pairs(os.path.join(state_dir, "pids"), " ").items():
        with contextlib.suppress(ValueError):
            pids[name] = int(value)
    return pids


def dir_lock(state_dir: str) -> contextlib.AbstractContextManager[None]:
    return pd.folder_lock(state_dir, f"state folder {state_dir}", POLL)


# --- start and stop ----------------------------------------------------------

def running(state_dir: str) -> bool:
    """The daemons recorded in state_dir all run and answer."""
    pids = recorded_pids(state_dir)
    env = read_pairs(os.path.join(state_dir, "proxies.env"), "=")
    if set(pids) != set(DAEMONS):
        return False
    for name, (key, _) in DAEMONS.items():
        if not (alive(pids[name]) and ours(pids[name])):
            return False
        if not env.get(key, "").isdigit() or not answers(int(env[key])):
            return False
    return True


def missing_requirements() -> list[str]:
    problems = [f"{path} is missing" for path in BINARIES.values() if not os.access(path, os.X_OK)]
    try:
        pwd.getpwnam(USER)
    except KeyError:
        problems.append(f"system user {USER} is missing (danted checks its password)")
    return problems


def launch(state_dir: str, name: str, port: int) -> subprocess.Popen:
    _, command = DAEMONS[name]
    argv = command(state_dir, name, port)
    with open(os.path.join(state_dir, f"{name}.log"), "ab") as out:
        return subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT, start_new_session=True)


def launch_all(state_dir: str) -> tuple[dict[str, int], dict[str, subprocess.Popen], list[str]]:
    """Starts every daemon and waits for its port; (ports, processes, failures)."""
    ports = dict(zip(DAEMONS, free_ports(len(DAEMONS))))
    procs: dict[str, subprocess.Popen] = {}
    tries = dict.fromkeys(DAEMONS, 1)
    for name in DAEMONS:
        procs[name] = launch(state_dir, name, ports[name])
    write_pids(state_dir, {n: p.pid for n, p in procs.items()})
    waiting = set(DAEMONS)
    failed: list[str] = []
    deadline = time.monotonic() + START_WAIT
    while waiting and time.monotonic() < deadline:
        for name in sorted(waiting):
            proc = procs[name]
            if proc.poll() is None:
                if answers(ports[name]):
                    waiting.discard(name)
                continue
            if tries[name] >= TRIES:    # gave up: it dies every time
                waiting.discard(name)
                failed.append(f"{name} exited with status {proc.returncode}: "
                              f"{log_tail(os.path.join(state_dir, name + '.log'))}")
                continue
            tries[name] += 1            # the port was taken meanwhile, perhaps
            ports[name] = free_ports(1)[0]
            procs[name] = launch(state_dir, name, ports[name])
            write_pids(state_dir, {n: p.pid for n, p in procs.items()})
        time.sleep(POLL)
    failed += [f"{name} does not answer on port {ports[name]} after {START_WAIT:.0f} s"
               for name in sorted(waiting)]
    return ports, procs, failed


def start(state_dir: str) -> int:
    os.makedirs(state_dir, exist_ok=True)
    problems = missing_requirements()
    if problems:
        for problem in problems:
            print(f"proxies: {problem}; run scripts/setup.sh", file=sys.stderr)
        return 1
    with dir_lock(state_dir):
        if running(state_dir):
            return 0
        stop_recorded(state_dir)
        ports, procs, failed = launch_all(state_dir)
        if failed:
            for line in failed:
                print(f"proxies: {line}", file=sys.stderr)
            stop_recorded(state_dir)
            reap(list(procs.values()))
            return 1
        lines = [f"PROXY_HOST={HOST}"]
        lines += [f"{key}={ports[name]}" for name, (key, _) in DAEMONS.items()]
        lines += [f"PROXY_USER={USER}", f"PROXY_PASSWORD={PASSWORD}"]
        write_file(os.path.join(state_dir, "proxies.env"), "\n".join(lines) + "\n")
    return 0


def stop_recorded(state_dir: str) -> None:
    end_sessions(set(recorded_pids(state_dir).values()))
    for name in ("pids", "proxies.env"):
        with contextlib.suppress(FileNotFoundError):
            os.remove(os.path.join(state_dir, name))


def stop(state_dir: str) -> int:
    if not os.path.isdir(state_dir):
        return 0
    with dir_lock(state_dir):
        stop_recorded(state_dir)
    return 0


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description="Loopback proxy daemons for tests.")
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("start", "stop"):
        sub.add_parser(name).add_argument("--state-dir", required=True)
    args = parser.parse_args(argv)
    state_dir = os.path.abspath(args.state_dir)
    if args.command == "start":
        return start(state_dir)
    return stop(state_dir)


if __name__ == "__main__":
    sys.exit(main())
