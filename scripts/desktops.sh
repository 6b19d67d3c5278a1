#!/usr/bin/env bash
# Opt-in: installs the heavy desktops (KWin of Plasma 5.27, GNOME Shell and Mutter 43) whose
# headless tests in tests/wayland are skipped without them. CI does not install them: together
# they bring several hundred packages. Run, then the tests: ctest --preset default -R wayland_
set -euo pipefail
wanted=(kwin-wayland gnome-shell mutter dbus)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${wanted[@]}"
