#!/usr/bin/env bash
# Runs run.sh or test.sh of the source tree with stand-ins for the package
# query, cmake, ctest and the program, and checks what each builds: run.sh
# the program only (and then starts it), test.sh everything.
# Usage: build_targets_check.sh SOURCE_DIR run|test
set -euo pipefail
source_dir=$1 script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build/DB"
stand_in() { printf '#!/bin/sh\n%s\n' "$2" > "$work/bin/$1"; chmod +x "$work/bin/$1"; }
stand_in dpkg-query "printf 'install ok installed'"
stand_in locale "echo ru_RU.utf8"
stand_in apt-get "echo apt-get \"\$*\" >> '$work/calls.log'; exit 1"
stand_in cmake "echo cmake \"\$*\" >> '$work/calls.log'"
stand_in ctest "echo ctest >> '$work/calls.log'"
touch "$work/build/build.ninja" "$work/build/DB/Luvora.FDB" "$work/build/DB/Luvora_Data.FDB"
printf '#!/bin/sh\necho luvora >> "%s/calls.log"\n' "$work" > "$work/build/luvora"
chmod +x "$work/build/luvora"
PATH="$work/bin:$PATH" BUILD_DIR="$work/build" timeout -k 5 $((60 * ${TEST_PATIENCE:-1})) "$source_dir/$script.sh" > "$work/output.txt" 2>&1 || {
  echo "$script.sh failed:"; cat "$work/output.txt"; exit 1; }
calls=$(cat "$work/calls.log")
jobs=$(nproc)
case $script in
  run) expected="cmake --build $work/build -j $jobs --target luvora
luvora" ;;
  test) expected="cmake --build $work/build -j $jobs
ctest" ;;
  *) echo "usage: $0 SOURCE_DIR run|test"; exit 2 ;;
esac
if [ "$calls" != "$expected" ]; then
  printf '%s.sh ran:\n%s\nexpected:\n%s\n' "$script" "$calls" "$expected"
  exit 1
fi
echo "$script.sh built and ran what it should"
