#!/usr/bin/env bash
# Runs the tests that need real input devices (evdev, uinput) in a virtual machine: this machine's
# kernel may have neither, Debian's own kernel has both as modules. The guest is Debian's kernel
# (downloaded, never installed) and a small initramfs, built once and cached in the build folder;
# it boots this machine's root read-only over 9p under a writable overlay, so the build folder
# is at the same path in the guest. There udev runs, a normal user in group input may use
# /dev/uinput and the input nodes, and that user runs
#   ctest -L '^vm$'            the input tests, no display server
#   ctest -L '^vm-wayland$'    with sway running on the guest's virtio GPU (WAYLAND_DISPLAY and
#                              SWAYSOCK set), only when a test carries that label
# and, with --bench, every program in <build>/bench/vm (--bench-only: those alone, for comparing
# builds). The guest's stages and tests are printed as they end, ctest's summary after, and the
# script exits with ctest's status. It skips, with a line saying so, only where qemu cannot run.
# The guest gets one processor fewer than this process may use, up to four, and a time limit
# to match (--timeout sets another).
#
# Usage: scripts/vm-test.sh [--bench | --bench-only] [--timeout seconds] [-R regex] <build folder>
#   -R                 only the tests whose names match (ctest -R; no spaces)
#   VOSTREL_VM_ACCEL   qemu accelerator, default tcg (KVM does not boot a stock kernel on
#                      some build machines)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/.." && pwd)

bench=0
tests=1
timeout=
only=
while [ $# -gt 0 ]; do
  case $1 in
    --bench) bench=1; shift ;;
    --bench-only) bench=1; tests=0; shift ;;
    --timeout) timeout=$2; shift 2 ;;
    -R) only=$2; shift 2 ;;
    -*) echo "vm-test: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "usage: scripts/vm-test.sh [--bench | --bench-only] [--timeout seconds] [-R regex] <build folder>" >&2; exit 2; }
case $only in *[[:space:]]*) echo "vm-test: -R takes a regex without spaces" >&2; exit 2 ;; esac
build=$(cd "$1" && pwd)
[ -f "$build/CTestTestfile.cmake" ] || { echo "vm-test: $build is not a configured build folder" >&2; exit 2; }

bash "$here/deps.sh"
if ! qemu=$(command -v qemu-system-x86_64) || ! "$qemu" -version >/dev/null 2>&1; then
  echo "vm-test: SKIPPED: qemu-system-x86_64 cannot run on this machine"
  exit 0
fi

guest=$build/vm/guest
run=$build/vm/run
guest_files=$source_dir/tests/vm/guest

# The guest: Debian's kernel and the module closure stage 1 needs (virtio, 9p, overlay) plus
# evdev, uinput and the virtio GPU, in a busybox initramfs. Rebuilt when the kernel package or
# the stage-1 init changes.
build_guest() {
  local package version key
  kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
  }
  package=$(kernel_package)
  if [ -z "$package" ]; then
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q >/dev/null
    package=$(kernel_package)
  fi
  [ -n "$package" ] || { echo "vm-test: apt knows no Debian kernel package (linux-image-amd64)" >&2; return 1; }
  version=$(apt-cache show --no-all-versions "$package" | awk '/^Version:/ {print $2; exit}')
  key="$package $version $(sha256sum "$guest_files/init" | cut -d' ' -f1)"
  [ -f "$guest/key" ] && [ "$(cat "$guest/key")" = "$key" ] && return 0

  echo "vm-test: building the guest from $package $version"
  rm -rf "$guest" && mkdir -p "$guest/deb"
  (cd "$guest/deb" && apt-get download -q "$package" >download.log 2>&1) || {
    cat "$guest/deb/download.log" >&2; return 1; }
  dpkg-deb -x "$guest"/deb/"$package"_*.deb "$guest/kernel"
  local kver list
  kver=$(ls "$guest/kernel/lib/modules")
  depmod -b "$guest/kernel" "$kver"
  local root=$guest/initramfs
  mkdir -p "$root"/{bin,dev,proc,sys,lower,upper,newroot,lib/modules}
  cp /bin/busybox "$root/bin/"
  for applet in sh mount umount mkdir cat sed insmod switch_root poweroff; do
    ln -s busybox "$root/bin/$applet"
  done
  # Load order from modprobe: dependencies first, each module once; the GPU's own in a second
  # list, loaded only for the Wayland part.
  closure() {
    modprobe -d "$guest/kernel" -S "$kver" -a --show-depends "$@" |
      awk '$1 == "insmod" && !seen[$2]++ {print $2}'
  }
  for list in base gpu; do
    if [ $list = base ]; then set -- virtio_pci 9pnet_virtio 9p overlay evdev uinput; else set -- virtio_gpu; fi
    closure "$@" | while read -r module; do
      local name
      name=$(basename "$module")
      [ -e "$root/lib/modules/$name" ] && continue
      cp "$module" "$root/lib/modules/$name"
      echo "$name" >>"$root/lib/modules/$list"
    done
  done
  cp "$guest_files/init" "$root/init"
  (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$guest/initramfs.gz"
  cp "$guest/kernel/boot/vmlinuz-$kver" "$guest/vmlinuz"
  rm -rf "$guest/deb" "$guest/kernel" "$root"
  echo "$key" >"$guest/key"
}
build_guest

# Wayland: only when a test asks for it.
wayland=0
[ $tests = 1 ] && wayland_tests=$(cd "$build" && ctest -N -L '^vm-wayland$' ${only:+-R "$only"} 2>/dev/null || true)
[[ ${wayland_tests:-} =~ Test\ +# ]] && wayland=1

# Fewer virtual processors than the real ones this process may use (nproc honours taskset),
# at most four: each is a thread of qemu's, and qemu's own thread (9p, timers) needs one too.
# On two, a guest of one ran everything in 100 s, a guest of two in 250-310 s.
host=$(nproc)
processors=$(( host - 1 ))
[ "$processors" -le 4 ] || processors=4
[ "$processors" -ge 1 ] || processors=1
# About twice what each part took here on four or more (booting 10 s, the tests 70 s, the
# benchmarks 55 s, the Wayland tests 20 s), and more where fewer share the work.
if [ -z "$timeout" ]; then
  timeout=$(( 30 + tests * 120 + bench * 90 + wayland * 60 ))
  [ "$host" -ge 4 ] || timeout=$(( timeout * 4 / host ))
fi

# The guest writes its results here: a second, writable 9p share at the same path.
rm -rf "$run" && mkdir -p "$run"
: >"$run/console.log"
echo "vm-test: $processors processors, at most $timeout s"
start=$(date +%s%N)
status=0
timeout --kill-after=5 "$timeout" "$qemu" \
  -accel "${VOSTREL_VM_ACCEL:-tcg,thread=multi}" -m 2048 -smp "$processors" -nodefaults \
  -display none -no-reboot -net none -serial "file:$run/console.log" \
  $([ $wayland = 1 ] && echo "-device virtio-vga") \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$run,mount_tag=results,security_model=none,multidevs=remap" \
  -kernel "$guest/vmlinuz" -initrd "$guest/initramfs.gz" \
  -append "console=ttyS0 quiet panic=-1 vostrel.stage2=$guest_files/stage2.sh vostrel.build=$build vostrel.results=$run vostrel.wayland=$wayland vostrel.bench=$bench vostrel.tests=$tests${only:+ vostrel.only=$only}" &
qemu_pid=$!
# The guest's progress lines as they come.
tail -n +1 -f --pid=$qemu_pid "$run/console.log" | sed -u -n 's/\r$//; s/^guest: /vm-test: /p'
wait $qemu_pid || status=$?
wall=$(( ($(date +%s%N) - start) / 100000000 ))
if [ $status = 124 ] || [ $status = 137 ]; then
  echo "vm-test: the guest did not finish within $timeout s; its console:"
  tail -n 60 "$run/console.log"
  exit 1
fi

for part in vm vm-wayland bench; do
  [ -f "$run/$part.log" ] || continue
  echo "== Virtual machine: $part"
  if [ "$part" = bench ] || [ "$(cat "$run/$part.status" 2>/dev/null)" != 0 ]; then
    cat "$run/$part.log"
    [ "$part" = vm-wayland ] && [ -f "$run/sway.log" ] && { echo "-- sway's log:"; tail -n 30 "$run/sway.log"; }
  else
    # ctest's summary: from the pass rate on.
    sed -n '/tests passed, /,$p' "$run/$part.log"
  fi
done
echo -n "vm-test: qemu wall time $((wall / 10)).$((wall % 10)) s; "
cat "$run/times" 2>/dev/null || echo
result=1
if [ $tests = 0 ]; then
  result=$(cat "$run/bench.status" 2>/dev/null || echo 1)
elif [ -f "$run/vm.status" ]; then
  result=$(cat "$run/vm.status")
  [ $wayland = 0 ] || [ "$(cat "$run/vm-wayland.status" 2>/dev/null)" = 0 ] || result=1
  [ $bench = 0 ] || [ "$(cat "$run/bench.status" 2>/dev/null)" = 0 ] || result=1
else
  echo "vm-test: the guest ended before running the tests; its console:"
  tail -n 60 "$run/console.log"
fi
exit "$result"
