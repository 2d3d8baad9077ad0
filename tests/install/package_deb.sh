#!/usr/bin/env bash
# Builds the Debian package from the built tree into a throwaway folder and checks what
# it holds and what it depends on.
#   package_deb.sh BUILD_DIR LIBDIR LIBRARY_FILE SONAME
set -euo pipefail
build="$1" libdir="$2" library="$3" soname="$4"
# shellcheck source=tests/install/throwaway_home.sh
. "$(dirname "$0")/throwaway_home.sh"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root/package" >"$root/cpack.log" 2>&1 || {
  cat "$root/cpack.log"
  fail "cpack"
}
debs=("$root/package"/q7prefs_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single q7prefs_*.deb: ${debs[*]}"
deb="${debs[0]}"

# The files.
dpkg-deb -c "$deb" | awk '{ print $6 }' >"$root/files"
for f in "$libdir/$library" "$libdir/$soname" "$libdir/libq7prefs.so" include/q7prefs/host_api.h \
  "$libdir/pkgconfig/q7prefs.pc" "$libdir/cmake/q7prefs/q7prefsConfig.cmake" \
  "$libdir/cmake/q7prefs/q7prefsTargets.cmake" bin/prefs-host share/man/man1/prefs-host.1.gz; do
  grep -qx "\./usr/$f" "$root/files" || fail "the package lacks /usr/$f"
done
sed -n 's|^\./usr/bin/\(.\)|\1|p' "$root/files" | while read -r tool; do
  grep -qx "\./usr/share/man/man1/$tool\.1\.gz" "$root/files" || fail "the package has no manual page of $tool"
done
if grep -v '^\./usr/' "$root/files" | grep -qv '^\./$'; then
  fail "the package installs outside /usr: $(grep -v '^\./usr/' "$root/files" | tr '\n' ' ')"
fi
dpkg-deb -x "$deb" "$root/tree"
grep -qx "prefix=/usr" "$root/tree/usr/$libdir/pkgconfig/q7prefs.pc" || fail "q7prefs.pc does not name the prefix /usr"

# The control fields and the runtime dependencies: the Debian package of every library an
# installed binary needs (SQLite, Crypto++, pugixml, libpci, libudev, the C and C++
# runtimes), found the way dpkg finds it, and no development package.
[ "$(dpkg-deb -f "$deb" Package)" = q7prefs ] || fail "package name"
arch="$(dpkg --print-architecture)"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture"
depends="$(dpkg-deb -f "$deb" Depends)"
tr ',' '\n' <<<"$depends" | sed -e 's/^ *//' -e 's/[ (].*//' | sort -u >"$root/depends"
has() { grep -Eqx "$1" "$root/depends" || fail "Depends lacks $1: $depends"; }
find "$root/tree" -type f -print0 | while IFS= read -r -d '' f; do
  { readelf -d "$f" 2>/dev/null || true; } | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | sort -u >"$root/needed"
while read -r name; do
  package="$({ dpkg -S "*/$name" 2>/dev/null || true; } | awk -F': ' -v n="$name" -v arch=":$arch" '
    { base = $2; sub(/.*\//, "", base) } base != n { next }
    index($1, arch) { sub(/:.*/, "", $1); print $1; found = 1; exit } !any { any = $1 }
    END { if (!found && any != "") print any }')"
  [ -n "$package" ] || fail "no Debian package holds $name"
  has "$(sed 's/[+.]/\\&/g' <<<"$package")"
done <"$root/needed"
if grep -q -- '-dev$' "$root/depends"; then
  fail "Depends names a development package: $depends"
fi
echo "package $(basename "$deb"): files and dependencies fine ($depends)"
