#!/usr/bin/env bash
# Measures how often the idle program wakes: the real binary in a tmux pane,
# its COM1 on a pty whose other side stays quiet, no screen saver (or the
# saver after SCRSAVER seconds, given in the environment); prints
# the voluntary context switches per second over a span (60 s by default)
# and the CPU time used. Not a test: a figure for the idle goal.
# Usage: tools/wakeups.sh [seconds] [path of the molven binary]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
binary=$(realpath "${2:-build/release/molven}")
for tool in tmux python3; do
  command -v "$tool" >/dev/null || { echo "wakeups.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$binary" ] || { echo "wakeups.sh: no binary at $binary (build first)" >&2; exit 2; }

work=$(mktemp -d)
socket="$work/tmux"
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp data/MESSAGES.TXT data/MOLVEN.CFG "$work/"
# The shipped settings with the saver off (or after SCRSAVER seconds) and COM1.
sed -i -e "s/^SCRSAVER *=.*/SCRSAVER = ${SCRSAVER:-0}/" -e 's/^PORT *=.*/PORT = 1/' "$work/MOLVEN.CFG"

# A pty whose far side is held open and never written: a quiet node.
python3 -c '
import os, pty, sys, time
master, slave = pty.openpty()
print(os.ttyname(slave), flush=True)
while True:
    time.sleep(3600)
' >"$work/pty" &
holder=$!
for _ in $(seq 50); do [ -s "$work/pty" ] && break; sleep 0.1; done
device=$(head -1 "$work/pty")

tmux -S "$socket" new-session -d -x 80 -y 25 -c "$work" "$binary --com1 $device"
sleep 3
pid=$(pgrep -n -f "$binary --com1 $device")
stat() { awk '/voluntary_ctxt_switches/ && !/nonvoluntary/ {print $2}' "/proc/$pid/status"; }
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
switches0=$(stat); cpu0=$(cpu)
sleep "$seconds"
switches1=$(stat); cpu1=$(cpu)
ticks=$(getconf CLK_TCK)
awk -v s0="$switches0" -v s1="$switches1" -v c0="$cpu0" -v c1="$cpu1" -v t="$seconds" -v hz="$ticks" 'BEGIN {
  printf "idle for %d s: %.2f wake-ups per second (%d voluntary context switches), CPU %.3f %% of a core\n",
         t, (s1 - s0) / t, s1 - s0, 100 * (c1 - c0) / hz / t
}'
