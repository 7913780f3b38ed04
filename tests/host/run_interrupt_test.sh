#!/bin/sh
# Ctrl-C during a long call: octave-cli runs a projwarp call of several
# seconds (interrupt_call.m) with THREADS threads; half a second after it has
# started, SIGINT is sent to Octave. The call must end with
# projwarp:interrupted within half a second of the signal, and Octave must
# go on to run the rest of its script.
# Usage: run_interrupt_test.sh OCTAVE_CLI MEX_DIR SCRIPT_DIR THREADS
set -u
octave=$1 mex_dir=$2 script_dir=$3 threads=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
marker=$work/started
"$octave" --no-gui --norc --no-history --eval \
  "addpath('$mex_dir'); addpath('$script_dir'); interrupt_call($threads, '$marker');" \
  >"$work/out" 2>&1 &
pid=$!
waited=0
while [ ! -e "$marker" ] && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done
sleep 0.5
sent=$(date +%s.%N)
kill -INT $pid
wait $pid
status=$?
cat "$work/out"
[ $status -eq 0 ] || { echo "octave-cli exited with $status"; exit 1; }
grep -q '^alive 55$' "$work/out" || { echo "Octave did not go on after the call"; exit 1; }
line=$(grep '^ended ' "$work/out")
ended=$(echo "$line" | cut -d' ' -f2)
identifier=$(echo "$line" | cut -d' ' -f3)
[ "$identifier" = projwarp:interrupted ] || { echo "the call ended with '$identifier'"; exit 1; }
awk -v sent="$sent" -v ended="$ended" 'BEGIN {
  delay = ended - sent
  printf "the call ended %.3f s after the signal\n", delay
  exit delay < 0.5 ? 0 : 1 }' || { echo "later than 0.5 s"; exit 1; }
