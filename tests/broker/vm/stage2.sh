#!/bin/sh
# PID 1 of the logind guest, on an overlay of the build machine's root: a user outside group
# input, Vostrel's udev rule where the package puts it, a unit that runs run.sh and one that
# makes that user's local session on seat0/tty1, then systemd, so that udev and logind run as
# on a desktop. Started by logind_test.sh; not meant to run anywhere else.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
here=$(dirname "$(readlink -f "$0")")
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
arg() { sed -n "s/.*vostrel\.$1=\([^ ]*\).*/\1/p" /proc/cmdline; }
results=$(arg results)
mount -t 9p -o trans=virtio,version=9p2000.L,msize=524288 results "$results" || {
  echo "stage 2: cannot mount the results share"; /bin/busybox poweroff -f; }
echo "tester:x:4242:4242:session user:/tmp/home:/bin/sh" >>/etc/passwd
echo "tester:x:4242:" >>/etc/group
echo "tester:*:19000:0:99999:7:::" >>/etc/shadow
# Nobody is in group input.
sed -i 's/^input:x:\([0-9]*\):.*/input:x:\1:/' /etc/group
mkdir -p /tmp/home && chown 4242:4242 /tmp/home
# The checkout may lie below a folder only root can enter (a clone in a "mktemp -d" folder): the
# user may pass through every folder above the build and the sources, here in the overlay only.
for path in "$(arg build)" "$here"; do
  until [ "$path" = / ]; do
    [ $((0$(stat -c %a "$path") & 1)) = 1 ] || chmod o+x "$path"
    path=$(dirname "$path")
  done
done
rm -f /etc/udev/rules.d/*
install -m 644 "$here/../../../src/platform/evdev/install/70-vostrel.rules" /usr/lib/udev/rules.d/
units=/etc/systemd/system
mkdir -p $units
for masked in tmp.mount systemd-tmpfiles-setup.service systemd-tmpfiles-clean.timer; do
  ln -sf /dev/null $units/$masked
done
cat >$units/broker-test.target <<UNIT
[Unit]
Description=Vostrel's input broker under logind
Wants=systemd-udevd.service systemd-udev-trigger.service systemd-logind.service dbus.socket dbus.service broker-run.service
UNIT
cat >$units/broker-run.service <<UNIT
[Unit]
DefaultDependencies=no
After=systemd-logind.service systemd-udev-trigger.service dbus.service
[Service]
Type=oneshot
Environment=VOSTREL_BUILD=$(arg build) VOSTREL_RESULTS=$results
ExecStart=/bin/sh $here/run.sh
StandardOutput=file:$results/run.log
StandardError=file:$results/run.log
UNIT
cat >$units/broker-session.service <<UNIT
[Unit]
DefaultDependencies=no
After=systemd-logind.service
[Service]
User=tester
PAMName=login
TTYPath=/dev/tty1
StandardInput=tty-force
StandardOutput=file:$results/session.log
StandardError=file:$results/session.log
ExecStart=/bin/sh $here/session.sh
UNIT
umount /proc /sys /dev 2>/dev/null
exec /lib/systemd/systemd --unit=broker-test.target --show-status=no --log-level=warning
