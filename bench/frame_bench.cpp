// The program's own work without GL: a frame of a full ring (every gait step
// and every matrix of every shape, and the camera), and building the meshes'
// vertex data at start-up. The draw routine linked here only keeps the last
// matrix it is given.

#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/last_matrix_draw.h"
#include "bench/support/scene.h"
#include "bench/support/stats.h"
#include "bench/support/table.h"
#include "render/camera.h"
#include "render/mesh.h"
#include "walkers/ring.h"

namespace {

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Made-up buffer names: nothing is drawn.
void useMadeUpMeshSet() {
  MeshSet::vertexCount = kStripVertices;
  MeshSet::spherePositions = 1;
  MeshSet::ellipsoidPositions = 2;
  for (unsigned int i = 0; i < 4; ++i) {
    MeshSet::colorBuffers[i] = 3 + i;
  }
}

void BM_FullRingFrame(benchmark::State& state) {
  useMadeUpMeshSet();
  const glm::mat4 projection = makeProjection();
  WalkerRing ring(notSelected);
  buildScene(ring, kWalkerSlots, kBenchCameraMode, kBenchWalkSteps, projection);

  // Each frame timed on its own, so that the median shrugs off the frames
  // another process on the machine interrupted.
  std::vector<double> frames;  // µs
  frames.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const glm::mat4 view = cameraView(ring, kBenchCameraMode);
    drawRing(ring, kBenchCameraMode, projection, view);
    glm::mat4 drawn = lastDrawnMatrix();  // a copy: DoNotOptimize of a const is deprecated
    benchmark::DoNotOptimize(drawn);
    frames.push_back(microsecondsSince(start));
  }
  const double perFrame = median(frames);
  const int shapes = shapesPerFrame(kWalkerSlots, kBenchCameraMode);
  state.SetLabel("own work, full-ring frame (30 walkers), no GL");
  setFigure(state, "per frame (median), µs", perFrame);
  setFigure(state, "per frame (fastest), µs", percentile(frames, 0.0));
  setFigure(state, "per walker (median), µs", perFrame / kWalkerSlots);
  setFigure(state, "per shape (median), ns", perFrame * 1000.0 / shapes);
  setFigure(state, "shapes a frame", shapes);
}
BENCHMARK(BM_FullRingFrame)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FirstPersonCamera(benchmark::State& state) {
  useMadeUpMeshSet();
  const glm::mat4 projection = makeProjection();
  WalkerRing ring(notSelected);
  buildScene(ring, 1, CameraMode::FirstPerson, kBenchWalkSteps, projection);

  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(cameraView(ring, CameraMode::FirstPerson));
  }
  state.SetLabel("own work: camera pose and view, first person");
  setFigure(state, "per frame, ns",
            microsecondsSince(start) * 1000.0 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FirstPersonCamera)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EllipsoidStrip(benchmark::State& state, glm::vec3 radii, glm::vec4 color,
                       const char* label) {
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    const StripMesh mesh = ellipsoidStrip(radii, color);
    benchmark::DoNotOptimize(mesh.positions.data());
    benchmark::DoNotOptimize(mesh.colors.data());
  }
  state.SetLabel(label);
  setFigure(state, "per mesh, µs",
            microsecondsSince(start) / static_cast<double>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_EllipsoidStrip, sphere, kSphereRadii, kYellow,
                  "mesh data at start-up: ellipsoidStrip, sphere")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_EllipsoidStrip, ellipsoid, kEllipsoidRadii, kRed,
                  "mesh data at start-up: ellipsoidStrip, ellipsoid")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return runBenchmarkTable(argc, argv); }
