#!/usr/bin/env bash
# Installs the build into a throwaway DESTDIR and uses the installed tree as a host
# developer does: a C host built with pkg-config and with find_package, the installed
# prefs-host without --library, and the manual pages against the tools' --help. Every
# host must use the installed tree's library, also on a machine where the package is
# installed too (its copy is what the dynamic linker finds by name).
#   install_tree.sh BUILD_DIR LIBDIR LIBRARY_FILE SONAME FIXTURES VERSION KEY CC [CFLAGS]
# KEY is the SHA-256 fingerprint of the build's configuration key, or "none".
set -euo pipefail
build="$1" libdir="$2" library="$3" soname="$4" fixtures="$5" version="$6" key="$7" cc="$8"
cflags="${9:-}"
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

# The file a program's $soname comes from, as the dynamic linker resolves it.
loads_from() { # HOW PROGRAM FOLDER
  local found
  found="$(LD_TRACE_LOADED_OBJECTS=1 "$2" | awk -v s="$soname" '$1 == s { print $3 }')"
  [ -n "$found" ] && [ "$(readlink -f "$found")" = "$(readlink -f "$3/$soname")" ] ||
    fail "$1: $soname comes from '$found', not from $3"
}

# pkg-config, as against a system root.
flags="$(PKG_CONFIG_SYSROOT_DIR="$dest" PKG_CONFIG_LIBDIR="$usr/$libdir/pkgconfig" \
  PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1 pkg-config --cflags --libs q7prefs)"
# shellcheck disable=SC2086 # the flags are words
"$cc" $cflags -std=c11 -Wall -Wextra -Wpedantic -Werror "$fixtures/host.c" $flags -o "$root/host-pc"
LD_LIBRARY_PATH="$usr/$libdir" loads_from pkg-config "$root/host-pc" "$usr/$libdir"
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
loads_from find_package "$root/cmake-host/host" "$usr/$libdir"
check_host find_package "$root/cmake-host/host"

# The installed prefs-host finds the installed library on its own, also when the whole
# tree is moved, and then it takes no other copy (as the build's) in its place. --version
# names the library it loads, its version and the build's configuration key.
if [ "$key" = none ]; then key_line="configuration key: no key"; else key_line="configuration key: SHA-256 $key"; fi
check_version() { # HOW TREE
  local out loaded
  out="$("$2/bin/prefs-host" --version)" || fail "$1: prefs-host --version exited with $?"
  loaded="$(sed -n 's/^library: //p' <<<"$out")"
  [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$2/$libdir/$soname")" ] ||
    fail "$1: prefs-host --version loads another library: $out"
  grep -qx "version: $version" <<<"$out" || fail "$1: prefs-host --version: $out"
  grep -qx "$key_line" <<<"$out" || fail "$1: prefs-host --version does not show '$key_line': $out"
}
check_version installed "$usr"
answer="$("$usr/bin/prefs-host" get InstallTest color --global)" || fail "installed prefs-host exited with $?"
[ "$answer" = "blue" ] || fail "installed prefs-host answered '$answer'"
mv "$usr" "$root/moved"
check_version moved "$root/moved"
answer="$("$root/moved/bin/prefs-host" get InstallTest color --global)" || fail "moved prefs-host exited with $?"
[ "$answer" = "blue" ] || fail "moved prefs-host answered '$answer'"
# The verbs, flags, exit statuses and round trips of prefs-host, through the installed one.
PREFS_HOST_UNDER_TEST="$root/moved/bin/prefs-host" "$build/tests/test_api_host" \
  --gtest_filter='HostTool.*:HostHelp.*:HostWatch.*' >"$root/tool-tests.log" 2>&1 || {
  cat "$root/tool-tests.log"
  fail "the prefs-host tests through the installed prefs-host"
}
# Without its own library it loads only what the dynamic linker finds by name: nothing, or
# the copy of an installed package, never the build's or another tree's.
cp -a "$root/moved" "$root/bare"
rm "$root/bare/$libdir/"libq7prefs.so*
status=0
"$root/bare/bin/prefs-host" --version >"$root/bare.out" 2>"$root/bare.err" || status=$?
if [ "$status" -eq 0 ]; then
  loaded="$(sed -n 's/^library: //p' "$root/bare.out")"
  case "$(readlink -f "$loaded")" in
  "$(readlink -f "$build")"/* | "$(readlink -f "$root")"/* | "")
    fail "prefs-host without its installed library took $loaded" ;;
  esac
else
  [ "$status" -eq 2 ] && grep -q "cannot load $soname" "$root/bare.err" ||
    fail "prefs-host without its installed library: status $status, $(cat "$root/bare.err")"
fi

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
