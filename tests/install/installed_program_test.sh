#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what a Linux desktop relies on: a valid
# desktop entry whose command is installed, the icon at every size of the icon theme, and a started
# program that finds its information file and icon beside itself.
#   installed_program_test.sh BUILD_DIR
set -euo pipefail

build=$1
work=$(mktemp -d)
program=
# The program runs under strace, which ends with it.
cleanup() {
    if [[ -n "$program" ]]; then
        pkill -TERM -P "$program" || true
        wait "$program" || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

entry=$prefix/share/applications/tolve-print-vaskel.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[[ -x "$prefix/bin/$command" ]] || fail "the desktop entry starts '$command', which is not installed in bin/"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 48 64 128 256 512; do
    file=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
    [[ -f "$file" ]] || fail "no $size-pixel icon at $file"
    [[ "$(identify -format '%wx%h' "$file")" == "${size}x$size" ]] || fail "$file is not $size pixels square"
done

# The program reads its information file and icon while it builds the window; the trace shows
# whether each was opened where the installation put it.
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
mkdir -p "$HOME" "$work/qa"
trace=$work/trace.log
strace -f -e trace=openat -o "$trace" "$prefix/bin/$command" --velko-qa-workspace "$work/qa" >"$work/output.log" 2>&1 &
program=$!
data=$prefix/share/tolve-print-vaskel
opened() { grep -E "openat\(AT_FDCWD, \"$1\", [^)]*\) = [0-9]+" "$trace" >/dev/null 2>&1; }
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
    opened "$data/Info.plist" && opened "$data/VaskelIcon.png" && exit 0
    kill -0 "$program" 2>/dev/null || { cat "$work/output.log" >&2; fail "the installed program ended early"; }
    sleep 0.1
done
grep -F "$data" "$trace" >&2 || true
fail "the installed program did not open $data/Info.plist and VaskelIcon.png within 60 s"
