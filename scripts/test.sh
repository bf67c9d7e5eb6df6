#!/usr/bin/env bash
# Sets up, builds and runs the whole suite twice: a normal build and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. Then the
# hostile checks: fuzzers (clang), SIGKILL during play, and a random soak.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
for kind in release asan; do
  echo "== $kind build"
  bash "$root/scripts/build.sh" "$kind"
  echo "== $kind tests"
  ctest --test-dir "$root/build/$kind" --output-on-failure --parallel "$(nproc)"
done

# Each check runs even when one before it failed; any failure fails the run.
status=0
echo "== fuzz (clang, 60 s a target)"
python3 "$root/tests/fuzz/run.py" --seconds 60 || status=1
echo "== kill (30 kills)"
python3 "$root/tests/kill/kill_test.py" --kills 30 --seed 1 || status=1
echo "== soak (2 minutes)"
python3 "$root/tests/soak/soak.py" --minutes 2 --seed 1 || status=1
exit $status
