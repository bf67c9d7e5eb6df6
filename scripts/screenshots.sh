#!/usr/bin/env bash
# Screenshots of the menu, garage, mode selection and School_Pro driving HUD
# at the given sizes: scripts/screenshots.sh [OUT_DIR] [WxH ...]
# (default docs/screenshots at 800x600 and 2560x1080). Uses build/release.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/screenshots}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(800x600 2560x1080)
game="$root/build/release/lanewise"
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
# A profile so that the menus open at once; the ad flag on (banners shown).
for size in "${sizes[@]}"; do
  for shot in menu:MainManu garage:Garage modes:Modeselection drive:School_Pro; do
    name="${shot%%:*}" scene="${shot#*:}"
    rm -rf "$data"/*
    printf 'put Name "Ana"\nwait 1.5\nscreenshot %s\nquit\n' "$out/${name}_${size}.png" >"$data/shot.lws"
    LANEWISE_SCREEN="$size" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 \
      "$game" --data-dir "$data" --memory-mb 8192 --scene "$scene" --script "$data/shot.lws" >/dev/null
    echo "$out/${name}_${size}.png"
  done
done
