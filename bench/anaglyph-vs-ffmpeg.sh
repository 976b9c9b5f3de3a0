#!/usr/bin/env bash
# The merge's anaglyph against ffmpeg's stereo3d anaglyph (an independent tool; scripts/install-deps.sh installs
# it): time per output pixel on 8 threads each, medians, for two 4096 x 4096 eyes. ffmpeg works on 8-bit RGB
# side-by-side input (its filter alone is timed, with its bench filter); the merge on the host's float RGB
# channels. Run after ./scripts/build.sh release.
set -euo pipefail
cd "$(dirname "$0")/.."
side=4096
frames=${FRAMES:-30}

ours=$(./build/release/bench/pantor_bench --benchmark_filter="merge/anaglyph/${side}x${side}/threads:8" 2>/dev/null \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true |
  awk '/ns\/px/ { print $2; exit }')

# Each frame's time through the stereo3d filter, its median in ns per output pixel
theirs=$(ffmpeg -hide_banner -nostats -f lavfi -i "color=c=gray:s=$((2 * side))x${side}:r=25,format=rgb24" \
  -frames:v "$frames" -filter_threads 8 -vf "bench=start,stereo3d=sbsl:arcc,bench=stop" -f null - 2>&1 |
  sed -n 's/.*\[bench @ [^]]*\] t:\([0-9.]*\).*/\1/p' | sort -g |
  awk -v px=$((side * side)) '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.3f", m * 1e9 / px }')

echo "anaglyph, 8 threads, per output pixel: merge ${ours} ns, ffmpeg stereo3d ${theirs} ns," \
  "ratio $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
