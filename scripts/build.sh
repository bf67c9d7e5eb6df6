#!/usr/bin/env bash
# build.sh [release|asan]: configures and builds into build/<kind>.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DLANEWISE_SANITIZE=ON) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$kind" -G Ninja -DLANEWISE_WERROR=ON "${flags[@]}" >/dev/null
cmake --build "$root/build/$kind" --parallel "$(nproc)"
