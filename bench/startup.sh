#!/usr/bin/env bash
# Start-up time of the tool: from starting the executable to its main dialog
# "VELD" being shown, seen from outside through the X server. Runs inside an X
# server (tests/gui/with_xvfb.sh); prints one JSON object of milliseconds.
# Polling adds a few milliseconds of its own; the median of several runs is
# taken.
set -euo pipefail
veld=$1
runs=${2:-7}
times=()
for _ in $(seq 1 "$runs"); do
  start=$(date +%s%N)
  "$veld" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name '^VELD$' >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then echo "the tool ended before its dialog showed" >&2; exit 1; fi
    sleep 0.002
  done
  end=$(date +%s%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  times+=($(( (end - start) / 1000000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "{\"startup_ms\": ${sorted[$(( runs / 2 ))]}, \"runs_ms\": [$(IFS=,; echo "${times[*]}")]}"
