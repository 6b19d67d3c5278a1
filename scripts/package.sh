#!/usr/bin/env bash
# Builds the Debian package: installs what debian/control names for the build, builds a copy of
# the checkout's files with dpkg-buildpackage, and checks the result with lintian,
# desktop-file-validate and appstreamcli. The packages land in build/package/ or the folder given.
# Usage: scripts/package.sh [folder]       VOSTREL_JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=$(realpath -m "${1:-build/package}")
version=$(dpkg-parsechangelog -S Version 2>/dev/null ||
  sed -n '1s/^vostrel (\([^)]*\)).*/\1/p' debian/changelog)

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
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$source"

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
