#!/usr/bin/env bash
# Vostrel on Debian 13 ("trixie"): in a Debian 13 root made with debootstrap, with the build and
# test packages and GNOME Shell, KWin, sway and labwc installed, the checkout's files (changes
# not yet committed included) are built with warnings as errors and every test of the ci preset
# runs. The GNOME Shell, KWin, sway and labwc tests must all run and pass: a skip fails too.
#
# The root is kept in VOSTREL_TRIXIE_ROOT_CACHE (default /var/cache/vostrel-trixie-root) with
# apt's downloads and the compiler cache, and made again when missing. Needs root (it re-runs
# itself with sudo).
#   scripts/trixie.sh              build and test
#   scripts/trixie.sh --shell CMD  only run CMD in the prepared root, the checkout in /build/src
#   scripts/trixie.sh --package OUT  only build the Debian 13 package there (scripts/package.sh)
#                                  and copy it to the folder OUT
#   VOSTREL_JOBS  build jobs (default: the cores this may use, at most 6)
set -euo pipefail
[ "$(id -u)" -eq 0 ] ||
  exec sudo --preserve-env=VOSTREL_TRIXIE_ROOT_CACHE,VOSTREL_JOBS "$0" "$@"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
suite=trixie
cache=${VOSTREL_TRIXIE_ROOT_CACHE:-/var/cache/vostrel-trixie-root}
root=$cache/root
cores=$(nproc)
jobs=${VOSTREL_JOBS:-$((cores < 6 ? cores : 6))}
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
source "$here/debian-root.sh"

mkdir -p "$cache"
# One run at a time uses the root.
exec 9>"$cache/lock"
flock 9
root_clear_stale "$cache"
echo $$ >"$cache/pid"
log=$(mktemp -d /tmp/vostrel-trixie.XXXXXX)
cleanup() {
  local status=$?
  root_unmount
  rm -rf "$log"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

root_prepare_host
root_ready || root_make "$log/debootstrap.log"
root_mount_system

# What the build and the tests need, without the virtual machine's tools (its stage runs on
# this machine), and the desktops whose tests must not skip here.
vm_only='^(qemu-system-x86|busybox-static|cpio|kmod|debootstrap)$'
mapfile -t packages < <(grep -v '^\s*\(#\|$\)' "$here/packages.txt" | grep -Ev "$vm_only")
packages+=(git ccache dbus kwin-wayland gnome-shell mutter labwc wlrctl)
wanted=$(printf '%s\n' "${packages[@]}" | sort -u)
# Installed again when the list changed, and brought up to date once a week.
if [ "$(cat "$cache/packages" 2>/dev/null)" != "$wanted" ] ||
  [ -z "$(find "$cache/packages" -mtime -7 2>/dev/null)" ]; then
  echo "== Installing the build and test packages and the desktops in the root"
  if ! { chroot "$root" apt-get -q update &&
    chroot "$root" apt-get -q -y --no-install-recommends -o Dpkg::Use-Pty=0 install \
      $wanted &&
    chroot "$root" apt-get -q -y --no-install-recommends -o Dpkg::Use-Pty=0 upgrade; } \
    >"$log/apt.log" 2>&1; then
    tail -n 40 "$log/apt.log"
    exit 1
  fi
  echo "$wanted" >"$cache/packages"
fi

rm -rf "$root/build/src"
mkdir -p "$root/build/src"
(cd "$repo" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null -T - -cf -) | tar -xf - -C "$root/build/src"

in_root() {
  chroot "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/root LC_ALL=C.UTF-8 \
    CCACHE_DIR=/var/cache/ccache CCACHE_MAXSIZE=2G CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
    bash -c "cd /build/src && $1"
}
case ${1:-} in
  --shell) in_root "$2"; exit ;;
  --package)
    rm -rf "$root/build/package"
    # The compiler cache serves the package's own flags from the second run on.
    in_root "VOSTREL_JOBS=$jobs CMAKE_CXX_COMPILER_LAUNCHER=ccache bash scripts/package.sh /build/package"
    mkdir -p "$2"
    find "$root/build/package" -maxdepth 1 -type f -exec cp {} "$2/" \;
    exit ;;
esac

versions=$(chroot "$root" dpkg-query -W -f='${Package} ${Version}\n' g++ qt6-base-dev \
  gnome-shell kwin-wayland sway labwc | awk '{ printf "%s%s %s", sep, $1, $2; sep = ", " }')
echo "== Debian $(cat "$root/etc/debian_version"): $versions"
started=$SECONDS
in_root "ccache -z >/dev/null && cmake --preset ci -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null &&
  cmake --build build/ci -j$jobs" >"$log/build.log" 2>&1 ||
  { tail -n 60 "$log/build.log"; exit 1; }
echo "built in $((SECONDS - started)) s ($(in_root 'ccache -s' | grep -iE '^ *hits' | head -n 1 | xargs))"
warnings=$(grep -c 'warning:' "$log/build.log" || true)
[ "$warnings" -eq 0 ] || { grep 'warning:' "$log/build.log" | head -n 20; exit 1; }

started=$SECONDS
status=0
in_root "ctest --preset ci -j4" >"$log/ctest.log" 2>&1 || status=$?
grep -E 'tests passed|Total Test time' "$log/ctest.log" || true
echo "tested in $((SECONDS - started)) s"

# Each desktop's tests: how many passed, skipped and failed; each must have run and passed.
summary() {
  local name=$1 pattern=$2 lines total passed skipped failed
  lines=$(grep -E "Test +#[0-9]+: ($pattern)" "$log/ctest.log" || true)
  total=$(grep -c . <<<"$lines" || true)
  passed=$(grep -c ' Passed ' <<<"$lines" || true)
  skipped=$(grep -c '\*\*\*Skipped' <<<"$lines" || true)
  failed=$((total - passed - skipped))
  echo "Debian 13 $name: $passed passed, $skipped skipped, $failed failed"
  [ "$passed" -gt 0 ] && [ "$skipped" -eq 0 ] && [ "$failed" -eq 0 ]
}
for group in "GNOME Shell|wayland_GnomeTest\." "KWin|wayland_KWinTest\." \
  "sway|wayland_(Sway/WlrootsTracker|DesktopActionsUnderSway|WlrootsCommands|WaylandProgram)" \
  "labwc|wayland_Labwc"; do
  summary "${group%%|*}" "${group#*|}" || status=1
done
# What failed, with its output.
[ "$status" -eq 0 ] || grep -B 2 -A 60 -E '\*\*\*(Failed|Timeout|Exception)' "$log/ctest.log" |
  tail -n 200
exit "$status"
