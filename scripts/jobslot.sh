#!/bin/bash
# Runs a command holding one of N machine-wide compile slots, so several work
# trees building at once do not overload the machine. Tries every slot once,
# then waits a second at a time on slots picked at random (no busy spinning,
# and a waiter never sticks to one slot held by a long compile).
N=${KALMORA_SLOTS:-10}
mkdir -p /tmp/kalmora-slots
for ((i = 1; i <= N; i++)); do
  exec 9>"/tmp/kalmora-slots/$i"
  if flock -n 9; then "$@"; exit $?; fi
  exec 9>&-
done
while :; do
  exec 9>"/tmp/kalmora-slots/$((RANDOM % N + 1))"
  if flock -w 1 9; then "$@"; exit $?; fi
  exec 9>&-
done
