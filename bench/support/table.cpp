/*
 * Turns Google Benchmark results into fixed-width table rows. While a benchmark runs, setFigure
 * stores each value as a counter and notes the name's position in a shared list, since the
 * library's counter map sorts by name. ReportRuns orders the counters by that list, prints them
 * and empties it. runBenchmarkTable drives this and turns the reporter's failure flag into the
 * exit status.
 */
#include "bench/support/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/run_error.h"

namespace {

// The figure names of the benchmark now running, in the order they were
// first set; the reporter takes them when the benchmark's runs come in.
std::vector<std::string>& figureOrder() {
  static std::vector<std::string> order;
  return order;
}

// A name not in the list ranks after the listed ones: with two listed, their ranks are 0 and 1 and
// the unlisted name gets 2.
size_t figureRank(const std::string& name) {
  const std::vector<std::string>& order = figureOrder();
  return static_cast<size_t>(std::find(order.begin(), order.end(), name) - order.begin());
}

// Characters on screen, not bytes: µ and ≤ take more than one byte.
size_t displayWidth(const std::string& text) {
  size_t width = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "µs" is three bytes but
    // counts 2.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++width;
    }
  }
  return width;
}

std::string padded(const std::string& text, size_t width) {
  const size_t shown = displayWidth(text);
  // Text wider than the column stays uncut, and the test keeps the unsigned subtraction from
  // wrapping.
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string formatValue(double value) {
  char text[64];
  if (!std::isfinite(value)) {
    std::snprintf(text, sizeof text, "n/a");
  } else if (std::fabs(value) >= 1000.0) {
    // Here %.4g would turn 12345.6 into 1.235e+04; this prints 12346.
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%.4g", value);
  }
  return text;
}

constexpr size_t kMeasurementWidth = 64;
constexpr size_t kFigureWidth = 34;
constexpr size_t kValueWidth = 10;

void printRow(const std::string& measurement, const std::string& figure, const std::string& value) {
  std::printf("| %s | %s | %s |\n", padded(measurement, kMeasurementWidth).c_str(),
              padded(figure, kFigureWidth).c_str(), padded(value, kValueWidth).c_str());
}

class TableReporter : public benchmark::BenchmarkReporter {
 public:
  explicit TableReporter(bool header) : header_(header) {}

  bool ReportContext(const Context& /*context*/) override {
    if (header_) {
      printTableHeader();
    }
    return true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string measurement =
          run.report_label.empty() ? run.benchmark_name() : run.report_label;
      if (runFailed(run)) {
        failed_ = true;
        printRow(measurement, "failed: " + runErrorMessage(run), "");
        continue;
      }
      // With repetitions, only the median of each figure is shown.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
        continue;
      }
      std::vector<std::pair<std::string, double>> figures;
      for (const auto& [name, counter] : run.counters) {
        figures.emplace_back(name, counter.value);
      }
      // Stable, so unlisted names, which share a rank, stay in the map's order.
      std::stable_sort(figures.begin(), figures.end(), [](const auto& a, const auto& b) {
        return figureRank(a.first) < figureRank(b.first);
      });
      for (const auto& [name, value] : figures) {
        printRow(measurement, name, formatValue(value));
      }
    }
    figureOrder().clear();
    std::fflush(stdout);
  }

  bool failed() const { return failed_; }

 private:
  bool header_;
  // Never reset, so one failed run is enough to make the exit status 1.
  bool failed_ = false;
};

}  // namespace

void setFigure(benchmark::State& state, const char* name, double value) {
  std::vector<std::string>& order = figureOrder();
  // The library may call a benchmark function several times to settle its iteration count; a
  // repeated name keeps its first position.
  if (std::find(order.begin(), order.end(), name) == order.end()) {
    order.emplace_back(name);
  }
  state.counters[name] = benchmark::Counter(value);
}

void printTableHeader() {
  printRow("measurement", "figure", "value");
  // The extra 2 covers the spaces printRow puts around a cell.
  std::printf("|%s|%s|%s|\n", std::string(kMeasurementWidth + 2, '-').c_str(),
              std::string(kFigureWidth + 2, '-').c_str(),
              std::string(kValueWidth + 2, '-').c_str());
}

int runBenchmarkTable(int argc, char** argv) {
  bool header = true;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table-rows") == 0) {
      header = false;
    } else {
      args.push_back(argv[i]);
    }
  }
  // Initialize takes out the flags it knows and lowers count; an argument left after the program
  // name ends the run with 2, which is why --table-rows is filtered out first.
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
    return 2;
  }
  TableReporter reporter(header);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.failed() ? 1 : 0;
}
