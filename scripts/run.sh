#!/usr/bin/env bash
# Installs what is missing, builds, and runs the application headless. After
# the quit (Ctrl-C) it names the program the stand-in engine kept: the raw
# MPEG-TS exactly as served and the recording ffmpeg made of it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FC_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT
# The application runs in a process group of its own, so a terminal's Ctrl-C
# reaches only this script, which passes one quit on. The application then
# stops in order and the engine finishes its recording (a second interrupt
# straight from the terminal would make the engine's ffmpeg drop the file).
set -m
"$build/app/feltcast" "$@" &
app=$!
trap 'kill -INT "$app" 2>/dev/null || true' INT TERM HUP
status=0
while :; do
  wait "$app" && status=0 || status=$?
  kill -0 "$app" 2>/dev/null || break
done

accounts="${XDG_DATA_HOME:-$HOME/.local/share}/Feltcast/accounts"
if [[ -d "$accounts" ]]; then
  while IFS= read -r raw; do
    echo "Raw program:  $raw"
    recording="${raw%.ts}.mkv"
    if [[ -s "$recording" ]]; then echo "Recording:    $recording   (play: ffplay '$recording')"; fi
  done < <(find "$accounts" -path '*/program/program-*.ts' -newer "$stamp" -type f | sort)
fi
exit "$status"
