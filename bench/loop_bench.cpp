// The program itself, unchanged, measured from outside: it runs as a child
// process on an X display with the probe preloaded (see probe.h),
// which ends it after a given number of frames and leaves the time of every
// buffer swap in a file.
//
//  - The paced loop: the period between swaps while the program has a
//    single walker, which it has until its first new walker is drawn in
//    frame kFirstSpawnInterval + 1. So each run ends after that many swaps
//    and several runs make up the frames; the probe counts the draws of
//    every frame to show that each had one walker's strips. CPU use is the
//    process's CPU clock across those frames, and the child's whole CPU
//    time over its whole life.
//  - Start-up: from a clock reading just before the start to the first swap,
//    split at the points the probe marks on the way.

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/own_display.h"
#include "bench/support/stats.h"
#include "bench/support/table.h"
#include "tests/support/probe.h"
#include "tests/support/process.h"
#include "walkers/ring.h"

namespace {

constexpr int kLoopRuns = 6;  // 6 · 99 periods: more than 500 frames
constexpr int kStartUpRuns = 9;
constexpr double kRunTimeLimit = 120.0;  // s, then the child is killed

long long monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double toMs(long long ns) { return static_cast<double>(ns) / 1e6; }
double timevalNs(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e9 + t.tv_usec * 1e3; }

struct Swap {
  long long time;  // ns, CLOCK_MONOTONIC
  long long draws;
  long long cpu;  // ns of the process's CPU clock
};

struct ProgramRun {
  std::string error;    // empty when the run went as planned
  long long start = 0;  // ns, just before the start
  long long end = 0;    // ns, when the wait for it returned
  double cpuNs = 0.0;   // the child's user and system time over its whole life
  std::map<std::string, long long> marks;
  std::vector<Swap> swaps;

  long long markOr(const char* name, long long fallback) const {
    const auto found = marks.find(name);
    return found == marks.end() ? fallback : found->second;
  }
};

bool readProbeLog(const std::string& path, ProgramRun& run) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    return false;
  }
  char kind[16];
  while (std::fscanf(file, "%15s", kind) == 1) {
    if (std::strcmp(kind, "mark") == 0) {
      char name[64];
      long long time = 0;
      if (std::fscanf(file, "%63s %lld", name, &time) == 2) {
        run.marks[name] = time;
      }
    } else if (std::strcmp(kind, "swap") == 0) {
      Swap swap{};
      if (std::fscanf(file, "%lld %lld %lld %*d", &swap.time, &swap.draws, &swap.cpu) == 3) {
        run.swaps.push_back(swap);
      }
    }
  }
  std::fclose(file);
  return true;
}

// The CPU time, user and system, of the children that have ended and been
// waited for.
double childrenCpuNs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return timevalNs(usage.ru_utime) + timevalNs(usage.ru_stime);
}

// Runs the program from the source folder (it reads Shaders/ from there)
// until the probe has seen `swaps` swaps and the program has ended.
ProgramRun runProgram(int swaps) {
  ProgramRun run;
  const std::string log = makeTempDir() + "/probe";
  const EnvChanges env = {{"LD_PRELOAD", std::string(QUILLAN_PROBE)},
                          {kProbeOutVariable, log},
                          {kProbeSwapsVariable, std::to_string(swaps)}};
  const double cpuBefore = childrenCpuNs();
  run.start = monotonicNs();
  const Child child = startChild({QUILLAN_BINARY}, QUILLAN_SOURCE_DIR, env);
  const std::optional<int> status = waitChild(child, kRunTimeLimit);
  run.end = monotonicNs();
  run.cpuNs = childrenCpuNs() - cpuBefore;

  if (!status) {
    run.error = "the program did not end in time";
  } else if (*status != 0) {
    run.error = "the program ended with status " + std::to_string(*status);
  } else if (!readProbeLog(log, run)) {
    run.error = "no probe file";
  } else if (static_cast<int>(run.swaps.size()) != swaps) {
    run.error = "the probe saw " + std::to_string(run.swaps.size()) + " swaps";
  }
  unlink(log.c_str());
  return run;
}

void BM_PacedLoopOneWalker(benchmark::State& state) {
  // Frames 1 to kFirstSpawnInterval draw the first walker alone.
  const int swaps = kFirstSpawnInterval;
  std::vector<double> periods;  // ms
  std::vector<double> drawCounts;
  double loopCpuNs = 0.0;
  double loopWallNs = 0.0;
  double runCpuNs = 0.0;
  double runWallNs = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < kLoopRuns; ++i) {
      const ProgramRun run = runProgram(swaps);
      if (!run.error.empty()) {
        failBenchmark(state, run.error);
        return;
      }
      for (size_t k = 1; k < run.swaps.size(); ++k) {
        periods.push_back(toMs(run.swaps[k].time - run.swaps[k - 1].time));
        drawCounts.push_back(static_cast<double>(run.swaps[k].draws));
      }
      loopCpuNs += static_cast<double>(run.swaps.back().cpu - run.swaps.front().cpu);
      loopWallNs += static_cast<double>(run.swaps.back().time - run.swaps.front().time);
      runCpuNs += run.cpuNs;
      runWallNs += static_cast<double>(run.end - run.start);
    }
    state.SetIterationTime(loopWallNs / 1e9);
  }
  const auto [fewest, most] = std::minmax_element(drawCounts.begin(), drawCounts.end());
  state.SetLabel("paced loop, 1 walker, the real program");
  setFigure(state, "frames measured", static_cast<double>(periods.size()));
  setFigure(state, "draws a frame (fewest)", *fewest);
  setFigure(state, "draws a frame (most)", *most);
  setFigure(state, "steps a second", static_cast<double>(periods.size()) * 1e9 / loopWallNs);
  setFigure(state, "period median, ms", median(periods));
  setFigure(state, "period 1st percentile, ms", percentile(periods, 1.0));
  setFigure(state, "period 99th percentile, ms", percentile(periods, 99.0));
  setFigure(state, "CPU in the loop, % of a core", 100.0 * loopCpuNs / loopWallNs);
  setFigure(state, "CPU a frame, ms", loopCpuNs / 1e6 / static_cast<double>(periods.size()));
  setFigure(state, "CPU whole run, % of a core", 100.0 * runCpuNs / runWallNs);
}
BENCHMARK(BM_PacedLoopOneWalker)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The parts of start-up, each from the point before it to the point it
// ends at; the last one ends at the first swap.
struct StartUpPart {
  const char* name;
  const char* until;  // a mark, or null for the first swap
};
constexpr StartUpPart kStartUpParts[] = {
    {"· exec, libraries loaded, ms", kMarkLoaded},
    {"· to main's glfwInit, ms", kMarkGlfwInit},
    {"· glfwInit, ms", kMarkGlfwInitDone},
    {"· to glfwCreateWindow, ms", kMarkCreateWindow},
    {"· glfwCreateWindow, ms", kMarkCreateWindowDone},
    {"· context current, glewInit, ms", kMarkGlewInitDone},
    {"· shaders loaded, ms", kMarkFirstEnable},
    {"· state, meshes, first walker, ms", kMarkFirstClear},
    {"· first frame, to its swap, ms", nullptr},
};

void BM_StartUp(benchmark::State& state) {
  std::vector<double> total;
  std::map<std::string, std::vector<double>> parts;
  for (auto _ : state) {
    for (int i = 0; i < kStartUpRuns; ++i) {
      const ProgramRun run = runProgram(1);
      if (!run.error.empty()) {
        failBenchmark(state, run.error);
        return;
      }
      const long long firstSwap = run.swaps.front().time;
      total.push_back(toMs(firstSwap - run.start));
      // A missing mark (a call the program no longer makes) folds its part
      // into the next one.
      long long from = run.start;
      for (const StartUpPart& part : kStartUpParts) {
        const long long until = part.until == nullptr ? firstSwap : run.markOr(part.until, from);
        parts[part.name].push_back(toMs(until - from));
        from = until;
      }
    }
    state.SetIterationTime(median(total) / 1000.0);
  }
  state.SetLabel("start-up to the first swap, the real program");
  setFigure(state, "runs", static_cast<double>(total.size()));
  setFigure(state, "median, ms", median(total));
  setFigure(state, "fastest, ms", percentile(total, 0.0));
  setFigure(state, "slowest, ms", percentile(total, 100.0));
  for (const StartUpPart& part : kStartUpParts) {
    setFigure(state, part.name, median(parts[part.name]));  // medians of the parts
  }
}
BENCHMARK(BM_StartUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  OwnDisplay display;
  if (!display.ready()) {
    return 1;
  }
  return runBenchmarkTable(argc, argv);
}
