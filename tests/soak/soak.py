#!/usr/bin/env python3
"""Plays the game at random under AddressSanitizer and UBSan for a while.

    python3 tests/soak/soak.py [--minutes 2] [--jobs 4] [--seed 1] [--binary build/asan/lanewise]

Each worker starts the game again and again (`--script -`, one command at a
time) in a scene drawn from every registered scene, and sends random
commands: presses of the operations the screens bind, calls of them, moving
sliders and typing, driving, the engine and indicators, held speeds, goto to
the trigger volumes `get zones` lists, waits, and writes of the game's own
store keys with odd values. Buttons lead from scene to scene. A command that
cannot be carried out ends the game with status 1; the worker remembers it
for that scene and starts again. A worker keeps its data directory from run
to run, so progress piles up.

Any sanitizer report, a signal, a status other than 0 or 1, or a command
that does not come back within a minute fails the soak; the commands of that
run and its starting data directory are kept and the command that replays
them is printed. Exit status 0 when nothing failed, 1 otherwise.
"""
import argparse
import glob
import json
import os
import random
import re
import selectors
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SANITIZER = re.compile(r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|UndefinedBehaviorSanitizer|"
                       r"terminate called|Assertion .* failed")
REPLY_TIMEOUT = 60.0
# Refusals that hold for as long as the scene is the same scene.
PERMANENT = re.compile(r"no button bound to|has no operation|no object named|no component|is not a slider|"
                       r"is not a text input field|has no manager|has no text")


# ---- What the game offers, read from the tree ----

def registered_scenes():
    names = set()
    for f in glob.glob(str(ROOT / "scenes" / "**" / "*.cpp"), recursive=True):
        names.update(re.findall(r'\.add\("([^"]+)"', Path(f).read_text()))
    return sorted(names)


def layout_words():
    """(operation, argument) pairs of every "on", and slider and input names."""
    ops, sliders, inputs = set(), set(), set()

    def walk(v):
        if isinstance(v, dict):
            for e in v.get("on", []) if isinstance(v.get("on"), list) else []:
                if isinstance(e, str):
                    ops.add((e, None))
                elif isinstance(e, dict) and isinstance(e.get("call"), str):
                    arg = e.get("arg")
                    ops.add((e["call"], None if arg is None else str(arg)))
            if "slider" in v and isinstance(v.get("name"), str):
                sliders.add(v["name"])
            if "input" in v and isinstance(v.get("name"), str):
                inputs.add(v["name"])
            for x in v.values():
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)

    files = sorted(glob.glob(str(ROOT / "assets" / "screens" / "*.json"))) + [str(ROOT / "assets" / "school_pro.json")]
    for f in files:
        doc = json.loads(Path(f).read_text())
        walk(doc)
        if isinstance(doc, dict) and isinstance(doc.get("hud"), str):
            walk(json.loads(doc["hud"]))
    return sorted(ops, key=str), sorted(sliders), sorted(inputs)


def store_keys():
    text = (ROOT / "core" / "keys.hpp").read_text()
    keys = set(re.findall(r'"([A-Za-z][A-Za-z_0-9]*)"', text))
    for stem in ("Vehicle", "Level", "Levels"):
        if stem in keys:
            keys.discard(stem)
            keys.update(f"{stem}{n}" for n in (0, 1, 2, 3, 9, 14, 15))
    keys.update(f"{n}_levelLock" for n in (0, 1, 5, 10, 11))
    return sorted(keys)


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# ---- One worker ----

class Failed(Exception):
    pass


class Worker:
    def __init__(self, index, args, work, vocab, deadline, stop, good, bad, never):
        self.rng = random.Random(args.seed * 1000 + index)
        self.args, self.vocab, self.deadline, self.stop = args, vocab, deadline, stop
        self.dir = work / f"worker{index}"
        self.data = self.dir / "data"
        self.dir.mkdir(parents=True)
        # (scene, command shape) -> how often it worked, and how often it
        # ended a run; shared by the workers.
        self.good, self.bad, self.never = good, bad, never
        self.runs = self.commands = self.failed_commands = 0
        self.scenes_seen = set()
        self.failure = None

    # -- commands --

    def candidates(self, scene, zones):
        ops, sliders, inputs = self.vocab["ops"], self.vocab["sliders"], self.vocab["inputs"]
        r = self.rng
        c = []
        for op, arg in ops:
            a = arg
            if a is not None and "{" in a:
                a = re.sub(r"\{[^}]*\}", str(r.randrange(0, 12)), a)
            shown = "" if a is None else " " + (a if re.fullmatch(r"-?\d+", a) else quote(a))
            c.append((f"press {op}{shown}", f"press {op}"))
            c.append((f"call {op}{shown}", f"call {op}"))
        c += [(f"slider {n} {r.choice(['0', '1', '0.5', '-3', '7.25'])}", f"slider {n}") for n in sliders]
        text = "".join(r.choice('ab Z9"\\é🚗') for _ in range(r.choice([0, 1, 5, 40, 300])))
        c += [(f"type {n} {quote(text)}", f"type {n}") for n in inputs]
        # Commands of the player's car: a scene without one refuses them all.
        c += [
            (f"drive {r.uniform(-1, 1):.2f} {r.uniform(-1, 1):.2f} {r.choice([0, 0, 0.5, 1])}", "car drive"),
            (f"engine {r.choice(['on', 'off'])}", "car engine"),
            (f"indicator {r.choice(['off', 'left', 'right', 'all'])}", "car indicator"),
            (f"speed {r.choice(['0', '5', '15', '40', '120', '-10'])}", "car speed"),
            ("speed free", "car speed"),
            ("away", "car away"),
            ("get speed", "car get speed"), ("get drag", "car get drag"), ("get engine", "car get engine"),
            ("get indicator", "car get indicator"),
            ("get timescale", "get timescale"), ("get volume", "get volume"),
        ]
        for tag, name in zones:
            c.append((f"goto {tag} {r.randrange(0, 3)}", f"car goto {tag}"))
            c.append((f"goto @{name}", f"car goto @{name}"))
        return c

    def safe(self):
        r = self.rng
        key = r.choice(self.vocab["keys"])
        value = r.choice([str(r.choice([0, 1, 2, 3, 10, 11, 14, 15, -1, 99999, 2147483647, -2147483648])),
                          f"{r.uniform(-2, 2):.2f}", quote(r.choice(["", "Ana", "x" * 64, "\\\"", "é"]))])
        return r.choices([
            (f"wait {r.choice(['0.05', '0.2', '0.5', '1', '3'])}", "wait"),
            (f"frames {r.randrange(1, 30)}", "frames"),
            ("get zones", "get zones"),
            (f"get store {key}", "get store"),
            (f"put {key} {value}", "put"),
            (f"del {key}", "del"),
        ], weights=[30, 20, 10, 5, 4, 1])[0]

    def next_command(self, scene, zones):
        r = self.rng
        if r.random() < 0.35:
            return self.safe()
        options = self.candidates(scene, zones)
        known, weights, fresh = [], [], []
        no_car = (scene, "car") in self.never
        for o in options:
            if (scene, o[1]) in self.never or (no_car and o[1].startswith("car ")):
                continue
            good, bad = self.good.get((scene, o[1]), 0), self.bad.get((scene, o[1]), 0)
            if good:
                known.append(o)
                weights.append(good / (good + bad))
            elif not bad:
                fresh.append(o)
        # Mostly what has worked here, now and then something untried.
        if known and (not fresh or r.random() < 0.85):
            return r.choices(known, weights=weights)[0]
        if fresh:
            return r.choice(fresh)
        return self.safe()

    # -- one run of the game --

    def run_once(self):
        r = self.rng
        self.runs += 1
        scene = r.choice(self.vocab["scenes"])
        memory = r.choice([1024, 4096])
        start = self.dir / "start"
        shutil.rmtree(start, ignore_errors=True)
        if self.data.exists():
            shutil.copytree(self.data, start)
        err_path = self.dir / "stderr"
        cmd = [str(self.args.binary), "--data-dir", str(self.data), "--scene", scene, "--memory-mb", str(memory),
               "--script", "-"]
        sent = []
        with open(err_path, "w") as err:
            proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=err)
        sel = selectors.DefaultSelector()
        sel.register(proc.stdout, selectors.EVENT_READ)
        buf = b""

        def send(line):
            sent.append(line)
            try:
                proc.stdin.write((line + "\n").encode())
                proc.stdin.flush()
                return True
            except BrokenPipeError:
                return False

        def replies():
            """Lines up to the `= scene` reply; None when the game ended."""
            nonlocal buf
            out = []
            limit = time.monotonic() + REPLY_TIMEOUT
            while True:
                while b"\n" in buf:
                    raw, buf = buf.split(b"\n", 1)
                    line = raw.decode(errors="replace")
                    out.append(line)
                    if line.startswith("= scene "):
                        return out
                left = limit - time.monotonic()
                if left <= 0:
                    raise Failed(f"no reply within {REPLY_TIMEOUT:.0f} s")
                if sel.select(min(left, 1.0)):
                    chunk = os.read(proc.stdout.fileno(), 65536)
                    if not chunk:
                        return None
                    buf += chunk

        current, zones, last, lost = scene, [], None, None
        self.scenes_seen.add(scene)
        try:
            ended = not send("get scene") or replies() is None
            steps = r.randrange(5, 120)
            while not ended and steps > 0 and time.monotonic() < self.deadline and not self.stop.is_set():
                steps -= 1
                line, shape = self.next_command(current, zones)
                last = (current, shape)
                self.commands += 1
                if not send(line) or not send("get scene"):
                    ended = True
                    break
                got = replies()
                if got is None:
                    ended, lost = True, last
                    break
                self.good[last] = self.good.get(last, 0) + 1
                now = got[-1][len("= scene "):]
                if line == "get zones":
                    zones = [tuple(m.groups()) for l in got if (m := re.match(r"= zone (\S+) (\S+)$", l))]
                if now != current:
                    zones = []
                current = now
                self.scenes_seen.add(current)
            if not ended:
                send("quit")
            proc.stdin.close()
            rc = proc.wait(timeout=REPLY_TIMEOUT)
        except Failed as e:
            proc.kill()
            proc.wait()
            return self.fail(str(e), scene, memory, sent)
        finally:
            sel.close()
            proc.stdout.close()
        err_text = err_path.read_text(errors="replace")
        if SANITIZER.search(err_text) or rc not in (0, 1):
            why = f"status {rc}" if rc >= 0 else f"signal {-rc}"
            return self.fail(why, scene, memory, sent, err_text)
        if rc == 1 and lost:
            if self.args.verbose:
                print(f"soak: {lost[1]} in {lost[0]}: {err_text.strip().splitlines()[-1:]}", file=sys.stderr)
            self.failed_commands += 1
            self.learn(lost, (err_text.strip().splitlines() or [""])[-1])
        return True

    def learn(self, lost, message):
        """Remembers why a command ended a run in that scene."""
        scene, shape = lost
        if "no player vehicle" in message:
            self.never.add((scene, "car"))
        elif PERMANENT.search(message):
            self.never.add(lost)
        elif "scene change is pending" not in message:
            self.bad[lost] = self.bad.get(lost, 0) + 1

    def fail(self, why, scene, memory, sent, err_text=""):
        keep = self.dir / f"failure{self.runs}"
        keep.mkdir()
        script = keep / "script.lws"
        script.write_text("\n".join(sent) + "\n")
        data = keep / "data"
        if (self.dir / "start").exists():
            shutil.copytree(self.dir / "start", data)
        lines = err_text.splitlines()
        first = next((i for i, l in enumerate(lines) if SANITIZER.search(l)), max(0, len(lines) - 30))
        self.failure = (f"{why} in a run started in {scene}\n" + "\n".join(lines[first:first + 50]) +
                        f"\nreplay: SDL_AUDIODRIVER=dummy {self.args.binary} --data-dir {data} --scene {scene} "
                        f"--memory-mb {memory} --script {script}")
        self.stop.set()
        return False

    def loop(self):
        while time.monotonic() < self.deadline and not self.stop.is_set():
            if not self.run_once():
                return


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--minutes", type=float, default=2.0, help="how long to play (default 2)")
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1), help="games played at once")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--binary", default=str(ROOT / "build" / "asan" / "lanewise"))
    ap.add_argument("--verbose", action="store_true", help="say why each run that ended early ended")
    args = ap.parse_args()
    args.binary = Path(args.binary).resolve()
    if not args.binary.exists():
        print(f"soak: {args.binary} not built (bash scripts/build.sh asan)", file=sys.stderr)
        return 2

    ops, sliders, inputs = layout_words()
    vocab = dict(scenes=registered_scenes(), ops=ops, sliders=sliders, inputs=inputs, keys=store_keys())
    os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
    os.environ.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    work = Path(tempfile.mkdtemp(prefix="lanewise-soak-"))
    started = time.monotonic()
    deadline = started + args.minutes * 60
    stop = threading.Event()
    good, bad, never = {}, {}, set()
    workers = [Worker(i, args, work, vocab, deadline, stop, good, bad, never) for i in range(max(1, args.jobs))]
    threads = [threading.Thread(target=w.loop) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    minutes = (time.monotonic() - started) / 60
    failures = [w.failure for w in workers if w.failure]
    for f in failures:
        print("soak: FAILED: " + f)
    seen = set().union(*(w.scenes_seen for w in workers))
    print(f"soak summary: {sum(w.runs for w in workers)} scripts, {sum(w.commands for w in workers)} commands "
          f"({sum(w.failed_commands for w in workers)} ended a script), {len(seen)} of {len(vocab['scenes'])} scenes "
          f"reached, {args.jobs} at once for {minutes:.1f} min (seed {args.seed}); failures {len(failures)}")
    missing = sorted(set(vocab["scenes"]) - seen)
    if missing:
        print("soak: scenes never reached: " + ", ".join(missing))
    if failures:
        print(f"soak: kept in {work}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
