#!/usr/bin/env bash
# Installs a built package into a fresh minimal Debian 12 system and takes it out again:
#
#   bash scripts/package-install-test.sh build/package/quellorin_VERSION_ARCH.deb
#
# mmdebstrap makes the system (from Debian's mirror, with the package's dependencies and
# XScreenSaver) in a scratch folder; there dpkg -i installs the package, xscreensaver-settings
# (run as nobody, under an Xvfb of the script's own) must read the hack's settings description
# and start its preview, which must draw, and dpkg -r must leave none of the package's files or
# folders behind. Needs root (or sudo) for the chroot; scripts/package.sh
# --install-test runs it. Leaves build/package/install-test-settings.png, a picture of the
# settings dialog, and install-test.log.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
deb="$(realpath "$1")"
out="$(dirname "$deb")"
log="$out/install-test.log"
: > "$log"
if [ "$(id -u)" -ne 0 ]; then exec sudo bash "$0" "$@"; fi

work="$(mktemp -d /tmp/quellorin-install-test.XXXXXX)"
system="$work/system"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  for m in tmp/.X11-unix dev/shm proc; do umount "$system/$m" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package-install-test: FAILED: $*" | tee -a "$log" >&2; exit 1; }
say() { echo "package-install-test: $*" | tee -a "$log"; }

depends="$(dpkg-deb -f "$deb" Depends | sed -E 's/ *\([^)]*\)//g; s/ //g')"
say "making a Debian 12 system with $depends,xscreensaver"
mmdebstrap --variant=apt --include="$depends,xscreensaver" bookworm "$system" \
  http://deb.debian.org/debian >>"$log" 2>&1 || fail "mmdebstrap (see $log)"
mount -t proc proc "$system/proc"
mount --bind /dev/shm "$system/dev/shm"
in_system() { chroot "$system" "$@"; }

# Every path of the system before the package came.
snapshot() { in_system find / -xdev \( -path /proc -o -path /tmp -o -path /var/lib/dpkg -o \
  -path /var/log -o -path /var/cache \) -prune -o -print | sort; }
snapshot > "$work/before.txt"

cp "$deb" "$system/tmp/quellorin.deb"
say "dpkg -i"
in_system dpkg -i /tmp/quellorin.deb >>"$log" 2>&1 || fail "dpkg -i (see $log)"
in_system dpkg -L quellorin > "$work/files.txt"
for path in /usr/libexec/xscreensaver/quellorin /usr/share/xscreensaver/config/quellorin.xml \
            /usr/share/man/man6/quellorin.6.gz /usr/share/doc/quellorin/copyright; do
  grep -qx "$path" "$work/files.txt" || fail "$path is not installed"
done
in_system /usr/bin/quellorin --version | tee -a "$log"

# The daemon's settings dialog, run as nobody with quellorin as the chosen program, on a display
# of our own shared with the system through its socket.
display=""
for n in $(seq 150 199); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || fail "no free display number"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
mkdir -p "$system/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$system/tmp/.X11-unix"
home="$system/tmp/home"
mkdir -p "$home"
printf 'mode:\t\tone\nselected:\t0\nprograms:\t\t\t\t\t\t\t\\\n  GL:\tquellorin --root\t\\n\n' \
  > "$home/.xscreensaver"
chown -R 65534:65534 "$home"
say "xscreensaver-settings on $display"
settings_log="$work/settings.txt"
chroot --userspec=65534:65534 "$system" env HOME=/tmp/home DISPLAY="$display" QUELLORIN_LOG=info \
  timeout 25 xscreensaver-settings --debug >"$settings_log" 2>&1 &
settings_pid=$!
for _ in $(seq 200); do
  grep -q "forked .* (quellorin)" "$settings_log" && break
  sleep 0.1
done
sleep 8  # the preview's first frames
DISPLAY="$display" import -window root "$out/install-test-settings.png" 2>/dev/null || true
wait "$settings_pid" || true
grep -v "pref changed" "$settings_log" >>"$log"
grep -q "reading /usr/share/xscreensaver/config/quellorin.xml" "$settings_log" ||
  fail "xscreensaver-settings did not read quellorin.xml"
if grep -q "quellorin.xml does not exist" "$settings_log"; then fail "quellorin.xml not found"; fi
grep -q "forked .* (quellorin)" "$settings_log" || fail "the preview did not start quellorin"
if grep -q "(quellorin) died" "$settings_log"; then fail "the preview ended by itself"; fi
# The preview's own diagnostics (QUELLORIN_LOG, passed on by the dialog): it made its device.
grep -q "quellorin: info: renderer: " "$settings_log" || fail "the preview could not draw"
say "xscreensaver-settings read the settings description and ran the preview"

say "dpkg -r"
in_system dpkg -r quellorin >>"$log" 2>&1 || fail "dpkg -r (see $log)"
left=0
while IFS= read -r path; do
  [ "$path" = "/." ] && continue
  if [ -e "$system$path" ] || [ -L "$system$path" ]; then
    grep -qx "$path" "$work/before.txt" || { echo "left behind: $path" | tee -a "$log"; left=1; }
  fi
done < "$work/files.txt"
snapshot > "$work/after.txt"
if ! diff "$work/before.txt" "$work/after.txt" >>"$log"; then
  echo "the system differs from before the package (see $log)" | tee -a "$log"
  left=1
fi
[ "$left" = 0 ] || fail "dpkg -r left files behind"
say "dpkg -r removed every file; passed"
