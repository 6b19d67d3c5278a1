# shellcheck shell=bash
# Sourced by the scripts that work in a Debian root made with debootstrap: the archive apt
# reaches, making a root once into a cache folder, and mounts that are undone on every exit.
# Needs root. Expects `suite` and `cache` set; `root` is the folder the mounts go under.

# The archive this machine's apt reaches for the suite, its updates and security suites.
root_sources() {
  apt-get indextargets --format '$(SITE) $(RELEASE)' 'Created-By: Packages' 'Component: main' |
    sort -u | awk -v suite="$suite" '$2 == suite || index($2, suite "-") == 1 { print "deb " $1 " " $2 " main" }'
}

# The suite's sources for apt: this machine's own where it lists the suite, else those of its
# own release with the suite's name in its place (sid has no updates or security suites).
root_sources_list() {
  local listed own
  listed=$(root_sources)
  if [ -z "$listed" ]; then
    own=$(. /etc/os-release && echo "$VERSION_CODENAME")
    listed=$(suite=$own root_sources | sed "s/ $own\(-\| \|\$\)/ $suite\1/")
    [ "$suite" != sid ] || listed=$(echo "$listed" | awk '$3 == "sid"')
  fi
  echo "$listed"
}

# Package lists tell which archive apt reaches; a machine that never fetched them does so first.
root_prepare_host() {
  root_sources_list | grep -q . || apt-get update -q >/dev/null
  command -v debootstrap >/dev/null || apt-get install -y -q --no-install-recommends debootstrap
}

# Makes $cache/root once (minbase), its debootstrap downloads kept in $cache/debootstrap.
root_make() {
  local log=$1 mirror
  mirror=$(root_sources_list | awk -v suite="$suite" '$3 == suite { print $2; exit }')
  [ -n "$mirror" ] || { echo "apt reaches no archive for $suite" >&2; return 1; }
  echo "== Making a clean Debian $suite root from $mirror (kept in $cache)"
  rm -rf "$cache/root.new"
  mkdir -p "$cache/debootstrap"
  timeout 900 debootstrap --variant=minbase --cache-dir="$cache/debootstrap" "$suite" \
    "$cache/root.new" "$mirror" >"$log" 2>&1 || { tail -n 30 "$log"; return 1; }
  rm -rf "$cache/root"
  mv "$cache/root.new" "$cache/root"
  touch "$cache/root.complete"
}
root_ready() { [ -f "$cache/root.complete" ] && [ -d "$cache/root" ]; }

root_mounts=()
root_mount() {
  local target=$root/$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  root_mounts+=("$target")
}
# What a root needs to run programs, apt's downloads kept in $cache/archives.
root_mount_system() {
  mkdir -p "$cache/archives/partial"
  root_mount proc -t proc proc
  root_mount sys -t sysfs -o ro sysfs
  root_mount dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts
  root_mount dev/shm -t tmpfs -o mode=1777 tmpfs
  root_mount var/cache/apt/archives --bind "$cache/archives"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  root_sources_list >"$root/etc/apt/sources.list"
}
# Ends what still runs in the root, then undoes the mounts, newest first.
root_unmount() {
  local pid target i
  if [ -n "${root:-}" ] && [ -d "$root" ]; then
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      target=$(readlink "/proc/$pid/root" 2>/dev/null) || continue
      [ "$target" = "$root" ] && kill -KILL "$pid" 2>/dev/null || true
    done
  fi
  for ((i = ${#root_mounts[@]} - 1; i >= 0; i--)); do
    umount "${root_mounts[i]}" 2>/dev/null || umount -l "${root_mounts[i]}" 2>/dev/null || true
  done
  root_mounts=()
}
# Whether anything is still mounted under that folder.
root_mounted_under() { grep -q " $1/" /proc/self/mountinfo; }

# The mounts a run killed outright left under folders matching the pattern whose pid file
# names a process that is gone; `remove` also deletes those folders.
root_clear_stale() {
  local pattern=$1 remove=${2:-} stale
  for stale in $pattern; do
    [ -f "$stale/pid" ] && ! kill -0 "$(cat "$stale/pid")" 2>/dev/null || continue
    awk -v under="$stale/" 'index($5, under) == 1 { print $5 }' /proc/self/mountinfo | sort -r |
      while read -r target; do umount -l "$target" || true; done
    [ -z "$remove" ] || root_mounted_under "$stale" || rm -rf "$stale"
  done
}
