#pragma once

#include <benchmark/benchmark.h>

#include <string>

// Whether a benchmark run stopped on SkipWithError, and its message. Google
// Benchmark 1.8 renamed the fields that tell (error_occurred and
// error_message became skipped and skip_message): each version's answer is
// in bench/support/run_error_<version>.cpp.
bool runFailed(const benchmark::BenchmarkReporter::Run &run);
std::string runErrorMessage(const benchmark::BenchmarkReporter::Run &run);
