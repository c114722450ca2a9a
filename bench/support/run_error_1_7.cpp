/*
 * Answers straight from the Run fields error_occurred and error_message.
 */
#include "bench/support/run_error.h"

bool runFailed(const benchmark::BenchmarkReporter::Run &run) { return run.error_occurred; }

std::string runErrorMessage(const benchmark::BenchmarkReporter::Run &run) {
  return run.error_message;
}
