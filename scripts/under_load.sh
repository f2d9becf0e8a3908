#!/usr/bin/env bash
# Runs COMMAND... on a machine made as busy as CI's: twice as many busy
# processes as there are cores, and a writer that keeps the disk busy (it
# writes and syncs a file beside the build, over and over). The load ends
# with the command; the command's exit status is this script's.
# Usage: scripts/under_load.sh COMMAND...
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
busy=()
cleanup() {
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f build/under_load.fill
}
trap cleanup EXIT
for _ in $(seq 1 $(( 2 * $(nproc) ))); do
  (while :; do :; done) &
  busy+=($!)
done
(while :; do dd if=/dev/zero of=build/under_load.fill bs=1M count=256 conv=fsync status=none; done) &
busy+=($!)
echo "under load: ${#busy[@]} busy processes, load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
"$@"
status=$?
echo "under load: ended with $status, load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
exit $status
