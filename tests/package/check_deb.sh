#!/usr/bin/env bash
# The Debian package, checked as a user would meet it: installed with apt-get, the
# installed program started in a private Xvfb until it shows a built-in frame and
# checked for Debian's hardening, its menu entry, AppStream metadata and manual page
# validated, lintian run on the .deb, and the package removed again without leaving a
# file behind.
#
#   tests/package/check_deb.sh PACKAGE.deb path/to/installed_first_frame
#
# Needs root (or sudo without a password), apt-get, desktop-file-validate,
# appstreamcli, lintian, man, readelf and Xvfb; `./dev package-test` installs them and
# runs it.
set -euo pipefail
deb=$(realpath "${1:?usage: $0 PACKAGE.deb path/to/installed_first_frame}")
first_frame=$(realpath "${2:?usage: $0 PACKAGE.deb path/to/installed_first_frame}")
name=straight-four

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -y -qq "$@" >/dev/null; }
installed() { dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; }
fail() { echo "check_deb: FAILED: $*" >&2; exit 1; }
step() { echo "check_deb: $*"; }

version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "${name}_${version}_amd64.deb" ] ||
  fail "$(basename "$deb") is not named ${name}_${version}_amd64.deb"

# The program opens these itself when it first needs them, so dpkg-shlibdeps cannot
# find them; without them it could open no X11 window, show no frame at a scale, nor
# present tear-free.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libx11-6 libxpresent1 libxrender1; do
  grep -qw "$library" <<<"$depends" || fail "Depends ($depends) lacks $library"
done
# Wayland's libraries are linked in (dpkg-shlibdeps finds them); libdecor, which draws
# the window's title bar where the Wayland compositor draws none, is opened at run time
# and only recommended: without it the program still runs, undecorated.
for library in libwayland-client0 libxkbcommon0; do
  grep -qw "$library" <<<"$depends" || fail "Depends ($depends) lacks $library"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qw libdecor-0-0 <<<"$recommends" || fail "Recommends ($recommends) lacks libdecor-0-0"

# A package left installed by an earlier run would make apt-get keep the old files.
if installed; then apt_get remove "$name"; fi
trap 'if installed; then apt_get remove "$name" || true; fi' EXIT

step "installing $(basename "$deb")"
apt_get install "$deb"
installed || fail "not installed"
files=$(dpkg -L "$name")
[ -x /usr/bin/$name ] || fail "/usr/bin/$name is missing"
for size in 16 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/$name.png
  grep -qx "$icon" <<<"$files" || fail "no $icon"
done

step "the installed program"
[ "$(/usr/bin/$name --version)" = "$name $version" ] ||
  fail "--version says \"$(/usr/bin/$name --version)\", not \"$name $version\""
"$first_frame" /usr/bin/$name || fail "the installed program did not show its first frame"

step "hardening"
# What Debian's hardening flags leave in a program, read as hardening-check reads it:
# position-independent, relocations read-only (RELRO) and all bound at start-up
# (BIND_NOW), and calls into the stack protector and the checked (_FORTIFY_SOURCE)
# versions of libc functions.
program=/usr/bin/$name
dynamic=$(readelf --dynamic --wide "$program")
symbols=$(readelf --dyn-syms --wide "$program")
readelf --file-header "$program" | grep -Eq 'Type: +DYN' || fail "$program is not position-independent"
grep -Eq 'FLAGS_1.*\<PIE\>' <<<"$dynamic" || fail "$program is not marked PIE"
readelf --program-headers --wide "$program" | grep -q GNU_RELRO || fail "$program has no RELRO"
grep -Eq 'BIND_NOW|FLAGS_1.*\<NOW\>' <<<"$dynamic" || fail "$program is not bound at start-up (BIND_NOW)"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
grep -Eq ' __[a-z0-9_]+_chk(@|$)' <<<"$symbols" || fail "$program calls no fortified libc function"

step "menu entry and AppStream metadata"
desktop=$(grep '^/usr/share/applications/.*\.desktop$' <<<"$files") || fail "no .desktop file"
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
metainfo=$(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' <<<"$files") || fail "no metainfo file"
appstreamcli validate --no-net "$metainfo" >/dev/null ||
  fail "appstreamcli validate: $(appstreamcli validate --no-net "$metainfo" 2>&1)"

step "manual page"
page=/usr/share/man/man1/$name.1.gz
grep -qx "$page" <<<"$files" || fail "no $page in the package"
if [ ! -e "$page" ]; then
  # dpkg can be told to skip manual pages (path-exclude, as in slim images): check the
  # page the package carries instead.
  unpacked=$(mktemp -d)
  dpkg-deb -x "$deb" "$unpacked"
  page=$unpacked$page
fi
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings: $warnings"
man -l "$page" 2>/dev/null | grep -q "$name $version" || fail "the manual page is not for $version"

step "lintian"
lintian --fail-on error "$deb" 2>/dev/null || fail "lintian reports errors"

step "removing"
apt_get remove "$name"
! installed || fail "still installed after apt-get remove"
[ ! -e /usr/bin/$name ] || fail "/usr/bin/$name is still there"
while read -r path; do
  [ -d "$path" ] || [ ! -e "$path" ] || fail "$path is still there"
done <<<"$files"
step "all passed"
