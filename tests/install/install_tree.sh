#!/usr/bin/env bash
# Installs the build into a throwaway DESTDIR and uses the installed tree as a host
# developer does: a C host built with pkg-config and with find_package, the installed
# prefs-host without --library, and the manual pages against the tools' --help.
#   install_tree.sh BUILD_DIR LIBDIR LIBRARY_FILE SONAME FIXTURES CC [CFLAGS]
set -euo pipefail
build="$1" libdir="$2" library="$3" soname="$4" fixtures="$5" cc="$6" cflags="${7:-}"
# shellcheck source=tests/install/throwaway_home.sh
. "$(dirname "$0")/throwaway_home.sh"

dest="$root/dest"
usr="$dest/usr"
DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$root/install.log" || {
  cat "$root/install.log"
  fail "cmake --install"
}

# The library with its version and SONAME, and the files a host developer builds with.
for f in "$libdir/$library" "$libdir/$soname" "$libdir/libq7prefs.so" include/q7prefs/host_api.h \
  "$libdir/pkgconfig/q7prefs.pc" "$libdir/cmake/q7prefs/q7prefsConfig.cmake" \
  "$libdir/cmake/q7prefs/q7prefsConfigVersion.cmake" bin/prefs-host share/man/man1/prefs-host.1.gz; do
  [ -e "$usr/$f" ] || fail "not installed: /usr/$f"
done
[ "$(readlink "$usr/$libdir/$soname")" = "$library" ] || fail "$soname does not point to $library"
[ "$(readlink "$usr/$libdir/libq7prefs.so")" = "$soname" ] || fail "libq7prefs.so does not point to $soname"
readelf -d "$usr/$libdir/$library" | grep -q "(SONAME).*\[$soname\]" || fail "SONAME is not $soname"
grep -qx "prefix=/usr" "$usr/$libdir/pkgconfig/q7prefs.pc" || fail "q7prefs.pc does not name the prefix /usr"

# Answers of the fixture host: SetValue, then GetValue of the same global value.
expected="$(printf 'Success\nblue')"
check_host() { # HOW PROGRAM
  local answer
  answer="$("$2")" || fail "$1: the host exited with $?"
  [ "$answer" = "$expected" ] || fail "$1: the host answered '$answer'"
  grep -q "blue" "$XDG_DATA_HOME/Zelbo/Vantu/InstallTest.default.prefs" || fail "$1: the value is not in its .prefs file"
}

# pkg-config, as against a system root.
flags="$(PKG_CONFIG_SYSROOT_DIR="$dest" PKG_CONFIG_LIBDIR="$usr/$libdir/pkgconfig" \
  PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1 pkg-config --cflags --libs q7prefs)"
# shellcheck disable=SC2086 # the flags are words
"$cc" $cflags -std=c11 -Wall -Wextra -Wpedantic -Werror "$fixtures/host.c" $flags -o "$root/host-pc"
LD_LIBRARY_PATH="$usr/$libdir" check_host pkg-config "$root/host-pc"
rm -f "$XDG_DATA_HOME/Zelbo/Vantu/InstallTest.default.prefs"

# find_package(q7prefs) and its imported target.
cmake -S "$fixtures" -B "$root/cmake-host" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_PREFIX_PATH="$usr" >"$root/configure.log" || {
  cat "$root/configure.log"
  fail "configuring the find_package host"
}
grep -qx "q7prefs_DIR:PATH=$usr/$libdir/cmake/q7prefs" "$root/cmake-host/CMakeCache.txt" ||
  fail "find_package did not take the installed package"
cmake --build "$root/cmake-host" >"$root/build.log" || {
  cat "$root/build.log"
  fail "building the find_package host"
}
check_host find_package "$root/cmake-host/host"

# The installed prefs-host finds the installed library on its own, also when the whole
# tree is moved, and then it takes no other copy (as the build's) in its place.
answer="$("$usr/bin/prefs-host" get InstallTest color --global)" || fail "installed prefs-host exited with $?"
[ "$answer" = "blue" ] || fail "installed prefs-host answered '$answer'"
mv "$usr" "$root/moved"
answer="$("$root/moved/bin/prefs-host" get InstallTest color --global)" || fail "moved prefs-host exited with $?"
[ "$answer" = "blue" ] || fail "moved prefs-host answered '$answer'"
cp -a "$root/moved" "$root/bare"
rm "$root/bare/$libdir/"libq7prefs.so*
status=0
"$root/bare/bin/prefs-host" get InstallTest color --global >/dev/null 2>"$root/bare.err" || status=$?
[ "$status" -eq 2 ] && grep -q "cannot load $soname" "$root/bare.err" ||
  fail "prefs-host without its installed library: status $status, $(cat "$root/bare.err")"

# Each tool has a manual page, and each page carries its tool's --help word for word, and groff takes it without
# a warning.
for tool in "$root/moved/bin/"*; do
  [ -f "$root/moved/share/man/man1/$(basename "$tool").1.gz" ] || fail "$(basename "$tool") has no manual page"
done
words() { tr -s ' \t' '\n\n' | sed -e 's/:$//' -e '/^$/d'; }
for page in "$root/moved/share/man/man1/"*.1.gz; do
  tool="$(basename "$page" .1.gz)"
  warnings="$(gzip -dc "$page" | groff -man -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "$tool.1: $warnings"
  gzip -dc "$page" | groff -man -Tascii -P-c -P-b -P-u 2>/dev/null | words >"$root/page.words"
  "$root/moved/bin/$tool" --help | words >"$root/help.words"
  awk 'BEGIN { n = 0; i = 0 } NR == FNR { want[n++] = $0; next } i < n && $0 == want[i] { i++ }
       END { if (i < n) { print "missing from the page from here: " want[i]; exit 1 } }' \
    "$root/help.words" "$root/page.words" ||
    fail "$tool.1 does not carry its --help text"
done
echo "installed tree: libraries, pkg-config and find_package hosts, prefs-host and manual pages fine"
