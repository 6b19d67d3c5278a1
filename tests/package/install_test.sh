#!/usr/bin/env bash
# The Debian package as a user gets it: built from a fresh clone for a Debian release, then tried
# in a clean root of that release made with debootstrap. There apt resolves its dependencies;
# the commands, the desktop entry and the program under Xvfb (its window and its engine from
# /usr/lib/vostrel) are tried; an older version is upgraded; removal and purge leave nothing of
# it behind.
#   tests/package/install_test.sh [bookworm | trixie]     default bookworm (Debian 12)
#
# The clean root is kept in VOSTREL_TEST_ROOT_CACHE (default /var/cache/vostrel-test-root for
# Debian 12, /var/cache/vostrel-test-root-SUITE for others) with the packages apt fetched, and
# made again when missing. Needs root (it re-runs itself with sudo).
set -euo pipefail
[ "$(id -u)" -eq 0 ] || exec sudo --preserve-env=VOSTREL_TEST_ROOT_CACHE,VOSTREL_JOBS "$0" "$@"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
suite=${1:-bookworm}
case $suite in
  bookworm) default_cache=/var/cache/vostrel-test-root ;;
  trixie) default_cache=/var/cache/vostrel-test-root-$suite ;;
  *) echo "install test: no package is built for $suite" >&2; exit 2 ;;
esac
cache=${VOSTREL_TEST_ROOT_CACHE:-$default_cache}
arch=$(dpkg --print-architecture)
app=/usr/lib/vostrel/Vostrel.app
engine_exe="$app/Contents/Helpers/Vostrel Mouse.app/Contents/MacOS/Vostrel Mouse"
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
source "$repo/scripts/debian-root.sh"

# What a run that was killed outright left behind: its mounts, then its folder.
root_clear_stale "/tmp/vostrel-package-test.*" remove

work=$(mktemp -d /tmp/vostrel-package-test.XXXXXX)
echo $$ >"$work/pid"
root=$work/root
failures=0
passes=0

# Every exit path: end what still runs in the root, undo the mounts, and remove the work folder
# only when nothing is mounted under it any more.
cleanup() {
  local status=$?
  root_unmount
  if root_mounted_under "$work"; then
    echo "install test: something is still mounted under $work; left in place" >&2
  else
    rm -rf "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

pass() { echo "ok: $*"; passes=$((passes + 1)); }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
in_root() { timeout 600 chroot "$root" "$@"; }
as_tester() { in_root runuser -u tester -- env -i HOME=/home/tester USER=tester LOGNAME=tester \
  PATH=/usr/local/bin:/usr/bin:/bin LC_ALL=C.UTF-8 "$@"; }
apt_root() { in_root apt-get -q -y --no-install-recommends -o Dpkg::Use-Pty=0 "$@"; }
# apt in the root, its output in apt.log, the end of which is shown when it fails.
apt_step() {
  local what=$1
  shift
  echo "== apt-get $*" >>"$work/apt.log"
  if apt_root "$@" >>"$work/apt.log" 2>&1; then
    pass "$what"
  else
    tail -n 30 "$work/apt.log" | sed 's/^/    /'
    fail "$what"
    return 1
  fi
}
# --- The clean root, made once -------------------------------------------------------------------
root_prepare_host
root_ready || root_make "$work/debootstrap.log"

# --- The package, from a fresh clone ------------------------------------------------------------
echo "== Building the package for Debian $suite from a fresh clone"
git clone -q "$repo" "$work/src"
upstream=$(dpkg-parsechangelog -l "$work/src/debian/changelog" -S Version)
version=$(bash "$work/src/scripts/package.sh" --version "$suite")
started=$SECONDS
if ! timeout 3600 bash "$work/src/scripts/package.sh" --suite "$suite" "$work/out" \
  >"$work/package.log" 2>&1; then
  tail -n 60 "$work/package.log"
  echo "install test: the package did not build or check cleanly"
  exit 1
fi
echo "built in $((SECONDS - started)) s; lintian said:"
lintian=$(sed -n '/^== lintian/,/^== desktop/p' "$work/package.log" | sed '1d;$d' |
  grep -v 'root privileges' || true)
echo "${lintian:-    (nothing)}" | sed 's/^\([^ ]\)/    \1/'
deb=$work/out/vostrel_${version}_${arch}.deb
check "the package file is named for version $version" test -f "$deb"
check "a debug symbols package is built beside it" test -f "$work/out/vostrel-dbgsym_${version}_${arch}.deb"
check "the package ships the input back end's udev rule and uinput module entry" \
  bash -c "dpkg-deb -c '$deb' >'$work/contents' &&
    grep -q ' ./usr/lib/udev/rules.d/70-vostrel.rules\$' '$work/contents' &&
    grep -q ' ./usr/lib/modules-load.d/vostrel.conf\$' '$work/contents'"
check "its maintainer scripts have udev apply the rule where udev runs" \
  bash -c "dpkg-deb --info '$deb' postinst >'$work/postinst' &&
    dpkg-deb --info '$deb' postrm >'$work/postrm' &&
    grep -q 'udevadm trigger' '$work/postinst' && grep -q -- '-d /run/udev' '$work/postinst' &&
    grep -q 'udevadm trigger' '$work/postrm'"

# The udev snippet, given a rule and a modules-load.d entry as the evdev back end installs them.
mkdir -p "$work/snippet/debian/vostrel/usr/lib/udev/rules.d" "$work/snippet/debian/vostrel/usr/lib/modules-load.d"
echo 'KERNEL=="uinput", TAG+="uaccess"' >"$work/snippet/debian/vostrel/usr/lib/udev/rules.d/70-vostrel.rules"
printf '# for the engine\nuinput\n' >"$work/snippet/debian/vostrel/usr/lib/modules-load.d/vostrel.conf"
(cd "$work/snippet" && sh "$work/src/debian/udev-snippet" vostrel)
check "with a udev rule, postinst loads the modules and applies the rules where udev runs" \
  bash -c "sh -n '$work/snippet/debian/vostrel.postinst.debhelper' &&
    grep -q 'modprobe -q -a uinput' '$work/snippet/debian/vostrel.postinst.debhelper' &&
    grep -q 'udevadm trigger' '$work/snippet/debian/vostrel.postinst.debhelper' &&
    grep -q -- '-d /run/udev' '$work/snippet/debian/vostrel.postinst.debhelper'"
check "with a udev rule, postrm has udev look at the devices again" \
  bash -c "sh -n '$work/snippet/debian/vostrel.postrm.debhelper' &&
    grep -q 'udevadm trigger' '$work/snippet/debian/vostrel.postrm.debhelper'"

# An older version to upgrade from, holding one file the new version no longer has.
dpkg-deb -R "$deb" "$work/old"
sed -i "s/^Version: .*/Version: 0.0.1/" "$work/old/DEBIAN/control"
echo obsolete >"$work/old$app/Contents/Resources/obsolete.txt"
(cd "$work/old" && md5sum "${app#/}/Contents/Resources/obsolete.txt" >>DEBIAN/md5sums)
dpkg-deb -b --root-owner-group "$work/old" "$work/vostrel_0.0.1_${arch}.deb" >/dev/null

# --- A copy of the clean root to try it in -------------------------------------------------------
echo "== Installing in a clean Debian $suite root"
cp -a "$cache/root" "$root"
root_mount_system
in_root useradd -m -U -s /bin/sh tester
mkdir -p "$root/tmp/debs" "$root/tmp/files"
cp "$deb" "$work/vostrel_0.0.1_${arch}.deb" "$root/tmp/debs/"
cp "$here/valid.json" "$here/invalid.json" "$here/in_root_gui.sh" "$root/tmp/files/"
chmod -R a+rX "$root/tmp/files"

apt_step "apt-get update in the root" update || exit 1
# What the test itself needs: a display, its authority, a window finder, the entry validator.
apt_step "the test's own tools install in the root" \
  install xvfb xauth xdotool desktop-file-utils || exit 1

# Everything in the root but the package databases, caches, logs and homes: what a removal
# must give back.
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp \
    -o -path ./run -o -path ./home -o -path ./root -o -path ./var/lib/dpkg -o -path ./var/lib/apt \
    -o -path ./var/cache -o -path ./var/log \) -prune -o -print | sort)
}
snapshot >"$work/before"

apt_step "apt-get install of the package resolves its dependencies in a clean root" \
  install "/tmp/debs/vostrel_0.0.1_${arch}.deb" || exit 1
check "the older version installed its obsolete file" test -f "$root$app/Contents/Resources/obsolete.txt"
apt_step "apt-get install of $version upgrades 0.0.1" \
  install "/tmp/debs/vostrel_${version}_${arch}.deb" || true
check "the upgrade leaves version $version installed" \
  test "$(in_root dpkg-query -W -f='${Version} ${db:Status-Status}' vostrel)" = "$version installed"
check "the upgrade removes the file the new version dropped" \
  test ! -e "$root$app/Contents/Resources/obsolete.txt"

# --- The installed commands ----------------------------------------------------------------------
echo "== The installed package"
check "vostrel --version prints Vostrel $upstream, without a display" \
  test "$(as_tester vostrel --version)" = "Vostrel $upstream"
check "vostrel-config check accepts a valid file" \
  test "$(as_tester vostrel-config check /tmp/files/valid.json)" = OK
status=0
message=$(as_tester vostrel-config check /tmp/files/invalid.json 2>&1) || status=$?
check "vostrel-config check refuses an invalid file with exit status 1 and a reason" \
  test "$status:$message" = "1:Invalid or unsupported Vostrel configuration."
said=$(in_root desktop-file-validate /usr/share/applications/local.vostrel.Vostrel.desktop 2>&1) ||
  said="${said:-failed}"
check "the installed desktop entry validates without a remark${said:+ (said: $said)}" test -z "$said"
check "the desktop entry starts /usr/bin/vostrel, which leads into the application folder" \
  bash -c "grep -qx 'Exec=\"/usr/bin/vostrel\"' '$root/usr/share/applications/local.vostrel.Vostrel.desktop' &&
    test \"\$(chroot '$root' readlink -f /usr/bin/vostrel)\" = '$app/Contents/MacOS/Vostrel'"
check "the desktop entry's icon is in the hicolor theme" \
  test -f "$root/usr/share/icons/hicolor/48x48/apps/local.vostrel.Vostrel.png"
check "the AppStream metadata validates" \
  appstreamcli validate --no-net "$root/usr/share/metainfo/local.vostrel.Vostrel.metainfo.xml"
check "the manual pages are installed" \
  test -f "$root/usr/share/man/man1/vostrel.1.gz" -a -f "$root/usr/share/man/man1/vostrel-config.1.gz"
unresolved=$(in_root sh -c "ldd /usr/bin/vostrel-config '$app/Contents/MacOS/Vostrel' '$engine_exe'" |
  grep 'not found' || true)
check "every library the programs link is installed${unresolved:+ (missing: $unresolved)}" test -z "$unresolved"
broker=$app/Contents/Helpers/vostrel-input
check "the input broker is root:input 2755, set by dpkg-statoverride" \
  test "$(in_root stat -c '%U:%G %a' "$broker")" = "root:input 2755" -a \
    "$(in_root dpkg-statoverride --list "$broker")" = "root input 2755 $broker"
check "nothing else the package installs runs as root or with privileges" \
  test -z "$(in_root dpkg -L vostrel | while read -r f; do
    [ -f "$root$f" ] && [ "$f" != "$broker" ] && find "$root$f" -perm /6000; done)"
check "the udev rule gives the group input /dev/uinput alone, and no uaccess" \
  sh -c "! grep -q uaccess '$root/usr/lib/udev/rules.d/70-vostrel.rules' &&
    test \"\$(grep -c '^[^#]' '$root/usr/lib/udev/rules.d/70-vostrel.rules')\" = 1 &&
    grep -q 'KERNEL==\"uinput\".*GROUP=\"input\", MODE=\"0660\"' '$root/usr/lib/udev/rules.d/70-vostrel.rules'"

# --- The program under Xvfb, once at first start and once with a finished setup ------------------
for stored in none valid.json; do
  label=$([ "$stored" = none ] && echo "at first start" || echo "with a stored configuration")
  rm -rf "$root/home/tester/.config" "$root/tmp/gui"
  if [ "$stored" != none ]; then
    as_tester mkdir -p /home/tester/.config/local.vostrel.Vostrel
    as_tester cp "/tmp/files/$stored" /home/tester/.config/local.vostrel.Vostrel/settings
  fi
  as_tester mkdir -p /tmp/gui
  result=0
  as_tester timeout 120 xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
    sh /tmp/files/in_root_gui.sh "$engine_exe" >"$work/gui-$stored.log" 2>&1 || result=$?
  sed 's/^/    /' "$work/gui-$stored.log"
  check "Vostrel $label maps its window, starts its engine from $app and ends cleanly" test "$result" = 0
done

# --- Removal and purge ---------------------------------------------------------------------------
echo "== Removal"
in_root dpkg -L vostrel >"$work/files"
apt_step "apt-get remove" remove vostrel || true
left=$(while read -r f; do [ -d "$root$f" ] || [ ! -e "$root$f" ] || echo "$f"; done <"$work/files")
check "apt-get remove leaves no file of the package${left:+ (left: $left)}" test -z "$left"
# Once removed, a package without configuration files is gone for apt too: install it again to
# purge it.
apt_step "apt-get install of the package again after its removal" \
  install "/tmp/debs/vostrel_${version}_${arch}.deb" || true
apt_step "apt-get purge" purge vostrel || true
left=$(while read -r f; do [ -d "$root$f" ] || [ ! -e "$root$f" ] || echo "$f"; done <"$work/files")
check "apt-get purge leaves no file of the package${left:+ (left: $left)}" test -z "$left"
check "after purge dpkg knows nothing of the package" \
  test -z "$(in_root dpkg-query -W -f='${db:Status-Status}' vostrel 2>/dev/null | grep -v not-installed)"
check "no folder of the package is left" test ! -e "$root/usr/lib/vostrel"
check "purge leaves no override of the broker" test -z "$(in_root dpkg-statoverride --list "$broker")"
# Also what only a recommendation of a package that stays keeps.
apt_step "apt-get autoremove purges what the package pulled in" autoremove --purge \
  -o APT::AutoRemove::RecommendsImportant=false -o APT::AutoRemove::SuggestsImportant=false || true
snapshot >"$work/after"
difference=$( (comm -13 "$work/before" "$work/after" | sed 's/^/    added: /'
  comm -23 "$work/before" "$work/after" | sed 's/^/    gone: /') | head -n 40)
check "the root is back as it was before the package came${difference:+:
$difference}" test -z "$difference"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
