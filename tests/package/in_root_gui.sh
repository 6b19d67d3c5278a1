#!/bin/sh
# Run by install_test.sh inside the test root, as a normal user under xvfb-run, with the engine's
# installed path. Vostrel maps its window "Vostrel" and starts its engine from the application
# folder; the engine opens the link, which it does only for the main program of its own folder;
# the QML the window loads finds every module it imports; SIGTERM ends both programs.
set -u
engine_exe=$1
export XDG_RUNTIME_DIR=/tmp/gui/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
log=/tmp/gui/vostrel.log
status=0
problem() { echo "$*"; status=1; }

# Up to $1 seconds for the rest of the line to succeed.
within() {
  tries=$(($1 * 5))
  shift
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.2
  done
}
window() { xdotool search --onlyvisible --name '^Vostrel$' >/dev/null 2>&1; }
# The process started with the engine's arguments for the main program: the engine itself,
# which the input broker starts with its socket first ("--broker=3"), or the broker.
started() {
  for folder in /proc/[0-9]*; do
    arguments=$( (tr '\0' '\n' <"$folder/cmdline") 2>/dev/null) || continue
    if [ "$(echo "$arguments" | sed -n "$1p")" = --vostrel ] &&
      [ "$(echo "$arguments" | sed -n "$(($1 + 1))p")" = "$main" ]; then
      echo "${folder#/proc/}"
      return 0
    fi
  done
  return 1
}
engine() { started 3 || started 2; }
broker=$(dirname "$engine_exe")/../../../vostrel-input
# The engine holds both pipes of a link folder in the runtime folder open.
linked() {
  targets=$(for fd in /proc/"$1"/fd/*; do readlink "$fd"; done 2>/dev/null)
  echo "$targets" | grep -q "^$XDG_RUNTIME_DIR/[0-9A-F-]*/control\$" &&
    echo "$targets" | grep -q "^$XDG_RUNTIME_DIR/[0-9A-F-]*/status\$"
}
gone() { ! kill -0 "$1" 2>/dev/null; }

vostrel >"$log" 2>&1 &
main=$!

if within 30 window; then
  echo "the window Vostrel is mapped"
else
  problem "no window Vostrel was mapped"
fi
if [ "$(stat -c '%G %a' "$broker")" = "input 2755" ] && within 15 started 3 >/dev/null; then
  # Started by the broker, the engine is not dumpable: this user can read neither its
  # executable nor its descriptors. It ends at once when its check of the main program or
  # the link fails, so still running a while later, it has passed both.
  pid=$(started 3)
  [ -n "$(started 2)" ] || problem "the engine was not started through the input broker"
  readlink "/proc/$pid/exe" >/dev/null 2>&1 && problem "this user can read the engine's executable"
  ls "/proc/$pid/fd" >/dev/null 2>&1 && problem "this user can read the engine's descriptors"
  sleep 3
  if kill -0 "$pid" 2>/dev/null; then
    echo "the engine started through the input broker accepted its main program and runs"
  else
    problem "the engine started through the input broker ended (its check of the main program failed?)"
  fi
elif within 15 engine >/dev/null; then
  pid=$(engine)
  exe=$(readlink "/proc/$pid/exe")
  [ "$exe" = "$engine_exe" ] || problem "the engine runs from $exe, not $engine_exe"
  if within 15 linked "$pid"; then
    echo "the engine $exe accepted its main program and opened the link"
  else
    problem "the engine did not open the link (its check of the main program failed?)"
  fi
else
  problem "no engine was started"
  pid=
fi

# A module the QML imports that is missing shows only here, when a view is loaded.
sleep 1
if grep -E 'is not installed|is not a type|module ".*" plugin|Cannot load library|failed to load|Failed to create|QQmlApplicationEngine' "$log"; then
  problem "the QML of the window reported errors"
fi

kill -TERM "$main" 2>/dev/null
if within 15 gone "$main"; then
  wait "$main"
  result=$?
  [ "$result" = 0 ] || problem "Vostrel ended with status $result on SIGTERM"
else
  problem "Vostrel did not end on SIGTERM"
  kill -KILL "$main" 2>/dev/null
fi
if [ -n "$pid" ] && ! within 15 gone "$pid"; then
  problem "the engine outlived Vostrel"
  kill -KILL "$pid" 2>/dev/null
fi
[ -z "$(ls "$XDG_RUNTIME_DIR" | grep -E '^[0-9A-F-]{36}$')" ] || problem "a link folder was left behind"

if [ "$status" != 0 ]; then
  echo "Vostrel's output:"
  head -n 40 "$log"
fi
exit "$status"
