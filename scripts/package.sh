#!/usr/bin/env bash
# Builds the Debian package from the working tree and checks it:
#
#   bash scripts/package.sh                  build/package/quellorin_VERSION_ARCH.deb (+ -dbgsym)
#   bash scripts/package.sh --install-test   then also install it into a fresh Debian chroot
#
# The package is made by dpkg-buildpackage from debian/ (debhelper strips the program into a
# -dbgsym package, applies Debian's hardening flags, computes the library dependencies and
# compresses the man page), on a copy of the tree in build/package/src so the tree stays clean.
# Checks: lintian (no error allowed), desktop-file-validate, appstreamcli validate --no-net,
# mandoc -T lint. A headless run draws build/package/screenshot-valley.png, the metainfo's
# screenshot. --install-test makes a minimal Debian system with mmdebstrap, installs the package
# and XScreenSaver there with dpkg -i, checks that the daemon's settings find the hack, removes
# the package with dpkg -r and checks that none of its files is left.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$(pwd)"
out="$root/build/package"

install_test=0
for arg in "$@"; do
  case "$arg" in
    --install-test) install_test=1 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
tools=(debhelper dpkg-dev lintian desktop-file-utils appstream mandoc)
[ "$install_test" = 1 ] && tools+=(mmdebstrap)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

echo "package.sh: checking the desktop entry, the metainfo and the man page"
desktop-file-validate resources/xscreensaver/quellorin.desktop
appstreamcli validate --no-net --pedantic resources/xscreensaver/org.example.quellorin.metainfo.xml
lint="$(mandoc -T lint -W all resources/xscreensaver/quellorin.6 || true)"
if [ -n "$lint" ]; then echo "$lint" >&2; exit 1; fi

echo "package.sh: building the package in $out"
rm -rf "$out"
mkdir -p "$out/src"
tar -C "$root" --exclude=./build --exclude=./.git --exclude='./obj-*' \
    --exclude=./tools/peers/node_modules -cf - . | tar -C "$out/src" -xf -
(cd "$out/src" && dpkg-buildpackage -b -us -uc -j"$(nproc)")
deb="$(ls "$out"/quellorin_*.deb)"
ls -l "$out"/*.deb "$out"/*.ddeb 2>/dev/null || true

echo "package.sh: lintian"
lintian --fail-on error --info "$deb"

echo "package.sh: a screenshot from a headless run"
shots="$out/shots"
program="$(ls "$out"/src/obj-*/quellorin)"
"$program" --headless --size 1280x720 --frames 300 --seed 7 -no-clock --out "$shots" >/dev/null
cp "$shots/frame_00300.png" "$out/screenshot-valley.png"
rm -rf "$shots"

if [ "$install_test" = 1 ]; then
  bash scripts/package-install-test.sh "$deb"
fi
echo "package.sh: made $deb"
