#!/usr/bin/env bash
# Sets up a Debian 12 machine for Tolve Print Vaskel, builds it and starts it or runs its tests.
#   tools/vaskel.sh run    optimised build, then the program
#   tools/vaskel.sh test   build with AddressSanitizer and UndefinedBehaviorSanitizer, then every test
#   tools/vaskel.sh screenshot FIXTURE zh|en [--tab N] [--size WIDTHxHEIGHT] [--zoom PERCENT] [--scheduler ready|disabled] [--batch open|calculated]
#                          optimised build, then a PNG of the window on a QA workspace made from
#                          FIXTURE, under a private X server
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-}
usage="usage: $0 run | test | screenshot FIXTURE zh|en [--tab N] [--size WIDTHxHEIGHT] [--zoom PERCENT] [--scheduler ready|disabled] [--batch open|calculated]"
case "$mode" in
    run | test | screenshot) ;;
    *) echo "$usage" >&2; exit 2 ;;
esac

missing=()
while read -r package; do
    [[ -z "$package" || "$package" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done < "$top/tools/debian-packages.txt"
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
if [[ "$mode" == run ]]; then
    build="$top/build/release"
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cmake --build "$build" --parallel "$jobs"
    exec "$build/bin/tolve-print-vaskel"
elif [[ "$mode" == screenshot ]]; then
    (($# >= 3)) || { echo "$usage" >&2; exit 2; }
    fixture=$2 language=$3
    shift 3
    width=1440 height=940 name="$fixture-$language" options=()
    while (($#)); do
        case "$1" in
            --tab) (($# >= 2)) || { echo "$usage" >&2; exit 2; }
                options+=(--tab "$2"); name+="-tab$2"; shift 2 ;;
            --size) [[ "${2:-}" =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "$usage" >&2; exit 2; }
                width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}; name+="-$2"; shift 2 ;;
            --zoom) [[ "${2:-}" =~ ^[0-9]+$ ]] || { echo "$usage" >&2; exit 2; }
                options+=(--zoom "$2"); name+="-zoom$2"; shift 2 ;;
            # A private print scheduler from the tests' harness (needs root, as the tests do).
            --scheduler) [[ "${2:-}" =~ ^(ready|disabled)$ ]] || { echo "$usage" >&2; exit 2; }
                options+=(--scheduler "$2"); name+="-scheduler-$2"; shift 2 ;;
            # The batch sizing sheet over the window, as it opens or with its calculated preview.
            --batch) [[ "${2:-}" =~ ^(open|calculated)$ ]] || { echo "$usage" >&2; exit 2; }
                options+=(--batch "$2"); name+="-batch-$2"; shift 2 ;;
            *) echo "$usage" >&2; exit 2 ;;
        esac
    done
    build="$top/build/release"
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cmake --build "$build" --parallel "$jobs" --target vaskel-screenshot
    mkdir -p "$build/screenshots"
    output="$build/screenshots/$name.png"
    # The screen leaves room around the window, whose frame the program does not choose.
    xvfb-run --auto-servernum --server-args="-screen 0 $((width + 200))x$((height + 200))x24" \
        "$build/bin/vaskel-screenshot" --fixture "$fixture" --language "$language" \
        --size "${width}x${height}" "${options[@]}" --output "$output"
    echo "Saved $output ($(identify -format '%wx%h' "$output") pixels)"
else
    build="$top/build/test"
    # The sanitizers' own advice, -O1, with line tables only: reports keep their file and line, and
    # the build takes about half the time of -O2 -g.
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVASKEL_SANITIZE=ON -DVASKEL_WERROR=ON \
        -DVASKEL_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    cmake --build "$build" --parallel "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
fi
