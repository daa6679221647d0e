#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the program's own
# sources (not the tests or benchmarks): each source compiles alone there, so
# every one is read with exactly the includes it names. Exits non-zero on a
# finding. The compilation database comes from a configure-only tree.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TIDY_BUILD_DIR:-build-tidy}
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DLUVORA_TESTS=OFF -DLUVORA_BENCH=OFF \
  -DLUVORA_UNITY_BUILD=OFF -DLUVORA_PCH=OFF >/dev/null
run-clang-tidy -p "$dir" -quiet -j "$(nproc)" "$PWD/(platform|util|core|controls|richtext|app)/" \
  > "$dir/clang-tidy.log" 2>&1 || {
  grep -E 'warning:|error:' "$dir/clang-tidy.log" | sort -u >&2
  exit 1
}
