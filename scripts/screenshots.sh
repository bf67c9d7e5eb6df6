#!/usr/bin/env bash
# Screenshots of the main menu, garage, mode selection and School_Pro driving
# HUD, reached as a player reaches them from a fresh install with ads on:
#   scripts/screenshots.sh [OUT_DIR] [WxH ...]
# (default docs/screenshots at 800x600 and 2560x1080; needs build/release).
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
for size in "${sizes[@]}"; do
  rm -rf "${data:?}"/*
  # An interstitial closes 2 s after it is first drawn: draw, wait, draw.
  clear="screenshot $data/clear.png
wait 2.1
screenshot $data/clear.png"
  cat >"$data/shots.lws" <<LWS
wait 6.1
press Get_profile 2
type Fild "Ana"
press Save_Load
wait 8.2
expect scene MainManu
$clear
screenshot $out/menu_$size.png
press Play
$clear
screenshot $out/garage_$size.png
press SelectVehicle
$clear
screenshot $out/modes_$size.png
press Pro_Driving
wait 3.5
expect scene School_Pro
# Past the intro flight, behind the car.
wait 8
$clear
screenshot $out/drive_$size.png
quit
LWS
  LANEWISE_SCREEN="$size" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 \
    "$game" --data-dir "$data/store" --memory-mb 8192 --script "$data/shots.lws" >/dev/null
  for name in menu garage modes drive; do echo "$out/${name}_$size.png"; done
done
