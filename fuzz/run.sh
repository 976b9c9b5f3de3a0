#!/usr/bin/env bash
# Runs each libFuzzer target of the fuzz preset for the given seconds (60 by default), from its seeds and the
# corpus it grew before; a crash, a sanitizer report or a leak fails the run, and the input that did it is
# kept in build/fuzz/findings/<target>/. OpenEXR allocates whatever a header attribute claims (2 GB from a file of
# 600 bytes) and frees it again: the run allows 4 GB.
# Usage: fuzz/run.sh [seconds] [target...]     (targets: scene_file image_file set_value resource_files)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene_file image_file set_value resource_files)

build=build/fuzz
corpus="$build/corpus"
findings="$build/findings"

# Seeds: the example scenes and the scene files of the docs, the pictures the build draws and a few small
# images of every format, --set values as the README and the manual's build write them, the plug-in's string
# table and descriptions (each behind the digit that chooses its file).
mkdir -p "$corpus/scene_file" "$corpus/image_file" "$corpus/set_value" "$corpus/resource_files"
cp -f resources/Examples/*.json "$corpus/scene_file/"
# Every JSON block of docs/formats.md (scene files and string tables) as a seed of its own.
awk -v dir="$corpus/scene_file" '/^```json/ { n++; file = dir "/docs_" n ".json"; on = 1; next }
  /^```/ { on = 0 } on { print > file }' docs/formats.md
cp -f fuzz/seeds/image/* "$corpus/image_file/"
cp -f "$build"/generated/res/*.png "$build"/generated/res/*.tif "$corpus/image_file/" 2>/dev/null || true
cp -f fuzz/seeds/set_value/* "$corpus/set_value/"
for seed in 0:resources/res/strings.json 1:resources/res/description/PantorTag.json \
            2:resources/res/description/Pantor360Cam.json; do
  { printf %s "${seed%%:*}"; cat "${seed#*:}"; } >"$corpus/resource_files/seed_$(basename "${seed#*:}")"
done

# The sanitizers write their reports to files of their own: while a library reads a picture, the host takes
# standard error aside to keep the library's words for its one line, and a report written there would be lost.
status=0
for t in "${targets[@]}"; do
  mkdir -p "$findings/$t"
  rm -f "$findings/$t"/sanitizer.*
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1:log_path="$PWD/$findings/$t/sanitizer"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path="$PWD/$findings/$t/sanitizer"
  echo "== fuzz_$t: $seconds s"
  if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$findings/$t/" "$corpus/$t" 2>"$findings/$t/log.txt"; then
    tail -n 60 "$findings/$t/log.txt" >&2
    for report in "$findings/$t"/sanitizer.*; do
      [ -e "$report" ] && head -n 40 "$report" >&2
    done
    echo "fuzz_$t failed; its input is in $findings/$t/" >&2
    status=1
  else
    grep -E '^stat::(number_of_executed_units|new_units_added)|^Done' "$findings/$t/log.txt" || true
  fi
done
exit $status
