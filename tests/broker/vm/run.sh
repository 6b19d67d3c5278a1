#!/bin/sh
# Root's script in the logind guest: one table of cases for a user outside group input, with
# the broker installed root:input 2755. Each line of $VOSTREL_RESULTS/logind.log is "ok: …" or
# "FAILED: …"; logind.status holds the count of failures.
set -u
build=$VOSTREL_BUILD
out=$VOSTREL_RESULTS/logind.log
failures=0
: >"$out"
check() {  # what, expected, got
  if [ "$2" = "$3" ]; then echo "ok: $1 ($3)" >>"$out"; else
    echo "FAILED: $1: expected $2, got $3" >>"$out"; failures=$((failures + 1)); fi
}
finish() {
  echo "$failures" >"$VOSTREL_RESULTS/logind.status"
  sync
  systemctl poweroff -ff
  exit 0
}
as_tester="setpriv --reuid=4242 --regid=4242 --clear-groups"
udevadm settle -t 10

mkfifo /run/devices.in
exec 4<>/run/devices.in
"$build/tests/broker/broker_vm_devices" <&4 >/run/devices 2>&1 &
for i in $(seq 50); do grep -q keyboard= /run/devices && break; sleep 0.2; done
udevadm settle -t 10
mouse=$(sed -n 's/^mouse=//p' /run/devices)
keyboard=$(sed -n 's/^keyboard=//p' /run/devices)
[ -n "$mouse" ] && [ -n "$keyboard" ] || { echo "FAILED: no stand-in devices: $(cat /run/devices)" >>"$out"; failures=1; finish; }

opens() {  # as the tester, a plain program opens the node (uinput for writing)
  $as_tester python3 -c '
import errno, os, sys
try:
    os.open(sys.argv[1], os.O_RDWR if sys.argv[1] == "/dev/uinput" else os.O_RDONLY); print("opened")
except OSError as e:
    print(errno.errorcode[e.errno])' "$1"
}
check "a plain program of the user opens /dev/uinput" EACCES "$(opens /dev/uinput)"
check "a plain program of the user opens the keyboard" EACCES "$(opens "$keyboard")"
check "a plain program of the user opens the mouse" EACCES "$(opens "$mouse")"
check "/dev/uinput is root:input 0660" "root:input 660" "$(stat -c '%U:%G %a' /dev/uinput)"

# The broker as the package installs it, the probe as its engine.
app=/usr/local/lib/vostrel-vm/Helpers
mkdir -p "$app/Vostrel Mouse.app/Contents/MacOS"
install -m 755 "$build/tests/broker/broker_vm_probe" "$app/Vostrel Mouse.app/Contents/MacOS/Vostrel Mouse"
install -o root -g input -m 2755 "$build/Vostrel.app/Contents/Helpers/vostrel-input" "$app/vostrel-input"
marker=/tmp/home/marker
$as_tester env -i HOME=/tmp/home LD_PRELOAD="$build/tests/broker/libbroker_marker.so" \
  VOSTREL_TEST_MARKER=$marker QT_PLUGIN_PATH=/tmp GIO_EXTRA_MODULES=/tmp \
  "$app/vostrel-input" --vostrel 1 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0 </dev/null >/dev/null 2>&1
check "the broker started with LD_PRELOAD loads the marker library" absent \
  "$([ -e $marker ] && echo present || echo absent)"

mkdir -p /run/broker && mkfifo /run/broker/in && : >/run/broker/out
chown -R 4242:4242 /run/broker
systemctl start --no-block broker-session.service
for i in $(seq 100); do loginctl list-sessions --no-legend | grep -q tester && break; sleep 0.2; done
session=$(loginctl list-sessions --no-legend | awk '/tester/ {print $1}')
check "the tester's session is active on seat0" "yes seat0" \
  "$(loginctl show-session "$session" -p Active --value) $(loginctl show-session "$session" -p Seat --value)"
ask() {  # one command to the probe, its answer
  lines=$(wc -l </run/broker/out)
  echo "$1" >/run/broker/in
  for i in $(seq 50); do [ "$(wc -l </run/broker/out)" -gt "$lines" ] && break; sleep 0.1; done
  tail -n 1 /run/broker/out
}
reads() {  # whether root, reading the mouse beside everyone else, sees its clicks
  timeout 3 python3 -c '
import os, select, sys
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
print("reads" if select.select([fd], [], [], 1.5)[0] else "quiet")' "$1"
}
probe=$(ask pid)
broker=$(ps -o ppid= -p "$probe" | tr -d ' ')
mouse_number=${mouse#/dev/input/event}
check "the broker gives the engine the mouse" granted "$(ask "mouse $mouse_number")"
check "the engine takes it over" grabbed "$(ask grab)"
check "with the mouse taken over, another reader" quiet "$(reads "$mouse")"
check "a keyboard asked as a mouse" refused "$(ask "mouse ${keyboard#/dev/input/event}")"
check "the broker gives the engine /dev/uinput" granted "$(ask uinput)"
for pid in "$probe" "$broker"; do
  what=$([ "$pid" = "$probe" ] && echo engine || echo broker)
  check "another process of the user lists the $what's descriptors" denied \
    "$($as_tester ls /proc/$pid/fd >/dev/null 2>&1 && echo listed || echo denied)"
  check "another process of the user traces or copies a descriptor of the $what" "EPERM EPERM" \
    "$($as_tester python3 -c '
import ctypes, errno, os, sys
libc = ctypes.CDLL(None, use_errno=True)
pid = int(sys.argv[1])
traced = libc.ptrace(16, pid, 0, 0)  # PTRACE_ATTACH
a = errno.errorcode.get(ctypes.get_errno(), "none") if traced != 0 else "traced"
fd = os.pidfd_open(pid)
got = libc.syscall(438, fd, 3, 0)  # pidfd_getfd
b = errno.errorcode.get(ctypes.get_errno(), "none") if got < 0 else "copied"
print(a, b)' "$pid")"
done

busybox chvt 2
sleep 2
check "after chvt 2 the session" no "$(loginctl show-session "$session" -p Active --value)"
check "after chvt 2 the engine's mouse" revoked "$(ask read)"
check "after chvt 2 another reader" reads "$(reads "$mouse")"
check "after chvt 2 the broker gives the mouse" inactive "$(ask "mouse $mouse_number")"
check "after chvt 2 the broker gives /dev/uinput" inactive "$(ask uinput)"
busybox chvt 1
sleep 2
check "after chvt 1 the broker gives the mouse" granted "$(ask "mouse $mouse_number")"
check "after chvt 1 the mouse" reads "$(ask read)"

# The real programs: Vostrel installed as root installs it, started in the session on a stored
# configuration that maps button 5's single click to Super+grave, Vostrel Mouse through the
# broker.
echo "auto off" >/run/devices.in
kill "$probe"
cmake --install "$build" --prefix /usr/local >/run/install.log 2>&1
check "cmake --install as root makes the broker" "root:input 2755" \
  "$(stat -c '%U:%G %a' /usr/local/lib/vostrel/Vostrel.app/Contents/Helpers/vostrel-input)"
mkdir -p /tmp/home/.config/local.vostrel.Vostrel
cp "$(dirname "$(readlink -f "$0")")/../../package/valid.json" /tmp/home/.config/local.vostrel.Vostrel/settings
chown -R 4242:4242 /tmp/home
touch /run/broker/start-app
node_of() {  # the event node of the device with that name and, when given, that physical path
  for d in /sys/class/input/event*; do
    [ "$(cat $d/device/name)" = "$1" ] || continue
    [ -z "${2:-}" ] || [ "$(cat $d/device/phys 2>/dev/null)" = "$2" ] || continue
    echo /dev/input/${d##*/}; return 0
  done
  return 1
}
twin=
for i in $(seq 100); do twin=$(node_of "Vostrel VM Mouse" vostrel-mouse/clone) && break; sleep 0.2; done
check "the engine puts a twin of the mouse in its place" yes "$([ -n "$twin" ] && echo yes || echo no)"
engine=$(pgrep -u 4242 -x "Vostrel Mouse" | head -1)
check "the engine runs started by the broker" "--broker=3" \
  "$(tr '\0' '\n' </proc/$engine/cmdline | sed -n 2p)"
check "the engine holds the group input" no \
  "$(grep -q "^Gid:.*\b$(getent group input | cut -d: -f3)\b" /proc/$engine/status && echo yes || echo no)"
keys=$(node_of "Vostrel Mouse keyboard" vostrel-mouse/keyboard)
record() {  # root reads the node's key events for $3 s into the file: "code value" lines, or
  # with $4 = stamps the kernel's monotonic time of each Super press
  timeout $(($3 + 2)) python3 -c '
import fcntl, os, select, struct, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
fcntl.ioctl(fd, 0x400445a0, struct.pack("i", 1))  # EVIOCSCLOCKID CLOCK_MONOTONIC
end = time.time() + int(sys.argv[3])
with open(sys.argv[2], "w") as out:
    open(sys.argv[2] + ".ready", "w").close()
    while time.time() < end:
        if not select.select([fd], [], [], 0.2)[0]: continue
        data = os.read(fd, 24 * 64)
        for i in range(0, len(data), 24):
            s, us, t, c, v = struct.unpack("qqHHi", data[i:i + 24])
            if t != 1: continue
            if sys.argv[4] != "stamps": out.write("%d %d\n" % (c, v))
            elif c == 125 and v == 1: out.write("%d\n" % (s * 1000000000 + us * 1000))
        out.flush()' \
    "$1" "$2" "$3" "${4:-keys}" &
}
# Under emulation on a small machine a reader takes a while to start and an answer a while to
# come: what follows waits on what it needs, within bounds.
ready() {  # until the recorder of that file reads
  for i in $(seq 150); do [ -e "$1.ready" ] && return 0; sleep 0.2; done; return 1
}
lines() {  # until that file holds that many lines
  for i in $(seq 150); do [ "$(wc -l <"$1")" -ge "$2" ] && return 0; sleep 0.2; done; return 1
}
record "$keys" /run/keys.log 60
keys_reader=$!
record "$twin" /run/twin.log 60
twin_reader=$!
ready /run/keys.log && ready /run/twin.log
echo "click extra" >/run/devices.in
lines /run/keys.log 4
echo "click side" >/run/devices.in
lines /run/twin.log 2
# Room for anything that should not come.
sleep 0.5
kill $keys_reader $twin_reader 2>/dev/null; wait $keys_reader $twin_reader 2>/dev/null
check "a mapped button's click is its chord (Super+grave) on the engine's keyboard" "125 1|41 1|41 0|125 0" \
  "$(tr '\n' '|' </run/keys.log | sed 's/|$//')"
check "an unmapped button passes to the twin, the mapped one does not" "275 1|275 0" \
  "$(tr '\n' '|' </run/twin.log | sed 's/|$//')"
# The brokered path's latency: from a mapped press (the stand-in's clock before its write) to
# its chord's first key (the kernel's stamp, monotonic), over 40 clicks.
record "$keys" /run/latency-keys.log 14 stamps
reader=$!
ready /run/latency-keys.log
echo "burst 40" >/run/devices.in
wait $reader
python3 -c '
import sys
presses = [int(l.split("=")[1]) for l in open("/run/devices") if l.startswith("press=")]
keys = [int(l) for l in open("/run/latency-keys.log")]
gaps = sorted(k - p for p, k in zip(presses, keys) if 0 <= k - p < 200000000)
if not gaps: print("figure: brokered press to first key: no pairs"); sys.exit()
pick = lambda q: gaps[min(len(gaps) - 1, int(q * len(gaps)))] // 1000
print("figure: brokered mapped press to its chord first key over %d clicks: p50 %d us, p99 %d us" % (len(gaps), pick(0.5), pick(0.99)))' >>"$out"
echo hold >/run/devices.in; sleep 0.3
echo left >/run/devices.in; sleep 0.3
echo release >/run/devices.in
for i in $(seq 50); do grep -Eq '"enabled": ?false' /tmp/home/.config/local.vostrel.Vostrel/settings && break; sleep 0.2; done
check "the emergency combination on a keyboard with a primary click pauses" paused \
  "$(grep -Eq '"enabled": ?false' /tmp/home/.config/local.vostrel.Vostrel/settings && echo paused || echo running)"
busybox chvt 2
gone=no
for i in $(seq 50); do node_of "Vostrel VM Mouse" vostrel-mouse/clone >/dev/null || { gone=yes; break; }; sleep 0.2; done
check "after chvt 2 the engine's twin is removed" yes "$gone"
check "after chvt 2 the engine's keyboard is removed" yes \
  "$(node_of "Vostrel Mouse keyboard" >/dev/null && echo no || echo yes)"
check "after chvt 2 another reader sees the mouse" reads "$( (sleep 0.3; echo "click side" >/run/devices.in) & reads "$mouse")"
busybox chvt 1
back=no
for i in $(seq 75); do node_of "Vostrel VM Mouse" vostrel-mouse/clone >/dev/null && { back=yes; break; }; sleep 0.2; done
check "after chvt 1 the twin is back" yes "$back"

# What they cost while nothing happens: CPU ticks in 10 s and resident memory.
sleep 2
engine=$(pgrep -u 4242 -x "Vostrel Mouse" | head -1)
broker=$(ps -o ppid= -p "$engine" | tr -d ' ')
ticks() { awk '{print $14 + $15}' /proc/$1/stat; }
rss() { awk '/^VmRSS:/ {print $2}' /proc/$1/status; }
engine_before=$(ticks "$engine"); broker_before=$(ticks "$broker")
sleep 10
engine_ticks=$(($(ticks "$engine") - engine_before)); broker_ticks=$(($(ticks "$broker") - broker_before))
echo "figure: engine idle $engine_ticks ticks in 10 s, $(rss "$engine") kB resident" >>"$out"
echo "figure: broker idle $broker_ticks ticks in 10 s, $(rss "$broker") kB resident" >>"$out"
check "the idle engine spends no CPU tick in 10 s" 0 "$engine_ticks"
check "the idle broker spends no CPU tick in 10 s" 0 "$broker_ticks"
check "the engine keeps under 20 MB resident" yes "$([ "$(rss "$engine")" -lt 20480 ] && echo yes || echo no)"
check "the broker keeps under 2 MB resident" yes "$([ "$(rss "$broker")" -lt 2048 ] && echo yes || echo no)"
finish
