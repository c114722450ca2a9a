/*
 * Turns an apitrace recording into per-frame draw lists and reduces those to what the camera
 * showed. readTrace runs through the dumped calls as a small state machine, tracking the bound
 * array buffer, attribute 0's buffer and the latest matrix, and a buffer swap closes the frame
 * collected so far. viewOf needs the sphere buffer number that readTrace found, since it tells
 * walkers apart by where that buffer turns up.
 */
#include "tests/support/trace.h"

#include <cstdio>
#include <sstream>

#include "tests/support/process.h"

TracedRun readTrace(const std::string& tracePath) {
  const CommandResult dump = runCommand(
      {"apitrace", "dump", "--color=never", "--call-nos=no",
       "--grep=glBindBuffer|glBufferData|glVertexAttribPointer|glDrawArrays|glViewport|"
       "glXSwapBuffers|glUniformMatrix4fv|glDeleteBuffers|glXMakeCurrent|glXDestroyContext",
       tracePath},
      120);
  TracedRun run;
  TracedFrame frame;
  unsigned int bound = 0;
  unsigned int positions = 0;
  std::array<float, 16> matrix{};
  bool current = false;
  std::istringstream lines(dump.out);
  std::string line;
  while (std::getline(lines, line)) {
    const char* text = line.c_str();
    unsigned int number = 0;
    int width = 0;
    int height = 0;
    if (std::sscanf(text, "glBindBuffer(target = GL_ARRAY_BUFFER, buffer = %u)", &number) == 1) {
      bound = number;
    } else if (run.sphere == 0 &&
               line.rfind("glBufferData(target = GL_ARRAY_BUFFER, size = 8664,", 0) == 0) {
      run.sphere = bound;
    } else if (std::sscanf(text, "glViewport(x = 0, y = 0, width = %d, height = %d)", &width,
                           &height) == 2) {
      frame.viewportWidth = width;
      frame.viewportHeight = height;
    } else if (line.rfind("glVertexAttribPointer(index = 0,", 0) == 0) {
      // The attribute keeps the buffer bound at this moment, so a later glBindBuffer must not
      // change it.
      positions = bound;
    } else if (line.rfind("glUniformMatrix4fv(", 0) == 0) {
      const size_t values = line.find("value = {");
      std::istringstream numbers(values == std::string::npos ? "" : line.substr(values + 9));
      for (float& m : matrix) {
        numbers >> m;
        numbers.ignore(2);  // ", "
      }
    } else if (line.rfind("glDrawArrays(", 0) == 0) {
      // Both lists grow together, so index i in one matches index i in the other.
      frame.positionBuffers.push_back(positions);
      frame.matrices.push_back(matrix);
    } else if (line.rfind("glXMakeCurrent(", 0) == 0) {
      current = line.find("ctx = NULL") == std::string::npos;
    } else if (line.rfind("glXDestroyContext(", 0) == 0) {
      current = false;
    } else if (std::sscanf(text, "glDeleteBuffers(n = 1, buffers = &%u)", &number) == 1) {
      (current ? run.deletedWhileCurrent : run.deletedAfterRelease).push_back(number);
    } else if (line.rfind("glXSwapBuffers(", 0) == 0) {
      // A swap without draws adds no frame. The reset below clears its viewport too, while buffer
      // and matrix state carries over as in GL.
      if (!frame.positionBuffers.empty()) {
        run.frames.push_back(frame);
      }
      frame = {};
    }
  }
  return run;
}

FrameView viewOf(const TracedFrame& frame, unsigned int sphere) {
  FrameView view{'C', -1, 0};
  const std::vector<unsigned int>& b = frame.positionBuffers;
  // For example, 41 draws of three walkers with the second headless step 0, 14, 27, 41, giving
  // look F, slot 1 and one marked.
  size_t at = 0;
  while (at < b.size()) {
    size_t shapes = 14;  // head, torso and four limbs of three
    if (b[at] != sphere) {
      shapes = 13;  // no head
      view.look = 'F';
      view.selected = view.walkers;
      ++view.marked;
    } else if (at + 1 < b.size() && b[at + 1] == sphere) {
      shapes = 15;  // head and marker
      view.look = 'O';
      view.selected = view.walkers;
      ++view.marked;
    }
    at += shapes;
    ++view.walkers;
  }
  // A cut-off last figure overshoots: 20 draws step 0, 14, 28, and 28 is not 20.
  view.wholeFigures = at == b.size();
  return view;
}

std::vector<FrameView> distinctViews(const TracedRun& run) {
  std::vector<FrameView> views;
  for (const TracedFrame& frame : run.frames) {
    const FrameView view = viewOf(frame, run.sphere);
    // Equality ignores the walker count, and a view that returns after another is listed again.
    if (views.empty() || !(views.back() == view)) {
      views.push_back(view);
    }
  }
  return views;
}

std::string describe(const std::vector<FrameView>& views) {
  std::ostringstream text;
  for (const FrameView& v : views) {
    text << v.look << v.selected << " (" << v.walkers << " walkers) ";
  }
  return text.str();
}
