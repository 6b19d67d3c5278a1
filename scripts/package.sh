#!/usr/bin/env bash
# Builds the Debian package for one Debian release: installs what debian/control names for the
# build, builds a copy of the checkout's files with dpkg-buildpackage, and checks the result with
# lintian, desktop-file-validate and appstreamcli. Each release's package carries its number in
# its version (0.1.0+deb12, 0.1.0+deb13), so a user picks the right one by name. This machine's
# release is built here; Debian 13 on another machine is built in the root of scripts/trixie.sh.
# The packages land in build/package/ or the folder given.
# Usage: scripts/package.sh [--suite bookworm | trixie] [folder]
#        scripts/package.sh --version SUITE     prints the package version for that release
# VOSTREL_JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
upstream=$(dpkg-parsechangelog -S Version 2>/dev/null ||
  sed -n '1s/^vostrel (\([^)]*\)).*/\1/p' debian/changelog)
package_version() {
  case $1 in
    bookworm) echo "$upstream+deb12" ;;
    trixie) echo "$upstream+deb13" ;;
    *) echo "package: no package is built for $1" >&2; return 2 ;;
  esac
}
here_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
suite=$here_suite
case ${1:-} in
  --version) package_version "$2"; exit ;;
  --suite) suite=$2; shift 2 ;;
esac
out=$(realpath -m "${1:-build/package}")
version=$(package_version "$suite")

if [ "$suite" != "$here_suite" ]; then
  [ "$suite" = trixie ] || { echo "package: $suite is built only on a $suite machine" >&2; exit 2; }
  exec bash scripts/trixie.sh --package "$out"
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
install() {
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "$@"
}
tools=(dpkg-dev lintian desktop-file-utils appstream)
for tool in "${tools[@]}"; do
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$tool" 2>/dev/null)" != installed ]; then
    install "${tools[@]}"
    break
  fi
done
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get build-dep -y -q --no-install-recommends ./
fi

# The build runs in a copy of the files git knows (changes not yet committed included), so the
# checkout stays as it is and the packages do not land beside it.
source=$out/vostrel-$version
rm -rf "$source" "$out"/vostrel*_"$version"_*
mkdir -p "$source"
# Outside a git checkout (a copy made for a build root), every file but the build folder.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -
else
  tar --exclude=./build -cf - .
fi | tar -xf - -C "$source"
# The newest entry names the release and its version (a new entry would need a newer date).
sed -i "1s/^vostrel ([^)]*) [a-z-]*;/vostrel ($version) $suite;/" "$source/debian/changelog"

(cd "$source" && dpkg-buildpackage -us -uc -b -J"${VOSTREL_JOBS:-$(nproc)}")

arch=$(dpkg --print-architecture)
echo "== lintian"
# Errors and warnings fail; information and what the overrides explain are shown.
lintian --fail-on error,warning --info --show-overrides "$out/vostrel_${version}_${arch}.changes"
echo "== desktop entry and AppStream metadata"
staged=$source/debian/vostrel/usr/share
desktop-file-validate "$staged/applications/local.vostrel.Vostrel.desktop"
appstreamcli validate --no-net "$staged/metainfo/local.vostrel.Vostrel.metainfo.xml"
ls -l "$out"/vostrel*_"$version"_"$arch".deb
