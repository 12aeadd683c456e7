#!/usr/bin/env bash
# A second configure of a built tree leaves nothing to build: generated files
# (the empty units of folders without sources, the link table) are written only
# when their content changes. Configures the sources into a scratch folder
# without tests and benchmarks, builds the libraries made from empty units,
# configures again, then checks that ninja has no work and no generated file
# was rewritten.
#   check_reconfigure.sh SOURCE_DIR SCRATCH_DIR NINJA [cmake arguments...]
set -euo pipefail
source_dir=$1
scratch=$2
ninja=$3
shift 3

rm -rf "$scratch"
configure() {
  cmake -S "$source_dir" -B "$scratch" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja" \
    -DKRO_TESTS=OFF -DKRO_BENCH=OFF "$@" >/dev/null
}
configure "$@"
targets=()
for unit in "$scratch"/empty/*.cpp; do
  [ -e "$unit" ] && targets+=("kro_$(basename "$unit" .cpp)")
done
# What a rebuild would rewrite: the generated files and the libraries.
watched=("$scratch/kro_link_table.cmake")
if [ ${#targets[@]} -gt 0 ]; then
  "$ninja" -C "$scratch" "${targets[@]}" >/dev/null
  watched+=("$scratch"/empty/*.cpp "$scratch"/libkro_*.a)
fi
before=$(stat -c '%n %y' "${watched[@]}")

configure "$@"
work=""
[ ${#targets[@]} -gt 0 ] && work=$("$ninja" -C "$scratch" "${targets[@]}" | grep -E 'Building|Linking' || true)
after=$(stat -c '%n %y' "${watched[@]}")

status=0
if [ "$before" != "$after" ]; then
  echo "a second configure rewrote files:"
  diff <(echo "$before") <(echo "$after") || true
  status=1
fi
if [ -n "$work" ]; then
  echo "after a second configure ninja rebuilt:"
  echo "$work"
  status=1
fi
[ $status -eq 0 ] && echo "second configure: ${#targets[@]} empty units, their libraries and the link table untouched"
exit $status
