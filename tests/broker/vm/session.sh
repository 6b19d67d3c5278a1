#!/bin/sh
# The tester's local session on tty1: starts the installed broker, whose engine is the probe,
# reading commands from /run/broker/in and answering in /run/broker/out; then Vostrel itself.
echo "session: XDG_SESSION_ID=$XDG_SESSION_ID XDG_SEAT=$XDG_SEAT $(cat /proc/self/cgroup)"
exec 3<>/run/broker/in
/usr/local/lib/vostrel-vm/Helpers/vostrel-input --vostrel 1 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0 \
  <&3 >/run/broker/out 2>&1 &
# Then the real program, when root has installed it.
while [ ! -e /run/broker/start-app ]; do sleep 0.2; done
exec 3<&-
export HOME=/tmp/home QT_QPA_PLATFORM=offscreen VOSTREL_INPUT=evdev
exec /usr/local/bin/vostrel >/run/broker/app.log 2>&1
