#!/bin/sh
# The tester's local session on tty1: starts the installed broker, whose engine is the probe,
# reading commands from /run/broker/in and answering in /run/broker/out.
echo "session: XDG_SESSION_ID=$XDG_SESSION_ID XDG_SEAT=$XDG_SEAT $(cat /proc/self/cgroup)"
exec 3<>/run/broker/in
exec /usr/local/lib/vostrel-vm/Helpers/vostrel-input --vostrel 1 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0 \
  <&3 >/run/broker/out 2>&1
