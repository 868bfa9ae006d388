#!/usr/bin/env bash
# Builds _setup.exe a second time in another folder and compares it with the first build:
# the same sources must give the same bytes. The stand-ins it carries are compared too.
set -euo pipefail
source_dir=$1 build_dir=$2 toolchain=$3 first=$4
second_dir="$build_dir/reproducible"
cmake -S "$source_dir" -B "$second_dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DT42_TESTS=OFF >/dev/null
cmake --build "$second_dir" --target _setup -j2 >/dev/null
for standin in standin/tekon42.exe standin/tekon42.e; do
  if ! cmp "$build_dir/$standin" "$second_dir/$standin"; then
    echo "reproducible: the second build's $standin differs" >&2
    exit 1
  fi
done
if cmp "$first" "$second_dir/_setup.exe"; then
  echo "reproducible: $(sha256sum < "$first" | cut -c1-16) in both builds"
else
  echo "reproducible: the second build differs from $first" >&2
  exit 1
fi
