#!/usr/bin/env bash
# Sets up a Debian 12 machine for Tolve Print Vaskel, builds it and starts it or runs its tests.
#   tools/vaskel.sh run    optimised build, then the program
#   tools/vaskel.sh test   build with AddressSanitizer and UndefinedBehaviorSanitizer, then every test
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-}
case "$mode" in
    run | test) ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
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
    echo "Built every library and benchmark in $build; the application window does not exist yet."
else
    build="$top/build/test"
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVASKEL_SANITIZE=ON -DVASKEL_WERROR=ON \
        -DVASKEL_BENCHMARKS=OFF
    cmake --build "$build" --parallel "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
fi
