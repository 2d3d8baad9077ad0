#!/usr/bin/env bash
# Builds the Debian package from the built tree into a throwaway folder and checks what
# it holds and what it depends on, its documents, its dbgsym package, and lintian's
# verdict on both.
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
ddebs=("$root/package"/q7prefs-dbgsym_*.ddeb)
[ ${#ddebs[@]} -eq 1 ] && [ -f "${ddebs[0]}" ] || fail "cpack made no single q7prefs-dbgsym_*.ddeb: ${ddebs[*]}"
ddeb="${ddebs[0]}"
version="$(dpkg-deb -f "$deb" Version)"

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
# installed binary needs (SQLite, pugixml, libpci, libudev, the C and C++ runtimes; Crypto++
# is linked in from its archive), found the way dpkg finds it, and no development package.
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

# Every file is the one its md5sums line names (dpkg --verify reads them).
for package in "$deb" "$ddeb"; do
  mkdir -p "$root/sums"
  rm -rf "$root/sums/tree"
  dpkg-deb -x "$package" "$root/sums/tree"
  dpkg-deb -I "$package" md5sums >"$root/sums/md5sums" || fail "$(basename "$package") has no md5sums"
  (cd "$root/sums/tree" && md5sum --quiet -c "$root/sums/md5sums") >"$root/sums.log" 2>&1 ||
    fail "$(basename "$package"): md5sums do not match its files: $(cat "$root/sums.log")"
done

# The copyright file in the machine-readable format and the changelog of this version.
doc="$root/tree/usr/share/doc/q7prefs"
[ "$(head -n1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not in the machine-readable format"
grep -q '^Files: \*$' "$doc/copyright" && grep -q '^License: ' "$doc/copyright" ||
  fail "the copyright file has no Files paragraph with a License"
gzip -dc "$doc/changelog.Debian.gz" >"$root/changelog" || fail "changelog.Debian.gz is not gzip data"
[ "$(dpkg-parsechangelog -l "$root/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's latest entry is not for $version"

# Stripped binaries, their debugging information in the dbgsym package by build id.
[ "$(dpkg-deb -f "$ddeb" Depends)" = "q7prefs (= $version)" ] || fail "the dbgsym package's Depends"
dpkg-deb -x "$ddeb" "$root/dbgsym"
find "$root/tree" -type f -print0 | while IFS= read -r -d '' f; do
  readelf -h "$f" >/dev/null 2>&1 || continue
  name="${f#"$root/tree"}"
  readelf -S --wide "$f" | grep -q '\.debug_info' && fail "$name is not stripped"
  id="$(readelf -n "$f" | sed -n 's/.*Build ID: *//p')"
  [ -n "$id" ] || fail "$name has no build id"
  debug="$root/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  [ -f "$debug" ] && readelf -S --wide "$debug" | grep -q '\.debug_info' ||
    fail "the dbgsym package holds no debugging information of $name"
done

# Debian's own checker: no error on either package.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps installs it)"
lintian --fail-on error --tag-display-limit 0 "$deb" "$ddeb" >"$root/lintian.log" 2>&1 || {
  cat "$root/lintian.log"
  fail "lintian reports errors"
}
echo "package $(basename "$deb"): files, documents, dbgsym and dependencies fine ($depends)"
grep -E '^[WE]: ' "$root/lintian.log" || true
