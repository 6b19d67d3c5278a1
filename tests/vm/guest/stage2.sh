#!/bin/sh
# Stage 2: PID 1 of the test guest, on an overlay of the build machine's root. Sets up devices
# and a normal user, runs the tests as that user and writes their logs and status to the
# results share, then powers off. Started by scripts/vm-test.sh; not meant to run anywhere else.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
guest_files=$(dirname "$0")
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
ip link set lo up
arg() { sed -n "s/.*vostrel\.$1=\([^ ]*\).*/\1/p" /proc/cmdline; }
build=$(arg build)
results=$(arg results)
only=$(arg only)
# A fresh /tmp, unless the build folder (or the results share) is in the machine's own /tmp,
# which that would hide; the overlay keeps the machine's /tmp writable here anyway.
case "$build:$results" in
  /tmp/*) ;;
  *:/tmp/*) ;;
  *) mount -t tmpfs -o mode=1777 tmpfs /tmp ;;
esac
mount -t 9p -o trans=virtio,version=9p2000.L,msize=524288 results "$results" || {
  echo "stage 2: cannot mount the results share"; /bin/busybox poweroff -f; }
uptime() { cut -d' ' -f1 /proc/uptime; }
since() { awk -v start="$1" '{printf "%.1f", $1 - start}' /proc/uptime; }
# Each stage on the console as it ends (scripts/vm-test.sh shows these lines as they come), and
# all of them in one line at the end.
times="booted $(uptime) s"
stage() {  # what, how long
  echo "guest: at $(uptime) s: $1${2:+ in $2 s}"
  times="$times, $1${2:+ $2 s}"
}
echo "guest: at $(uptime) s: booted, $(nproc) processors"

# A normal user in group input; udev gives that group /dev/uinput and the event nodes. (On a
# desktop a uaccess rule gives them to the user at the seat; there is no login session here.)
uid=4242
echo "tester:x:$uid:$uid::/tmp/home:/bin/sh" >>/etc/passwd
echo "tester:x:$uid:" >>/etc/group
sed -i "s/^input:x:\([0-9]*\):\(.*\)/input:x:\1:\2,tester/; s/^input:x:\([0-9]*\):,/input:x:\1:/" /etc/group
mkdir -p /tmp/home /run/user/$uid && chown $uid:$uid /tmp/home /run/user/$uid && chmod 700 /run/user/$uid
# The checkout may lie below a folder only root can enter (a clone in a "mktemp -d" folder): the
# user may pass through every folder above the build and the sources, here in the overlay only.
for path in "$build" "$guest_files"; do
  until [ "$path" = / ]; do
    [ $((0$(stat -c %a "$path") & 1)) = 1 ] || chmod o+x "$path"
    path=$(dirname "$path")
  done
done
mkdir -p /etc/udev/rules.d
cat >/etc/udev/rules.d/70-vostrel-vm-test.rules <<'RULES'
KERNEL=="uinput", SUBSYSTEM=="misc", GROUP="input", MODE="0660", OPTIONS+="static_node=uinput"
SUBSYSTEM=="input", KERNEL=="event*", GROUP="input", MODE="0660"
RULES
# Another package's slow rule, for the devices the hotplug tests name "Slow": udev then gives
# word of such a node seconds after it has set its group and mode (RUN comes after both). Only
# the event node: its inputN parent's event would hold the node's own event back whole.
cat >/etc/udev/rules.d/90-vostrel-vm-slow.rules <<'RULES'
ACTION=="add", SUBSYSTEM=="input", KERNEL=="event*", ATTRS{name}=="*Slow*", RUN+="/bin/sleep 3"
RULES
started=$(uptime)
/lib/systemd/systemd-udevd --daemon >/dev/null 2>&1
# Only what the tests use: the whole tree takes seconds under emulation. Bounded by udev's own
# limit for an event.
udevadm trigger --action=add --subsystem-match=input --subsystem-match=misc --subsystem-match=drm
udevadm settle -t 180 || echo "guest: udev's queue did not settle"
stage "udev ready" "$(since "$started")"

# ctest writes below Testing/, the user cannot write the build folder: a scratch one. Test
# discovery runs now as root, so the user's ctest finds every test list current.
mkdir -p "$build/Testing"
mount -t tmpfs -o mode=1777 tmpfs "$build/Testing"
started=$(uptime)
(cd "$build" && ctest -N >/dev/null 2>&1)
chmod -R a+rwX "$build/Testing"
stage "test lists" "$(since "$started")"

as_user() {
  setpriv --reuid=$uid --regid=$uid --init-groups \
    env -i PATH="$PATH" HOME=/tmp/home TMPDIR=/tmp USER=tester LOGNAME=tester \
    XDG_RUNTIME_DIR=/run/user/$uid ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY=$WAYLAND_DISPLAY} \
    ${SWAYSOCK:+SWAYSOCK=$SWAYSOCK} "$@"
}
# The guest runs under software emulation, where the compositor now and then takes longer
# than a wait a test allows: a test that fails runs once more, and the log keeps the first
# failure's output. Each test's line goes to the console too, as it ends (a retry's too).
# With -R a label may have none of the chosen tests.
no_tests=error
[ -z "$only" ] || no_tests=ignore
run_tests() {  # label
  started=$(uptime)
  { (cd "$build" && as_user ctest -L "^$1\$" ${only:+-R "$only"} --output-on-failure \
      --no-tests=$no_tests --timeout 120 --repeat until-pass:2) 2>&1
    echo $? >"$results/$1.status"
  } | tee "$results/$1.log" | sed -n "s/^ *\([0-9]*\/[0-9]* \)\{0,1\}Test *#[0-9]*: /guest:   /p"
  stage "ctest -L $1" "$(since "$started")"
}
# A test that skips for want of uinput here would hide a broken guest.
if [ "$(arg tests)" = 0 ]; then
  :
elif ! as_user sh -c 'test -r /dev/uinput && test -w /dev/uinput'; then
  { echo "stage 2: the test user cannot use /dev/uinput:"; ls -l /dev/uinput; } >"$results/vm.log" 2>&1
  echo 1 >"$results/vm.status"
else
  run_tests vm
fi

if [ "$(arg bench)" = 1 ]; then
  started=$(uptime)
  status=0
  # Also all on one processor: there a minimal relay gains nothing from answering before the
  # benchmark's own reader has gone to sleep, as a compositor always has.
  for program in "$build"/bench/vm/*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    as_user timeout -k 5 180 "$program" || status=1
    # A guest of one processor has just run that.
    if [ "$(nproc)" -gt 1 ]; then
      echo "== $(basename "$program"), on one processor"
      as_user taskset -c 1 timeout -k 5 180 "$program" || status=1
    fi
    echo "guest: at $(uptime) s: $(basename "$program") done" >/dev/console
  done >"$results/bench.log" 2>&1
  echo $status >"$results/bench.status"
  stage benchmarks "$(since "$started")"
fi

if [ "$(arg wayland)" = 1 ]; then
  started=$(uptime)
  # Each waited for while it runs, not on a clock.
  seatd -u tester -g tester >/run/seatd.log 2>&1 &
  seatd=$!
  while kill -0 $seatd 2>/dev/null && ! [ -S /run/seatd.sock ]; do sleep 0.1; done
  # No input devices at start: the tests plug their own.
  as_user LIBSEAT_BACKEND=seatd WLR_RENDERER=pixman WLR_BACKENDS=drm,libinput \
    WLR_LIBINPUT_NO_DEVICES=1 sway -c "$guest_files/sway.conf" >"$results/sway.log" 2>&1 &
  sway=$!
  SWAYSOCK=
  while kill -0 $sway 2>/dev/null; do
    SWAYSOCK=$(ls /run/user/$uid/sway-ipc.* 2>/dev/null | head -n 1)
    [ -S /run/user/$uid/wayland-1 ] && [ -n "$SWAYSOCK" ] && break
    SWAYSOCK=
    sleep 0.1
  done
  if [ -z "$SWAYSOCK" ]; then
    echo "stage 2: sway did not start; see $results/sway.log" >"$results/vm-wayland.log"
    echo 1 >"$results/vm-wayland.status"
  else
    export WAYLAND_DISPLAY=wayland-1 SWAYSOCK
    stage "sway ready" "$(since "$started")"
    run_tests vm-wayland
  fi
fi

echo "$times" >"$results/times"
sync
umount "$results"
/bin/busybox poweroff -f
