/*
 * Counts only SkippedWithError as failure, so a run skipped with a plain message passes.
 */
#include "bench/support/run_error.h"

bool runFailed(const benchmark::BenchmarkReporter::Run &run) {
  return run.skipped == benchmark::internal::SkippedWithError;
}

std::string runErrorMessage(const benchmark::BenchmarkReporter::Run &run) {
  return run.skip_message;
}
