#!/usr/bin/env python3
"""Kills the game with SIGKILL while it plays, and checks the progress store.

    python3 tests/kill/kill_test.py [--kills 30] [--seed 1] [--binary build/release/lanewise]

Each run plays one scenario headless on the same data directory: buying cars
in the garage, a School_Pro level script from tests/scripts (its `expect`
lines turned into `get`), or a burst of `put` writes. The run is killed at a
moment drawn from the seed: at a random time, right after a `store set` line,
or while the game is still opening its store (sometimes on a fresh data
directory). After each kill:

  * PRAGMA integrity_check on progress.db is "ok" and no file was set aside;
  * every write the trace printed in a frame that completed (a later frame's
    line followed it) is in the file; a write of the frame being played may
    or may not be, but nothing else may be;
  * the game itself, started again, reads the same values (`expect store`).

The seed fixes the scenarios and the kill moments; where in the game a kill
lands still depends on the machine's speed. Exit status 0 when every check
holds, 1 otherwise (the failing seed, run and data directory are kept).
"""
import argparse
import os
import random
import re
import selectors
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCRIPTS = ROOT / "tests" / "scripts"
TRACE = re.compile(r"^(\d+\.\d{3}) (\S+) ?(.*)$")
MISSING = object()


class Failure(Exception):
    pass


# ---- Scenarios: (scene, script text) ----

def garage(rng):
    lines = [f"put TotalCash {rng.randrange(0, 60000)}"]
    lines += [f"put Vehicle{n} 0" for n in (1, 2, 3) if rng.random() < 0.7]
    lines.append("frames 1")
    for _ in range(3):
        lines += ["press Right", "press Buy", "press Ok", f"frames {rng.randrange(1, 4)}"]
    if rng.random() < 0.5:
        lines += ["press SelectVehicle", "wait 0.3"]
    return "Garage", "\n".join(lines) + "\n"


def level(rng):
    files = sorted(SCRIPTS.glob("school_pro_level_*.lws"))
    out = []
    for raw in rng.choice(files).read_text().splitlines():
        words = raw.split()
        if words and words[0] == "expect":
            # Progress left by earlier runs changes what is on screen: look, don't insist.
            raw = "get " + " ".join(_unquoted_words(raw)[1:-1])
        out.append(raw)
    return "School_Pro", "\n".join(out) + "\n"


def _unquoted_words(line):
    return re.findall(r'"(?:\\.|[^"\\])*"|\S+', line)


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def writes(rng):
    lines = []
    for _ in range(rng.randrange(20, 120)):
        key = f"Kill{rng.randrange(0, 12)}"
        kind = rng.randrange(3)
        if kind == 0:
            value = str(rng.randrange(-2**31, 2**31))
        elif kind == 1:
            value = f"{rng.uniform(-1000, 1000):.3f}"
        else:
            value = quote("".join(rng.choice('ab "\\xé7') for _ in range(rng.randrange(0, 12))))
        lines.append(f"put {key} {value}")
        if rng.random() < 0.3:
            lines.append(f"del {key}")
        if rng.random() < 0.5:
            lines.append(f"frames {rng.randrange(1, 3)}")
    return "RunnerTest", "\n".join(lines) + "\n"


SCENARIOS = {"garage": garage, "level": level, "writes": writes}


# ---- Values as the trace prints them and as the file holds them ----

def unquote(text):
    out, i = [], 1
    while i < len(text) - 1:
        if text[i] == "\\" and i + 1 < len(text) - 1:
            i += 1
        out.append(text[i])
        i += 1
    return "".join(out)


def trace_value(text):
    if text.startswith('"'):
        return unquote(text)
    if re.fullmatch(r"-?\d+", text):
        return int(text)
    return float(text)


def same(file_value, text):
    want = trace_value(text)
    if isinstance(want, float):
        if not isinstance(file_value, float):
            return False
        if want != want:
            return file_value != file_value
        return abs(file_value - want) <= 1e-6 * max(1.0, abs(want))
    return type(file_value) is type(want) and file_value == want


def read_store(db_path, scratch):
    """integrity_check and every row, read from a copy of the files so that
    recovering the WAL does not tidy up what the next run finds."""
    if not db_path.exists():
        return {}
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)
    for suffix in ("", "-wal", "-shm", "-journal"):
        src = Path(str(db_path) + suffix)
        if src.exists():
            shutil.copyfile(src, scratch / ("progress.db" + suffix))
    con = sqlite3.connect(scratch / "progress.db")
    try:
        verdict = con.execute("PRAGMA integrity_check").fetchall()
        if verdict != [("ok",)]:
            raise Failure(f"integrity_check: {verdict}")
        if not con.execute("SELECT 1 FROM sqlite_master WHERE name = 'kv'").fetchall():
            return {}
        rows = {}
        for key, kind, value in con.execute("SELECT key, kind, value FROM kv"):
            if kind == 1:
                value = float("nan") if value is None else float(value)
            rows[key] = value
        return rows
    finally:
        con.close()


# ---- One run ----

def play(binary, data, scene, script, kill, env, timeout=60.0):
    """Runs the game; returns (trace lines, killed)."""
    script_file = data.parent / "run.lws"
    script_file.write_text(script)
    proc = subprocess.Popen([str(binary), "--data-dir", str(data), "--scene", scene, "--script", str(script_file)],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    lines, buf = [], b""
    started = time.monotonic()
    deadline = started + kill["after"] if kill["mode"] in ("time", "startup") else None
    seen_writes = 0
    killed = False
    sel = selectors.DefaultSelector()
    sel.register(proc.stdout, selectors.EVENT_READ)
    try:
        while True:
            now = time.monotonic()
            if now - started > timeout:
                raise Failure("the run did not end")
            if deadline is not None and now >= deadline:
                proc.send_signal(signal.SIGKILL)
                killed = True
                deadline = None
            wait = 0.05 if deadline is None else max(0.0, deadline - now)
            if not sel.select(wait):
                continue
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                break
            buf += chunk
            *done, buf = buf.split(b"\n")
            for raw in done:
                line = raw.decode(errors="replace")
                lines.append(line)
                if kill["mode"] == "write" and not killed and " store set " in line:
                    seen_writes += 1
                    if seen_writes == kill["nth"]:
                        proc.send_signal(signal.SIGKILL)
                        killed = True
    finally:
        sel.close()
        proc.stdout.close()
        rc = proc.wait()
    # A partial last line is dropped: the run died writing it.
    if not killed and rc not in (0, 1):
        raise Failure(f"the game ended with status {rc}")
    return lines, killed and rc == -signal.SIGKILL


def apply_trace(model, lines, killed):
    """Folds a run's writes into the model: key -> set of texts it may hold.

    A write is certain once a line of a later frame follows it, or when the
    run ended by itself; the frame still running at a kill is uncertain."""
    writes = []
    last_time = None
    for line in lines:
        m = TRACE.match(line)
        if not m:
            continue
        t, kind, rest = float(m.group(1)), m.group(2), m.group(3)
        if kind == "store":
            if rest.startswith("set "):
                key, _, value = rest[4:].partition(" ")
                writes.append((t, key, value))
            elif rest.startswith("delete "):
                writes.append((t, rest[7:], MISSING))
        last_time = t
    for t, key, value in writes:
        certain = not killed or (last_time is not None and t < last_time)
        if certain:
            model[key] = {value}
        else:
            model.setdefault(key, {MISSING}).add(value)
    return len(writes)


def check(model, rows, data):
    aside = sorted(p.name for p in data.glob("progress.db.corrupt-*"))
    if aside:
        raise Failure(f"the store was set aside: {aside}")
    checked = 0
    for key, allowed in sorted(model.items()):
        have = rows.get(key, MISSING)
        ok = any((have is MISSING) if a is MISSING else (have is not MISSING and same(have, a)) for a in allowed)
        if not ok:
            shown = ["missing" if a is MISSING else a for a in allowed]
            raise Failure(f"{key} is {'missing' if have is MISSING else repr(have)}, expected one of {shown}")
        checked += 1
    # What is there now is what the next run starts from.
    for key in list(model):
        have = rows.get(key, MISSING)
        model[key] = {next(a for a in model[key] if (have is MISSING) == (a is MISSING)
                           and (a is MISSING or same(have, a)))}
    return checked


def game_reads(binary, data, model, env):
    """The game, started again, sees every value."""
    lines = []
    for key, (value,) in sorted(model.items()):
        lines.append(f"expect store {key} {'missing' if value is MISSING else value}")
    lines.append("quit")
    script = data.parent / "verify.lws"
    script.write_text("\n".join(lines) + "\n")
    r = subprocess.run([str(binary), "--data-dir", str(data), "--scene", "RunnerTest", "--script", str(script)],
                       capture_output=True, text=True, env=env, timeout=60)
    if r.returncode != 0:
        raise Failure(f"the restarted game reads otherwise (status {r.returncode}): {r.stderr.strip()[-400:]}")
    apply_trace(model, r.stdout.splitlines(), killed=False)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--kills", type=int, default=30, help="how many runs to kill (default 30)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--binary", default=str(ROOT / "build" / "release" / "lanewise"))
    ap.add_argument("--keep", action="store_true", help="keep the data directory even when all is well")
    args = ap.parse_args()
    binary = Path(args.binary).resolve()
    if not binary.exists():
        print(f"kill: {binary} not built (bash scripts/build.sh release)", file=sys.stderr)
        return 2

    rng = random.Random(args.seed)
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    work = Path(tempfile.mkdtemp(prefix="lanewise-kill-"))
    data = work / "data"
    started = time.monotonic()

    model = {}
    kills = runs = values = writes_seen = fresh = 0
    name, kill = "", {"mode": "none"}
    try:
        # How long each scenario runs when left alone, and how many writes it makes.
        timing = {}
        for name, make in SCENARIOS.items():
            scene, script = make(random.Random(0))
            t0 = time.monotonic()
            lines, _ = play(binary, work / "calibrate", scene, script, kill, env)
            timing[name] = (time.monotonic() - t0, max(1, sum(" store set " in l for l in lines)))
            shutil.rmtree(work / "calibrate", ignore_errors=True)
        while kills < args.kills:
            runs += 1
            if runs > args.kills * 4:
                raise Failure("runs keep ending before the kill")
            name = rng.choice(sorted(SCENARIOS))
            scene, script = SCENARIOS[name](rng)
            duration, n_writes = timing[name]
            r = rng.random()
            if r < 0.15:
                if rng.random() < 0.5:
                    shutil.rmtree(data, ignore_errors=True)
                    model = {}
                    fresh += 1
                kill = {"mode": "startup", "after": rng.uniform(0.0, 0.03)}
            elif r < 0.55:
                kill = {"mode": "write", "nth": rng.randrange(1, n_writes + 1)}
            else:
                kill = {"mode": "time", "after": rng.uniform(0.0, duration * 1.1)}
            lines, killed = play(binary, data, scene, script, kill, env)
            writes_seen += apply_trace(model, lines, killed)
            kills += killed
            values += check(model, read_store(data / "progress.db", work / "copy"), data)
            game_reads(binary, data, model, env)
            values += len(model)
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"kill: FAILED on run {runs} (seed {args.seed}, scenario {name}, {kill}): {e}")
        print(f"kill: data directory kept in {data}; the run's script is {work / 'run.lws'}")
        return 1
    finally:
        elapsed = time.monotonic() - started
    print(f"kill summary: {kills} kills in {runs} runs (seed {args.seed}, {fresh} on a fresh store), "
          f"{writes_seen} writes traced, {values} values checked, integrity ok {runs} times, {elapsed:.0f} s")
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
