#!/usr/bin/env bash
# The input broker in a virtual machine with systemd as PID 1, logind and a local seat0
# session for a user outside group input: one table of cases (a plain program's EACCES, the
# broker's answers, /proc and ptrace of the engine and broker, a VT switch and back). Uses the
# guest that scripts/vm-test.sh builds into <build>/vm/guest; run that once first.
# Usage: tests/broker/vm/logind_test.sh <build folder>      (about a minute)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: logind_test.sh <build folder>}" && pwd)
guest=$build/vm/guest
[ -f "$guest/vmlinuz" ] || { echo "logind test: no guest in $guest: run scripts/vm-test.sh $build first" >&2; exit 2; }
run=$build/vm/logind
rm -rf "$run" && mkdir -p "$run"
# Sized as scripts/vm-test.sh sizes its guest: fewer virtual processors than the real ones this
# process may use, and more time where fewer share the work.
host=$(nproc)
processors=$(( host - 1 ))
[ "$processors" -le 4 ] || processors=4
[ "$processors" -ge 1 ] || processors=1
timeout=300
[ "$host" -ge 4 ] || timeout=$(( timeout * 4 / host ))
echo "logind test: $processors processors, at most $timeout s"
status=0
timeout --kill-after=5 "$timeout" qemu-system-x86_64 \
  -accel "${VOSTREL_VM_ACCEL:-tcg,thread=multi}" -m 2048 -smp "$processors" -nodefaults -display none \
  -no-reboot -net none -serial "file:$run/console.log" -device virtio-vga \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$run,mount_tag=results,security_model=none,multidevs=remap" \
  -kernel "$guest/vmlinuz" -initrd "$guest/initramfs.gz" \
  -append "console=ttyS0 quiet panic=-1 vostrel.stage2=$here/stage2.sh vostrel.build=$build vostrel.results=$run vostrel.wayland=1" ||
  status=$?
if [ ! -f "$run/logind.status" ]; then
  echo "logind test: the guest gave no result (qemu status $status); its console and script:"
  tail -n 40 "$run/console.log"; cat "$run/run.log" 2>/dev/null | tail -n 20
  exit 1
fi
cat "$run/logind.log"
[ "$(cat "$run/logind.status")" = 0 ]
