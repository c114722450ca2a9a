// Quillan: walkers striding out from the origin, seen through one of four
// cameras. The whole life of the program: start-up, the paced frame loop,
// shutdown.

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <ctime>

#include "app/glfw_platform.h"
#include "app/graphics.h"
#include "app/pacing.h"
#include "app/scene.h"
#include "app/sleep.h"
#include "app/standard_streams.h"
#include "render/camera.h"
#include "render/mesh.h"

int main() {
  openClosedStandardStreams();  // before anything opens a file or a connection
  ignoreVanishedReaders();      // output to a reader that went away is lost, not fatal
  std::srand(static_cast<unsigned int>(std::time(nullptr)));
  initGraphics();
  createMeshSet();      // before any walker: walkers keep their color buffer's name
  createFirstWalker();  // selected, in slot 0
  const glm::mat4 projection = makeProjection();
  framesSinceSpawn = 0;
  spawnInterval = kFirstSpawnInterval;

  glm::mat4 view(1.0f);
  while (!glfwWindowShouldClose(window)) {
    const double frameStart = glfwGetTime();  // s
    clearFrame();
    view = computeView();
    drawWalkers(projection, view);  // draws and advances every walker
    spawnStep();                    // a new walker is first drawn next frame

    glfwSwapBuffers(window);
    if (windowSystemFailed()) {
      break;  // the events of a failed connection cannot be polled
    }
    glfwPollEvents();  // the keys act here, between frames
    paceFrame(frameStart, glfwGetTime, sleepMs, endSpentFrame);
  }
  endIfWindowSystemLost();  // a loop ended by a compositor that went away

  deleteMeshSet();  // while the context is still current
  glfwDestroyWindow(window);
  glfwTerminate();
  std::exit(0);  // the walker ring deletes its walkers on the way out
}
