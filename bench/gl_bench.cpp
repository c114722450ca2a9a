// The frame on the real driver: the program's window and context
// (initGraphics), its shaders from Shaders/, its meshes (createMeshSet) and
// its draw routine, on Mesa under Xvfb.
//
// The full-ring frame is measured side by side with a floor: the same draw
// calls (bindAttribute twice, the matrix upload, glDrawArrays, the two
// disables) with the same buffers and the matrices that frame formed,
// recorded beforehand, and nothing else. Both start on an idle, cleared
// context and end with glFinish inside the measured time, so the driver's
// deferred work (rasterising on its own threads) counts for both; the two
// alternate, so drift on a shared machine falls on both alike. Besides wall
// time the process's CPU time is compared, every driver thread included,
// which is less disturbed by other work on the machine.

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/type_ptr.hpp>

#include "app/graphics.h"
#include "bench/support/own_display.h"
#include "bench/support/scene.h"
#include "bench/support/stats.h"
#include "bench/support/table.h"
#include "render/camera.h"
#include "render/draw.h"
#include "render/mesh.h"
#include "walkers/ring.h"
#include "walkers/walker.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The CPU time of the whole process, every driver thread included.
double processCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// What one measured stretch took: wall time, and CPU time of every thread.
struct Cost {
  double wallMs;
  double cpuMs;
};

class CostMeter {
 public:
  CostMeter() : wallStart_(Clock::now()), cpuStart_(processCpuMs()) {}
  Cost read() const {
    return {std::chrono::duration<double, std::milli>(Clock::now() - wallStart_).count(),
            processCpuMs() - cpuStart_};
  }

 private:
  Clock::time_point wallStart_;
  double cpuStart_;
};

// One drawMesh call as the driver received it.
struct DrawRecord {
  GLuint positions;
  GLuint colors;
  GLint colorComponents;
  GLint location;
  glm::mat4 mvp;
};

// GLEW's entry points for buffer binding, attribute pointers and the matrix
// upload, wrapped for one frame to record what each draw was given.
namespace recording {
std::vector<DrawRecord>* records = nullptr;
GLuint arrayBuffer = 0;
GLuint attributeBuffer[2] = {};
GLint attributeComponents[2] = {};
PFNGLBINDBUFFERPROC bindBuffer = nullptr;
PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer = nullptr;
PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv = nullptr;

void GLAPIENTRY onBindBuffer(GLenum target, GLuint buffer) {
  if (target == GL_ARRAY_BUFFER) {
    arrayBuffer = buffer;
  }
  bindBuffer(target, buffer);
}

void GLAPIENTRY onVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                      GLsizei stride, const void* pointer) {
  if (index < 2) {
    attributeBuffer[index] = arrayBuffer;
    attributeComponents[index] = size;
  }
  vertexAttribPointer(index, size, type, normalized, stride, pointer);
}

void GLAPIENTRY onUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                   const GLfloat* value) {
  records->push_back({attributeBuffer[0], attributeBuffer[1], attributeComponents[1], location,
                      glm::make_mat4(value)});
  uniformMatrix4fv(location, count, transpose, value);
}
}  // namespace recording

// A ring of walkers and where they stood when it was set up, so that every
// measured frame draws the same picture.
struct Field {
  WalkerRing ring{notSelected};
  std::vector<Walker> start;
  CameraMode camera = CameraMode::FirstPerson;
  int walkers = 0;

  void restore() {
    for (int slot = 0; slot < walkers; ++slot) {
      *ring.get(slot) = start[static_cast<size_t>(slot)];
    }
  }
};

const glm::mat4& projection() {
  static const glm::mat4 matrix = makeProjection();
  return matrix;
}

// Before anything is measured the walkers take their steps with the
// rasteriser off: the driver still takes every draw but leaves the pixels.
void setUpField(Field& field, int walkers, CameraMode camera) {
  field.walkers = walkers;
  field.camera = camera;
  glEnable(GL_RASTERIZER_DISCARD);
  buildScene(field.ring, walkers, camera, kBenchWalkSteps, projection());
  glDisable(GL_RASTERIZER_DISCARD);
  glFinish();
  for (int slot = 0; slot < walkers; ++slot) {
    field.start.push_back(*field.ring.get(slot));
  }
}

Field& fullRing() {
  static Field field;
  if (field.walkers == 0) {
    setUpField(field, kWalkerSlots, kBenchCameraMode);
  }
  return field;
}

Field& oneWalker() {
  static Field field;
  if (field.walkers == 0) {
    setUpField(field, 1, CameraMode::FirstPerson);
  }
  return field;
}

// The draws of the field's frame, recorded on the way to the driver.
std::vector<DrawRecord> recordFrame(Field& field) {
  std::vector<DrawRecord> records;
  records.reserve(1024);
  recording::records = &records;
  recording::bindBuffer = glBindBuffer;
  recording::vertexAttribPointer = glVertexAttribPointer;
  recording::uniformMatrix4fv = glUniformMatrix4fv;
  glBindBuffer = recording::onBindBuffer;
  glVertexAttribPointer = recording::onVertexAttribPointer;
  glUniformMatrix4fv = recording::onUniformMatrix4fv;

  field.restore();
  drawRing(field.ring, field.camera, projection(), cameraView(field.ring, field.camera));
  glFinish();

  glBindBuffer = recording::bindBuffer;
  glVertexAttribPointer = recording::vertexAttribPointer;
  glUniformMatrix4fv = recording::uniformMatrix4fv;
  recording::records = nullptr;
  return records;
}

void clearAndIdle() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFinish();
}

// The program's work for the field's frame and the driver's for its draws.
Cost measureDrawRing(Field& field) {
  field.restore();
  clearAndIdle();
  const CostMeter meter;
  const glm::mat4 view = cameraView(field.ring, field.camera);
  drawRing(field.ring, field.camera, projection(), view);
  glFinish();
  return meter.read();
}

// The same draw calls and nothing else.
Cost measureFloor(const std::vector<DrawRecord>& records) {
  clearAndIdle();
  const CostMeter meter;
  for (const DrawRecord& draw : records) {
    bindAttribute(0, draw.positions, 3);
    bindAttribute(1, draw.colors, draw.colorComponents);
    glUniformMatrix4fv(draw.location, 1, GL_FALSE, glm::value_ptr(draw.mvp));
    glDrawArrays(GL_LINE_STRIP, 0, MeshSet::vertexCount);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
  }
  glFinish();
  return meter.read();
}

void BM_FullRingVersusFloor(benchmark::State& state) {
  Field& field = fullRing();
  const std::vector<DrawRecord> records = recordFrame(field);
  if (static_cast<int>(records.size()) != shapesPerFrame(kWalkerSlots, field.camera)) {
    failBenchmark(state, "the recorded frame does not have the expected draws");
    return;
  }
  std::vector<double> program;  // ms
  std::vector<double> floor;    // ms
  std::vector<double> ratios;
  std::vector<double> cpuRatios;
  for (auto _ : state) {
    // Alternate which of the two goes first.
    Cost programCost{};
    Cost floorCost{};
    if (program.size() % 2 == 0) {
      programCost = measureDrawRing(field);
      floorCost = measureFloor(records);
    } else {
      floorCost = measureFloor(records);
      programCost = measureDrawRing(field);
    }
    state.SetIterationTime(programCost.wallMs / 1000.0);
    program.push_back(programCost.wallMs);
    floor.push_back(floorCost.wallMs);
    ratios.push_back(programCost.wallMs / floorCost.wallMs);
    cpuRatios.push_back(programCost.cpuMs / floorCost.cpuMs);
  }
  const double floorMs = median(floor);
  state.SetLabel("full-ring frame on the driver vs its floor");
  setFigure(state, "drawRing + glFinish, ms", median(program));
  setFigure(state, "floor + glFinish, ms", floorMs);
  setFigure(state, "ratio (median of pairs), x", median(ratios));
  setFigure(state, "ratio, 1st quartile of pairs, x", percentile(ratios, 25.0));
  setFigure(state, "ratio, 3rd quartile of pairs, x", percentile(ratios, 75.0));
  setFigure(state, "ratio of CPU, all threads, x", median(cpuRatios));
  setFigure(state, "strips a frame", static_cast<double>(records.size()));
  setFigure(state, "floor per strip, µs", floorMs * 1000.0 / static_cast<double>(records.size()));
  setFigure(state, "pairs", static_cast<double>(program.size()));
}
BENCHMARK(BM_FullRingVersusFloor)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole frame as the program's loop runs it, pacing aside: clear,
// viewport, camera, walkers, swap, events.
void BM_ProgramFrame(benchmark::State& state, Field& (*fieldOf)(), const char* label) {
  Field& field = fieldOf();
  std::vector<double> frames;
  for (auto _ : state) {
    field.restore();
    glFinish();
    const Clock::time_point start = Clock::now();
    clearFrame();
    const glm::mat4 view = cameraView(field.ring, field.camera);
    drawRing(field.ring, field.camera, projection(), view);
    glfwSwapBuffers(window);
    glfwPollEvents();
    glFinish();
    frames.push_back(millisecondsSince(start));
    state.SetIterationTime(frames.back() / 1000.0);
  }
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  state.SetLabel(label);
  setFigure(state, "per frame (median), ms", median(frames));
  setFigure(state, "fastest frame, ms", sorted.front());
  setFigure(state, "strips a frame", shapesPerFrame(field.walkers, field.camera));
}
BENCHMARK_CAPTURE(BM_ProgramFrame, one_walker, oneWalker,
                  "frame as the loop runs it, 1 walker, first person")
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramFrame, full_ring, fullRing,
                  "frame as the loop runs it, 30 walkers, overview")
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Last, since it replaces the buffers the walkers above were made with.
void BM_CreateMeshSet(benchmark::State& state) {
  std::vector<double> builds;
  for (auto _ : state) {
    deleteMeshSet();
    MeshSet::spherePositions = 0;
    MeshSet::ellipsoidPositions = 0;
    std::fill(std::begin(MeshSet::colorBuffers), std::end(MeshSet::colorBuffers), 0u);
    glFinish();
    const Clock::time_point start = Clock::now();
    createMeshSet();
    glFinish();
    builds.push_back(millisecondsSince(start));
    state.SetIterationTime(builds.back() / 1000.0);
  }
  state.SetLabel("meshes at start-up: createMeshSet on the driver");
  setFigure(state, "per call (median), ms", median(builds));
}
BENCHMARK(BM_CreateMeshSet)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// initGraphics prints the shader loader's progress on standard output: it
// is kept out of the table.
bool openProgramWindow() {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int devnull = open("/dev/null", O_WRONLY);
  dup2(devnull, STDOUT_FILENO);
  close(devnull);
  initGraphics();
  createMeshSet();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);

  GLint linked = GL_FALSE;
  if (shaderProgram != 0) {
    glGetProgramiv(shaderProgram, GL_LINK_STATUS, &linked);
  }
  if (linked != GL_TRUE) {
    std::fprintf(stderr, "the shaders under %s/Shaders did not load\n", QUILLAN_SOURCE_DIR);
    return false;
  }
  return true;
}

}  // namespace

// --renderer prints the driver's renderer and version strings instead.
int main(int argc, char** argv) {
  bool rendererOnly = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--renderer") == 0) {
      rendererOnly = true;
    } else {
      args.push_back(argv[i]);
    }
  }

  OwnDisplay display;
  if (!display.ready()) {
    return 1;
  }
  // The program reads Shaders/ from the folder it starts in.
  if (chdir(QUILLAN_SOURCE_DIR) != 0) {
    std::perror(QUILLAN_SOURCE_DIR);
    return 1;
  }
  if (!openProgramWindow()) {
    return 1;
  }

  int status = 0;
  if (rendererOnly) {
    std::printf("%s, OpenGL %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  } else {
    status = runBenchmarkTable(static_cast<int>(args.size()), args.data());
  }

  deleteMeshSet();
  glfwDestroyWindow(window);
  glfwTerminate();
  return status;
}
