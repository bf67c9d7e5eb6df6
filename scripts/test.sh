#!/usr/bin/env bash
# Sets up, builds and runs the whole suite twice: a normal build and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for kind in release asan; do
  echo "== $kind build"
  bash "$root/scripts/build.sh" "$kind"
  echo "== $kind tests"
  ctest --test-dir "$root/build/$kind" --output-on-failure --parallel "$(nproc)"
done
