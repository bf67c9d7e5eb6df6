#!/usr/bin/env bash
# bench_scenes.sh [FRAMES]: one --bench-frames line per registered scene at
# graphics quality 0, 1 and 2, on two software-renderer threads. Builds
# build/release first if it is missing. Each run gets a fresh data dir.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
frames="${1:-300}"
game="$root/build/release/lanewise"
[ -x "$game" ] || bash "$root/scripts/build.sh" release
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
# The first scene picks the quality from the memory size; these sizes give
# it the same level as --quality.
memory=(2000 4000 8000)
mapfile -t scenes < <("$game" --list-scenes)
for quality in 0 1 2; do
  for scene in "${scenes[@]}"; do
    rm -rf "$data/store" && mkdir -p "$data/store"
    line="$(SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 \
      "$game" --data-dir "$data/store" --scene "$scene" --quality "$quality" --memory-mb "${memory[$quality]}" \
      --bench-frames "$frames" 2>/dev/null | tail -n 1)" || line="failed"
    printf 'quality %d  %-18s %s\n' "$quality" "$scene" "$line"
  done
done
