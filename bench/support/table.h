#pragma once

// The benchmarks' one output: rows of a table, one figure a row,
//   | measurement | figure | value |
// where the measurement is the benchmark's label and every figure is a
// counter the benchmark set with setFigure. Nothing here judges a figure.

#include <string>

#include <benchmark/benchmark.h>

// Sets one figure of the running benchmark. Figures print in the order in
// which they are first set; the name carries the unit ("per frame, µs").
void setFigure(benchmark::State& state, const char* name, double value);

// Ends the running benchmark as failed: its row says why, and
// runBenchmarkTable returns 1.
void failBenchmark(benchmark::State& state, const std::string& why);

// Parses the command line (Google Benchmark's flags, plus --table-rows to
// leave out the header), runs every registered benchmark and prints its
// rows. Returns the process's exit status: 1 if a benchmark failed.
int runBenchmarkTable(int argc, char** argv);

// The header the rows go under, and one row; for a program that prints
// figures of its own (bench_present_watch) in the same table.
void printTableHeader();
void printRow(const std::string& measurement, const std::string& figure, const std::string& value);
// A figure's value as the table shows it: 4 significant digits, n/a for
// a missing one.
std::string formatValue(double value);
