// The end of a benchmark program whose reporter adds its own table after Google Benchmark's: the command
// line is read, the benchmarks run through the reporter, and unknown arguments fail the program.
#pragma once

#include <benchmark/benchmark.h>

template <class Reporter>
int RunWithReporter(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
