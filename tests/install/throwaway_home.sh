# shellcheck shell=bash
# Sourced by the install tests: a throwaway root in $root (removed on exit) with every
# root the library reads (HOME, XDG_*, TMPDIR, Q7_*) pointed into it.
root="$(mktemp -d "${TMPDIR:-/tmp}/q7prefs-install-XXXXXX")"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/tmp" "$root/registry" "$root/system" "$root/programs"
chmod 700 "$root/tmp"
export HOME="$root/home" TMPDIR="$root/tmp" XDG_RUNTIME_DIR="$root/tmp"
export XDG_DATA_HOME="$root/home/.local/share" XDG_CONFIG_HOME="$root/home/.config"
export XDG_CACHE_HOME="$root/home/.cache" XDG_STATE_HOME="$root/home/.local/state"
export Q7_REGISTRY_ROOT="$root/registry" Q7_SYSTEM_ROOT="$root/system" Q7_PROGRAM_FILES="$root/programs"
unset LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
