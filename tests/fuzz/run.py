#!/usr/bin/env python3
"""Builds the libFuzzer targets with clang and runs each for a while.

    python3 tests/fuzz/run.py [--seconds 60] [--only script,town] [--keep DIR] [--seed 1]

Each target starts from seeds copied out of the tree (scripts, content files,
store files made here) into a fresh corpus, with a dictionary of the words
those seeds use. The targets run side by side. A crash, a broken promise, a
sanitizer report, a slow input or a memory blow-up is a finding: its input is
kept under BUILD/findings/ and the command that replays it is printed.
Exit status: 0 when nothing was found, 1 on findings, 2 when building fails.
"""
import argparse
import json
import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
ASSETS = ROOT / "assets"
APP_ID = 0x4C4E5753  # 'LNWS', the store's application_id
SCHEMA = 1

TARGETS = ["script", "vehicles", "town", "course", "driving_school", "parking", "parking_two", "screen", "theme", "links", "store_file",
           "store_values"]


def json_seeds(*files):
    return [(f.name, f.read_bytes()) for f in files]


def store_file(path, rows, app_id=APP_ID, version=SCHEMA):
    db = sqlite3.connect(path)
    db.execute("PRAGMA journal_mode = WAL")
    db.execute("CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID")
    db.execute(f"PRAGMA application_id = {app_id}")
    db.execute(f"PRAGMA user_version = {version}")
    db.executemany("INSERT INTO kv VALUES (?, ?, ?)", rows)
    db.commit()
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    return Path(path).read_bytes()


def store_file_seeds(work):
    rows = [("TotalCash", 0, 2030), ("Name", 2, "Ana"), ("Volume", 1, 0.5), ("levels", 0, 3),
            ("Car0", 0, 1), ("Nan", 1, None)]
    seeds = []
    for i, (r, app, ver) in enumerate([([], APP_ID, SCHEMA), (rows, APP_ID, SCHEMA), (rows, 7, SCHEMA),
                                       (rows, APP_ID, 9), ([("TotalCash", 5, b"x")], APP_ID, SCHEMA)]):
        seeds.append((f"store{i}.db", store_file(work / f"seed{i}.db", r, app, ver)))
    seeds.append(("empty.db", b""))
    return seeds


def record(kind, value, key):
    key = key.encode()
    if isinstance(value, bool) or value is None:
        return struct.pack("<bBB", kind, 4, len(key)) + key
    if isinstance(value, int):
        return struct.pack("<bBB", kind, 0, len(key)) + key + struct.pack("<q", value)
    if isinstance(value, float):
        return struct.pack("<bBB", kind, 1, len(key)) + key + struct.pack("<d", value)
    data = value.encode() if isinstance(value, str) else value
    return struct.pack("<bBB", kind, 2 if isinstance(value, str) else 3, len(key)) + key + bytes([len(data)]) + data


def store_value_seeds():
    return [
        ("ints", record(0, 2030, "TotalCash") + record(0, -1, "levels") + record(0, 2**31 - 1, "max")),
        ("floats", record(1, 0.5, "Volume") + record(1, -0.0, "z") + record(1, 3, "i") + record(1, None, "nan")),
        ("texts", record(2, "Ana", "Name") + record(2, 'say "hi" \\ there', "q") + record(2, "", "e")),
        ("bad", record(0, 2**40, "big") + record(3, b"\0\1", "blob") + record(2, 7, "kind")),
    ]


def script_seeds():
    seeds = [(f.name, f.read_bytes()) for f in sorted((ROOT / "tests" / "scripts").glob("*.lws"))]
    seeds.append(("values.lws", b'put A 12\nput B 0.5\nput C "x \\" y"\nput D -7\ndel A\nget store B\n'))
    # Numbers at the edges of how a float is printed.
    seeds.append(("numbers.lws", b"put A 0.00001\nput B 123456789012345678.5\nput C -0.0\nput D 2147483647\n"))
    return seeds


def seeds_for(target, work):
    screens = sorted(f for f in (ASSETS / "screens").glob("*.json") if f.name != "theme.json")
    return {
        "script": script_seeds,
        "vehicles": lambda: json_seeds(ASSETS / "vehicles.json"),
        "town": lambda: json_seeds(ASSETS / "town.json"),
        "course": lambda: json_seeds(ASSETS / "school_pro.json"),
        "driving_school": lambda: json_seeds(ASSETS / "driving_school.json"),
        "parking": lambda: json_seeds(ASSETS / "parking.json"),
        "parking_two": lambda: json_seeds(ASSETS / "parking_two.json"),
        "screen": lambda: json_seeds(*screens),
        "theme": lambda: json_seeds(ASSETS / "screens" / "theme.json"),
        "links": lambda: json_seeds(ASSETS / "links.json"),
        "store_file": lambda: store_file_seeds(work),
        "store_values": store_value_seeds,
    }[target]()


def dict_entry(word):
    out = []
    for b in word.encode():
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append(f"\\x{b:02X}")
    return '"' + "".join(out) + '"'


def json_words(value, words):
    if isinstance(value, dict):
        for k, v in value.items():
            words.add(json.dumps(k))
            json_words(v, words)
    elif isinstance(value, list):
        for v in value:
            json_words(v, words)
    elif isinstance(value, str) and len(value) < 40:
        words.add(json.dumps(value))


def dictionary(target, seeds):
    """Words of the seeds, so mutations speak the file's language."""
    words = set()
    if target == "script":
        for _, data in seeds:
            for line in data.decode(errors="replace").splitlines():
                parts = line.split()
                if parts and not parts[0].startswith("#"):
                    words.update(parts[:3])
        words.update(['"', "\\\"", "\\\\", "-", ".", "2147483648", "1e5", "0.1"])
    elif target.startswith("store"):
        return []
    else:
        for _, data in seeds:
            try:
                json_words(json.loads(data), words)
            except ValueError:
                pass
        words.update(["{", "}", "[", "]", ":", ",", "true", "false", "null", "-1", "1e308", "0.5", '"{i}"',
                       '"none"', '"int"', '"text"', '"other"'])
    return sorted(w for w in words if 0 < len(w.encode()) <= 60)


def build(build_dir):
    cxx = shutil.which("clang++-14") or shutil.which("clang++")
    if not cxx:
        print("fuzz: clang++ not found (scripts/setup.sh installs clang-14)", file=sys.stderr)
        return False
    cfg = ["cmake", "-S", str(ROOT), "-B", str(build_dir), "-G", "Ninja", f"-DCMAKE_CXX_COMPILER={cxx}",
           "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DLANEWISE_FUZZ=ON", "-DLANEWISE_TESTS=OFF",
           "-DLANEWISE_BENCH=OFF", "-DLANEWISE_WERROR=ON"]
    if subprocess.run(cfg, stdout=subprocess.DEVNULL).returncode != 0:
        return False
    return subprocess.run(["cmake", "--build", str(build_dir), "--target", "lanewise_fuzz",
                           "--parallel", str(os.cpu_count() or 2)]).returncode == 0


def stat(log, name):
    m = re.findall(rf"stat::{name}:\s*(\d+)", log)
    return int(m[-1]) if m else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seconds", type=int, default=60, help="how long each target runs (default 60)")
    ap.add_argument("--only", default="", help="comma-separated targets (default: all)")
    ap.add_argument("--build-dir", default=str(ROOT / "build" / "fuzz"))
    ap.add_argument("--no-build", action="store_true", help="use the fuzzers already built")
    ap.add_argument("--keep", help="keep each target's corpus in DIR/TARGET and start from it next time")
    ap.add_argument("--rss-mb", type=int, default=2048, help="memory limit of one target (default 2048)")
    ap.add_argument("--timeout", type=int, default=20, help="seconds one input may take (default 20)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="targets run at once")
    ap.add_argument("--seed", type=int, default=1, help="libFuzzer's seed (0: a new one each run)")
    args = ap.parse_args()

    build_dir = Path(args.build_dir).resolve()
    targets = [t for t in args.only.split(",") if t] or TARGETS
    unknown = set(targets) - set(TARGETS)
    if unknown:
        ap.error("unknown targets: " + ", ".join(sorted(unknown)))
    started = time.monotonic()
    if not args.no_build and not build(build_dir):
        print("fuzz: build failed", file=sys.stderr)
        return 2
    built = time.monotonic()

    findings_dir = build_dir / "findings"
    findings_dir.mkdir(parents=True, exist_ok=True)
    shm = Path("/dev/shm")
    work = Path(tempfile.mkdtemp(prefix="lanewise-fuzz-", dir=shm if os.access(shm, os.W_OK) else None))
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=1:allocator_may_return_null=1"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    env["SDL_AUDIODRIVER"] = "dummy"
    symbolizer = shutil.which("llvm-symbolizer-14") or shutil.which("llvm-symbolizer")
    if symbolizer:
        env["ASAN_SYMBOLIZER_PATH"] = symbolizer
    try:
        pending = list(targets)
        running = {}
        results = {}
        while pending or running:
            while pending and len(running) < max(1, args.jobs):
                t = pending.pop(0)
                tdir = work / t
                corpus = Path(args.keep).resolve() / t if args.keep else tdir / "corpus"
                seeds_dir = tdir / "seeds"
                for d in (corpus, seeds_dir, tdir / "tmp"):
                    d.mkdir(parents=True, exist_ok=True)
                seeds = seeds_for(t, tdir)
                for name, data in seeds:
                    (seeds_dir / name).write_bytes(data)
                cmd = [str(build_dir / f"fuzz_{t}"), f"-max_total_time={args.seconds}",
                       f"-rss_limit_mb={args.rss_mb}", f"-timeout={args.timeout}", "-print_final_stats=1", f"-seed={args.seed}",
                       f"-artifact_prefix={findings_dir}/{t}-"]
                words = dictionary(t, seeds)
                if words:
                    (tdir / "dict").write_text("".join(f"{dict_entry(w)}\n" for w in words))
                    cmd.append(f"-dict={tdir / 'dict'}")
                cmd += [str(corpus), str(seeds_dir)]
                log = open(tdir / "log", "w")
                tenv = dict(env, TMPDIR=str(tdir / "tmp"))
                before = set(findings_dir.glob(f"{t}-*"))
                running[t] = (subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT, env=tenv, cwd=tdir),
                              log, before, time.monotonic())
            time.sleep(0.5)
            for t, (proc, log, before, t0) in list(running.items()):
                if proc.poll() is None:
                    continue
                log.close()
                text = (work / t / "log").read_text(errors="replace")
                new = sorted(set(findings_dir.glob(f"{t}-*")) - before)
                results[t] = dict(rc=proc.returncode, execs=stat(text, "number_of_executed_units"),
                                  rss=stat(text, "peak_rss_mb"), secs=time.monotonic() - t0, new=new, log=text)
                del running[t]

        bad = []
        for t in targets:
            r = results[t]
            print(f"fuzz_{t}: {r['execs']} executions in {r['secs']:.0f} s, peak {r['rss']} MB, exit {r['rc']}")
            if r["rc"] != 0 or r["new"]:
                bad.append(t)
                print(f"---- fuzz_{t} finding; last lines of its log:")
                lines = r["log"].splitlines()
                start = next((i for i, l in enumerate(lines) if re.search(r"==\d+==|==lanewise-fuzz==|runtime error|"
                                                                         r"terminate called|deadly signal", l)), None)
                print("\n".join(lines[start:start + 60] if start is not None else lines[-40:]))
                for f in r["new"]:
                    print(f"reproduce: {build_dir / ('fuzz_' + t)} {f}")
        total = sum(r["execs"] for r in results.values())
        print(f"fuzz summary: {len(targets)} targets x {args.seconds} s, "
              + ", ".join(f"{t} {results[t]['execs']}" for t in targets)
              + f" executions; total {total}; findings {len(bad)}"
              + (f" ({', '.join(bad)})" if bad else "")
              + f"; build {built - started:.0f} s, run {time.monotonic() - built:.0f} s")
        return 1 if bad else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
