// The Windows build's program, unzipped as a user would and run under Wine
// on an Xvfb display of its own: its window, its console lines (the Windows
// console ends them with CRLF), its keys and how it ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/loader_lines.h"
#include "tests/support/picture.h"
#include "tests/support/process.h"
#include "tests/support/runner.h"
#include "tests/support/x11.h"
#include "tests/support/xvfb.h"

namespace {

const std::string kZip = QUILLAN_WINDOWS_ZIP;
const std::string kPrefix = QUILLAN_WINEPREFIX;
const std::string kSourceDir = QUILLAN_SOURCE_DIR;
const std::string kVersion = QUILLAN_VERSION;
const std::string kStartWithOutput = QUILLAN_START_WITH_OUTPUT;

// Wine's messages for the programs: its errors from the C runtime (a
// descriptor closed twice is one), and with `windowTexts`, the text of every
// window it makes, a box's included. `more` names more of Wine's channels.
EnvChanges wineDebug(bool windowTexts = false, const std::string& more = "") {
  return {
      {"WINEDEBUG", std::string(windowTexts ? "-all,err+msvcrt,+win" : "-all,err+msvcrt") + more}};
}

// The time a test may take in all, kept well inside ctest's timeout, so that
// it ends itself and removes what it made. Every call it makes while it
// waits is bounded by what is left.
struct Deadline {
  explicit Deadline(double seconds)
      : end(std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(seconds))) {}
  double left(double atMost = 1e9) const {
    const double seconds =
        std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    return std::clamp(seconds, 0.0, atMost);
  }
  std::chrono::steady_clock::time_point end;
};

// A folder of a test's own, removed when the test ends, however it ends
// (unless QUILLAN_KEEP_TEST_FILES is set, to look at it after a failure).
struct ScratchFolder {
  std::string path = makeTempDir();
  ScratchFolder() = default;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    if (std::getenv("QUILLAN_KEEP_TEST_FILES") == nullptr) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
};

std::string withCrlf(const std::string& text) {
  std::string result;
  for (const char c : text) {
    result += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return result;
}

// Every file of the program's folder, as the zip holds it.
const std::set<std::string> kZipFiles = {
    "quillan.exe",
    "quillan-console.exe",
    "Shaders/VertexShader.vertexshader",
    "Shaders/FragmentShader.fragmentshader",
    "README.txt",
    "LICENSE.txt",
    "THIRD-PARTY-NOTICES.txt",
};

std::set<std::string> filesUnder(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files.insert(std::filesystem::relative(entry.path(), folder).generic_string());
    }
  }
  return files;
}

// Unpacks the zip into a fresh folder whose path has a space and letters
// beyond ASCII, as a user's desktop may, and returns the program's folder in
// it, the one folder the zip holds.
std::string unpack() {
  const std::string folder = makeTempDir() + "/Zo\u00eb/Quillan 1.0";
  std::filesystem::create_directories(folder);
  const Child tar = startChild({"/usr/bin/cmake", "-E", "tar", "xf", kZip}, folder);
  EXPECT_EQ(waitChild(tar, 60.0), std::optional<int>(0)) << readFile(tar.errPath);
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    entries.push_back(entry.path().string());
  }
  EXPECT_EQ(entries.size(), 1u) << "the zip holds one folder";
  const std::string program = entries.empty() ? folder : entries.front();
  EXPECT_EQ(filesUnder(program), kZipFiles);
  return program;
}

// The program under Wine. No frame count reaches us from under Wine: what
// the tests wait for, they see in pictures of the window.
LaunchPlan winePlan(const std::string& folder) {
  LaunchPlan plan;
  plan.command = {"/usr/bin/wine", "quillan.exe"};
  plan.cwd = folder;
  plan.countFrames = false;
  plan.windowSeconds = 90;
  return plan;
}

// The folder as a Windows path (Wine's Z: drive is the host's root).
std::string windowsPath(const std::string& folder) {
  std::string path = "Z:" + folder;
  for (char& c : path) {
    c = c == '/' ? '\\' : c;
  }
  return path;
}

// Starts quillan.exe as Explorer does on a double-click: through the
// shell, in its own folder, with no console and no standard handles.
// `start /wait` ends with the program and gives its exit status.
Child startAsExplorerDoes(const std::string& folder, const EnvChanges& env = wineDebug()) {
  return startChild({"/usr/bin/wine", "start", "/wait", "/d", windowsPath(folder), "quillan.exe"},
                    folder, env);
}

std::string hexEscape(int code) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\%04x", code);
  return hex;
}

// Text as Wine's traces write it: backslashes, quotes and line ends escaped,
// letters beyond ASCII as \ and four hex digits (`text` is UTF-8).
std::string escapedAsWine(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      result += "\\n";
    } else if (c == '\r') {
      result += "\\r";
    } else if (c == '\\' || c == '"') {
      result += std::string("\\") + static_cast<char>(c);
    } else if (c < 0x80) {
      result += static_cast<char>(c);
    } else if ((c & 0xe0) == 0xc0 && i + 1 < text.size()) {
      const int code = ((c & 0x1f) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3f);
      result += hexEscape(code);
    } else if ((c & 0xf0) == 0xe0 && i + 2 < text.size()) {
      const int high = ((c & 0x0f) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3f) << 6);
      result += hexEscape(high | (static_cast<unsigned char>(text[i + 2]) & 0x3f));
      i += 2;
    }
  }
  return result;
}

// The texts Wine gave its windows, a box's message included, as its +win
// trace shows them (wineDebug(true)): escaped, and cut short after about
// 300 characters.
std::vector<std::string> windowTexts(const std::string& trace) {
  const std::string mark = ":trace:win:set_window_text L\"";
  std::vector<std::string> texts;
  for (size_t at = trace.find(mark); at != std::string::npos; at = trace.find(mark, at + 1)) {
    const size_t start = at + mark.size();
    size_t end = trace.find('\n', start);
    end = end == std::string::npos ? trace.size() : end;
    std::string text = trace.substr(start, end - start);
    const size_t cut = text.rfind("\"...");
    text = cut != std::string::npos && cut + 4 == text.size() ? text.substr(0, cut)
                                                              : text.substr(0, text.rfind('"'));
    texts.push_back(text);
  }
  return texts;
}

// Whether one of the texts is `expected` (the full message, unescaped), or
// as much of its start as the trace keeps, and at least `atLeast` of it.
bool hasText(const std::vector<std::string>& texts, const std::string& expected, size_t atLeast) {
  const std::string escaped = escapedAsWine(expected);
  const size_t least = escapedAsWine(expected.substr(0, atLeast)).size();
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
    return text.size() >= least && escaped.compare(0, text.size(), text) == 0 &&
           (text.size() == escaped.size() || text.size() >= 250);
  });
}

// The requests to Wine's server, as its +server trace shows them: each
// one's thread, and the call with its arguments ("set_foreground_window(
// handle=0001005c )"); the replies are left out.
struct ServerRequest {
  std::string thread;
  std::string call;
};
std::vector<ServerRequest> serverRequests(const std::string& trace) {
  std::vector<ServerRequest> requests;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const bool threadFirst = line.size() > 6 && line.compare(4, 2, ": ") == 0 &&
                             std::all_of(line.begin(), line.begin() + 4, [](char c) {
                               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                             });
    const size_t open = line.find("( ");
    if (threadFirst && open != std::string::npos && line.find(' ', 6) == open + 1) {
      requests.push_back({line.substr(0, 4), line.substr(6)});
    }
  }
  return requests;
}

// The window that was given the text `title` (its handle as the server's
// requests write it), and the thread that gave it; empty if none was.
struct TitledWindow {
  std::string thread;
  std::string handle;
};
TitledWindow windowTitled(const std::vector<ServerRequest>& requests, const std::string& title) {
  const std::string start = "set_window_text( handle=";
  const std::string end = ", text=L\"" + title + "\" )";
  for (const ServerRequest& request : requests) {
    if (request.call.compare(0, start.size(), start) == 0 && request.call.size() > end.size() &&
        request.call.compare(request.call.size() - end.size(), end.size(), end) == 0) {
      return {request.thread,
              request.call.substr(start.size(), request.call.size() - end.size() - start.size())};
    }
  }
  return {};
}

// The pixels of a box's icon: Wine draws the warning sign as a yellow
// triangle and the error sign as a red disc.
int yellowPixels(const Picture& p) {
  return countPixels(p, 0, 0, p.width, p.height, [&](int x, int y) {
    const Rgb c = p.at(x, y);
    return c.r > 200 && c.g > 170 && c.b < 90;
  });
}
int redPixels(const Picture& p) {
  return countPixels(p, 0, 0, p.width, p.height, [&](int x, int y) {
    const Rgb c = p.at(x, y);
    return c.r > 170 && c.g < 80 && c.b < 80;
  });
}

// The boxes' own names, which the tests look them up by.
const std::string kMissingShaderBox = "Quillan - missing shader file";
const std::string kErrorBox = "Quillan - error";

// Wine's report of a descriptor closed twice, or any other invalid
// argument to its C runtime.
bool reportsInvalidParameter(const std::string& err) {
  return err.find("_invalid_parameter") != std::string::npos;
}

// What a program that ended with status 0 wrote on standard error, less the
// one line Wine 8 can add as it ends. In about 1 exit in 300, Wine's XInput
// DLL (xinput1_4), which glfwTerminate unloads, still has a thread running
// in it, and Wine reports that thread's fault: "wine: Unhandled page fault
// on execute access to X at address X (thread T), starting debugger...",
// with the same X twice, code run where the DLL was (docs/windows.md; Wine
// 10 keeps the DLL loaded). Only that line, whole and last, is taken off;
// anything else stays for the test to see.
std::string withoutWineXInputRace(const std::string& err) {
  static const std::regex race(
      "wine: Unhandled page fault on execute access to ([0-9A-Fa-f]+) at address \\1 "
      "\\(thread [0-9A-Fa-f]+\\), starting debugger\\.\\.\\.\n$");
  std::smatch found;
  if (std::regex_search(err, found, race) &&
      (found.position(0) == 0 || err[found.position(0) - 1] == '\n')) {
    return err.substr(0, found.position(0));
  }
  return err;
}

// A display of its own without GLX, where no OpenGL context can be made: the
// window library's start-up fails.
struct DisplayWithoutGl {
  XvfbServer server = startXvfb({"-extension", "GLX"});
  DisplayWithoutGl() = default;
  DisplayWithoutGl(const DisplayWithoutGl&) = delete;
  DisplayWithoutGl& operator=(const DisplayWithoutGl&) = delete;
  ~DisplayWithoutGl() { stopXvfb(server); }
};

// Wine's server goes with the test's display: the next test starts its own
// on its own display.
void stopWineServer() {
  runCommand({"wineserver", "-k"}, 30);
  runCommand({"wineserver", "--wait"}, 30);
}

struct Size {
  int width = 0;
  int height = 0;
};

Size windowSize(unsigned long windowId) {
  const CommandResult geometry =
      runCommand({"xdotool", "getwindowgeometry", "--shell", std::to_string(windowId)});
  Size size;
  const size_t width = geometry.out.find("WIDTH=");
  const size_t height = geometry.out.find("HEIGHT=");
  if (width != std::string::npos && height != std::string::npos) {
    size = {std::atoi(geometry.out.c_str() + width + 6),
            std::atoi(geometry.out.c_str() + height + 7)};
  }
  return size;
}

// A picture of the window, the capture bounded by what is left of the
// test's time (30 s at most; a capture cut short reads as no picture).
Picture take(unsigned long windowId, const std::string& path, const Deadline& deadline) {
  std::filesystem::remove(path);
  const CommandResult captured =
      runCommand({"import", "-window", std::to_string(windowId), path}, deadline.left(30));
  if (captured.status != 0) {
    return {};
  }
  return load(path);
}
Picture take(unsigned long windowId, const std::string& path) {
  const Picture picture = take(windowId, path, Deadline(30));
  EXPECT_NE(picture.width, 0) << "no picture of window " << windowId;
  return picture;
}

// Whether the window shows the program's drawing (its clear color over
// most of it) and, with `moving`, the loop going on: a later picture that
// differs, the walkers having moved. Waited for as long as a busy machine
// needs, within the deadline.
bool drawing(unsigned long windowId, const std::string& path, const Deadline& deadline,
             bool moving = true) {
  Picture first;
  return waitUntil(
      [&] {
        const Picture p = take(windowId, path, deadline);
        if (p.width == 0 || backgroundPixels(p) <= p.width * p.height / 2) {
          return false;
        }
        if (!moving || (first.width == p.width && differingPixels(first, p) > 0)) {
          return true;
        }
        first = p;
        return false;
      },
      deadline.left());
}
bool drawing(unsigned long windowId, const std::string& path, bool moving = true) {
  return drawing(windowId, path, Deadline(60), moving);
}

// Walker-colored pixels in the middle third of the picture, across and
// down: where the chase camera keeps the selected walker, and where the
// first-person camera, looking ahead out of its head, sees none of it (only
// its hands swing in at the sides).
int walkerPixelsInTheMiddle(const Picture& p) {
  return countPixels(p, p.width / 3, p.height / 3, 2 * p.width / 3 - p.width / 3,
                     2 * p.height / 3 - p.height / 3,
                     [&](int x, int y) { return isWire(p.at(x, y)); });
}

class WineProgram : public ::testing::Test {
 protected:
  void TearDown() override { stopWineServer(); }
};

// How a run is ended: a key, or the window's close button.
struct Ending {
  const char* name;
  const char* key;  // nullptr: the close button
};
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class WineProgramEnds : public WineProgram, public ::testing::WithParamInterface<Ending> {};

TEST_P(WineProgramEnds, OpensItsWindowPrintsTheLoaderLinesAndEndsWithStatusZero) {
  ProgramRun run(winePlan(unpack()));
  ASSERT_NE(run.window, 0ul) << "no window appeared; stdout: " << run.out();
  const Size size = windowSize(run.window);
  EXPECT_EQ(size.width, 1024);
  EXPECT_EQ(size.height, 768);
  ASSERT_TRUE(drawing(run.window, makeTempDir() + "/window.png"));
  if (GetParam().key != nullptr) {
    pressKey(run.window, GetParam().key);
  } else {
    requestClose(run.window);  // what a window manager's close button sends
  }
  // Without a window manager Wine takes about two seconds to let the window
  // go after the program has asked to close it.
  EXPECT_EQ(run.waitForEnd(60.0), std::optional<int>(0));
  EXPECT_EQ(run.out(), withCrlf(normalLoaderLines()));
  EXPECT_EQ(withoutWineXInputRace(run.err()), "");
}

INSTANTIATE_TEST_SUITE_P(Wine, WineProgramEnds,
                         ::testing::Values(Ending{"q", "q"}, Ending{"Esc", "Escape"},
                                           Ending{"close_button", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Shader files with Windows' CRLF line ends, as a checkout or an editor on
// Windows may leave them, are read as text: the sources the program hands
// to OpenGL have no carriage return in them. The host's Mesa, which Wine's
// OpenGL goes to, writes each source it is given to MESA_SHADER_DUMP_PATH.
TEST_F(WineProgram, ShaderFilesWithCrlfLineEndsReachOpenGlWithoutCarriageReturns) {
  const ScratchFolder dumps;
  const std::string folder = unpack();
  for (const std::string& name : {kVertexShaderFile, kFragmentShaderFile}) {
    const std::string path = folder + "/" + name;
    const std::string text = readFile(path);
    ASSERT_EQ(text.find('\r'), std::string::npos) << name;
    writeFile(path, withCrlf(text));
  }
  LaunchPlan plan = winePlan(folder);
  plan.env["MESA_SHADER_DUMP_PATH"] = dumps.path;
  ProgramRun run(plan);
  ASSERT_NE(run.window, 0ul) << run.out();
  // Drawing: the shaders were read and compiled before the first frame.
  ASSERT_TRUE(drawing(run.window, makeTempDir() + "/window.png", /*moving=*/false));
  pressKey(run.window, "q");
  EXPECT_EQ(run.waitForEnd(60.0), std::optional<int>(0)) << run.err();
  EXPECT_EQ(run.out(), withCrlf(normalLoaderLines())) << "no compiler's complaint";
  std::vector<std::string> sources;
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(dumps.path)) {
    sources.push_back(entry.path().filename().string());
    names += " " + sources.back();
    EXPECT_EQ(readFile(entry.path().string()).find('\r'), std::string::npos)
        << "a carriage return in " << entry.path();
  }
  std::sort(sources.begin(), sources.end());
  ASSERT_EQ(sources.size(), 2u) << "the sources given:" << names;
  EXPECT_EQ(sources[0].substr(0, 3), "FS_");
  EXPECT_EQ(sources[1].substr(0, 3), "VS_");
}

TEST_F(WineProgram, WithoutShadersItSaysImpossibleToOpenAndRunsUntilQ) {
  const std::string folder = unpack();
  runCommand({"rm", "-r", folder + "/Shaders"});
  ProgramRun run(winePlan(folder));
  ASSERT_NE(run.window, 0ul) << run.out();
  // It goes on clearing its window, with nothing drawn, until Q.
  ASSERT_TRUE(drawing(run.window, makeTempDir() + "/window.png", /*moving=*/false));
  EXPECT_TRUE(stillRunning(run.child)) << "it ended on its own";
  pressKey(run.window, "q");
  EXPECT_EQ(run.waitForEnd(60.0), std::optional<int>(0));
  EXPECT_EQ(run.out(), withCrlf(cannotOpenLine(kVertexShaderFile)));
}

// V from the first-person camera, which looks out of the one walker's head,
// to the chase camera, which shows it; V twice more to the overview with its
// marker; C moves the marker to the next walker once there is one. The whole
// test, its waits and every capture in them, is bounded by one deadline
// well inside ctest's timeout, and its pictures go with it.
TEST_F(WineProgram, VAndCChangeThePicture) {
  const Deadline deadline(200);  // s; the window's wait, 90 s at most, included
  const ScratchFolder scratch;
  const std::string shots = scratch.path;
  ProgramRun run(winePlan(unpack()));
  ASSERT_NE(run.window, 0ul) << run.out();
  // The first picture drawn, before the second walker, which could cross
  // the view ahead, comes in.
  ASSERT_TRUE(drawing(run.window, shots + "/first-person.png", deadline, /*moving=*/false));
  const Picture firstPerson = load(shots + "/first-person.png");
  // Each view is waited for in the pictures themselves, for as long as a
  // busy machine needs.
  pressKey(run.window, "v");  // free look
  pressKey(run.window, "v");  // chase
  Picture chase;
  waitUntil(
      [&] {
        chase = take(run.window, shots + "/chase.png", deadline);
        return walkerPixelsInTheMiddle(chase) > 500;
      },
      deadline.left(30));
  EXPECT_LT(walkerPixelsInTheMiddle(firstPerson), 20) << "pictures in " << shots;
  EXPECT_GT(walkerPixelsInTheMiddle(chase), 500) << "pictures in " << shots;

  pressKey(run.window, "v");  // overview
  std::vector<Box> markers;
  waitUntil(
      [&] {
        markers = markersAboveFigures(take(run.window, shots + "/overview.png", deadline));
        return markers.size() == 1;
      },
      deadline.left(30));
  ASSERT_EQ(markers.size(), 1u) << "pictures in " << shots;

  // The second walker comes in frame 100; until then C keeps the first. The
  // marker jumps from one walker to another at once; a walker itself drifts
  // only a few pixels between two pictures.
  const auto jumped = [](const std::vector<Box>& before, const std::vector<Box>& after) {
    return before.size() == 1 && after.size() == 1 &&
           (std::abs(after[0].x0 - before[0].x0) > 20 || std::abs(after[0].y0 - before[0].y0) > 20);
  };
  bool moved = false;
  for (int attempt = 0; attempt < 40 && !moved && deadline.left() > 0; ++attempt) {
    const std::vector<Box> before =
        markersAboveFigures(take(run.window, shots + "/before-c.png", deadline));
    pressKey(run.window, "c");
    moved = waitUntil(
        [&] {
          return jumped(before,
                        markersAboveFigures(take(run.window, shots + "/after-c.png", deadline)));
        },
        deadline.left(1));
  }
  EXPECT_TRUE(moved) << "the marker stayed over the first walker (pictures in " << shots << ")";

  pressKey(run.window, "q");
  EXPECT_EQ(run.waitForEnd(std::max(deadline.left(60), 20.0)), std::optional<int>(0));
}

// From a command prompt: the console program's lines reach it in order, and
// a script sees the exit status in %errorlevel%, for a normal quit and for a
// start-up that fails (no OpenGL on the display).
TEST_F(WineProgram, FromAPromptTheConsoleProgramsLinesAndStatusReachIt) {
  const std::string folder = unpack();
  writeFile(folder + "/check.bat",
            withCrlf("@echo off\nquillan-console.exe\necho errorlevel=%errorlevel%\n"));
  const Child prompt = startChild({"/usr/bin/wine", "cmd", "/c", "check.bat"}, folder);
  const unsigned long windowId = waitForWindowOf(prompt, "Quillan", 90.0);
  ASSERT_NE(windowId, 0ul) << readFile(prompt.outPath) << readFile(prompt.errPath);
  pressKey(windowId, "q");
  ASSERT_TRUE(waitChild(prompt, 60.0).has_value());
  EXPECT_EQ(readFile(prompt.outPath), withCrlf(normalLoaderLines() + "errorlevel=0\n"));
  EXPECT_EQ(withoutWineXInputRace(readFile(prompt.errPath)), "");
  stopWineServer();

  const DisplayWithoutGl noGl;
  ASSERT_FALSE(noGl.server.display.empty());
  const Child failing = startChild({"/usr/bin/wine", "cmd", "/c", "check.bat"}, folder,
                                   {{"DISPLAY", noGl.server.display}});
  ASSERT_TRUE(waitChild(failing, 90.0).has_value());
  EXPECT_EQ(readFile(failing.outPath), withCrlf("errorlevel=1\n"));
  EXPECT_NE(readFile(failing.errPath), "") << "the window library's description";
}

// Double-clicked: the window opens and draws (the chase camera shows the
// walker in the middle), Q ends it with status 0, and no line goes anywhere.
TEST_F(WineProgram, StartedAsExplorerDoesItOpensItsWindowAndDraws) {
  const std::string shots = makeTempDir();
  const Child start = startAsExplorerDoes(unpack());
  const unsigned long windowId = waitForWindowOf(start, "Quillan", 90.0);
  ASSERT_NE(windowId, 0ul) << readFile(start.outPath) << readFile(start.errPath);
  pressKey(windowId, "v");  // free look
  pressKey(windowId, "v");  // chase
  EXPECT_TRUE(waitUntil(
      [&] { return walkerPixelsInTheMiddle(take(windowId, shots + "/chase.png")) > 500; }, 30.0))
      << "pictures in " << shots;
  pressKey(windowId, "q");
  EXPECT_EQ(waitChild(start, 60.0), std::optional<int>(0));
  EXPECT_EQ(readFile(start.outPath), "");
  EXPECT_EQ(withoutWineXInputRace(readFile(start.errPath)), "");
}

// Double-clicked without Shaders/, a warning box (the yellow sign, not the
// red one) says what is missing, in the loader's words, where it was looked
// for and what to do, while the field (without its walkers) runs on: the
// line reaches the box at once, though it is far less than a buffer's worth.
// Once the box is closed the window has the keyboard again, and Q ends the
// run with status 0. Nothing is closed twice at the exit.
TEST_F(WineProgram, StartedAsExplorerDoesWithoutShadersABoxSaysWhatIsMissing) {
  const ScratchFolder shots;
  const std::string folder = unpack();
  runCommand({"rm", "-r", folder + "/Shaders"});
  const Child start = startAsExplorerDoes(folder, wineDebug(/*windowTexts=*/true, ",+server"));
  const unsigned long windowId = waitForWindowOf(start, "Quillan", 90.0);
  ASSERT_NE(windowId, 0ul) << "no window";
  const unsigned long boxId = waitForWindowOf(start, kMissingShaderBox, 30.0);
  ASSERT_NE(boxId, 0ul);
  EXPECT_TRUE(stillRunning(start)) << "the box ended the run";

  const std::string line = cannotOpenLine(kVertexShaderFile);
  const std::string where = line.substr(0, line.size() - 1) +
                            "\n\nQuillan looked for its shaders in:\n" + windowsPath(folder) +
                            "\\Shaders";
  const std::string text = where +
                           "\n\nStart quillan.exe from its own folder: double-click it there. A "
                           "shortcut to it needs that folder as its \"Start in\" folder. "
                           "README.txt there says more.";
  EXPECT_TRUE(hasText(windowTexts(readFile(start.errPath)), text, where.size()))
      << "expected, as Wine writes it: " << escapedAsWine(text);

  const Picture box = take(boxId, shots.path + "/box.png");
  EXPECT_GT(yellowPixels(box), 30) << "no warning sign in " << shots.path;
  EXPECT_LT(redPixels(box), 5) << "an error sign in " << shots.path;

  // The box's OK button, then Q typed to whatever has the keyboard.
  pressKey(boxId, "Return");
  EXPECT_TRUE(waitUntil(
      [&] { return windowShown(kMissingShaderBox) == std::optional<bool>(false); }, 30.0));
  runCommand({"xdotool", "key", "q"});
  EXPECT_EQ(waitChild(start, 60.0), std::optional<int>(0))
      << "Q did not reach the window after the box closed";
  EXPECT_FALSE(reportsInvalidParameter(readFile(start.errPath)));

  // Wine itself hands the keyboard on to the program's window as the box
  // goes, so Q reaches it either way; its server's trace shows the program
  // asking for it too. Once the box's window is destroyed, the box's thread
  // asks for the program's window as the foreground window, not for a
  // window of its own.
  const std::vector<ServerRequest> requests = serverRequests(readFile(start.errPath));
  const TitledWindow program = windowTitled(requests, "Quillan");
  const TitledWindow boxWindow = windowTitled(requests, kMissingShaderBox);
  ASSERT_NE(program.handle, "");
  ASSERT_NE(boxWindow.handle, "");
  const auto destroyed =
      std::find_if(requests.begin(), requests.end(), [&](const ServerRequest& request) {
        return request.thread == boxWindow.thread &&
               request.call == "destroy_window( handle=" + boxWindow.handle + " )";
      });
  ASSERT_NE(destroyed, requests.end());
  EXPECT_TRUE(std::any_of(destroyed, requests.end(),
                          [&](const ServerRequest& request) {
                            return request.thread == boxWindow.thread &&
                                   request.call ==
                                       "set_foreground_window( handle=" + program.handle + " )";
                          }))
      << "the box's thread did not give the program's window " << program.handle
      << " the keyboard after its box " << boxWindow.handle << " went";
}

// Double-clicked where no OpenGL context can be made, the start-up failure
// is shown in an error box (the red sign): the window library's line, as
// the console program prints it, and what to do about it. The run ends with
// status 1 once the box is closed. In French the window library's line
// ends with Windows' own words for the error, in UTF-8 with letters beyond
// ASCII ("Descripteur de fen\u00eatre invalide."), and the box shows them
// as they are.
struct Language {
  const char* name;
  const char* locale;  // LC_ALL, which Wine takes its language from
};
void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }

class WineProgramFailing : public WineProgram, public ::testing::WithParamInterface<Language> {};

TEST_P(WineProgramFailing, StartedAsExplorerDoesAFailedStartUpIsShownInABox) {
  const ScratchFolder shots;
  const DisplayWithoutGl noGl;
  ASSERT_FALSE(noGl.server.display.empty());
  const std::string folder = unpack();
  const std::string locale = GetParam().locale;
  // What the window library says there, from the console program.
  const Child console = startChild({"/usr/bin/wine", "quillan-console.exe"}, folder,
                                   {{"DISPLAY", noGl.server.display}, {"LC_ALL", locale}});
  ASSERT_EQ(waitChild(console, 90.0), std::optional<int>(1));
  const std::string said = readFile(console.errPath);
  ASSERT_NE(said, "");
  const bool beyondAscii =
      std::any_of(said.begin(), said.end(), [](char c) { return (c & 0x80) != 0; });
  EXPECT_EQ(beyondAscii, locale != "C.UTF-8") << said;
  stopWineServer();  // the next program's server on the display without GLX

  const std::string testDisplay = std::getenv("DISPLAY");
  // The program's display, and the one the box is looked for on.
  setenv("DISPLAY", noGl.server.display.c_str(), 1);
  EnvChanges env = wineDebug(/*windowTexts=*/true);
  env["LC_ALL"] = locale;
  const Child start = startAsExplorerDoes(folder, env);
  const unsigned long boxId = waitForWindowOf(start, kErrorBox, 90.0);
  EXPECT_NE(boxId, 0ul) << readFile(start.errPath);
  EXPECT_TRUE(stillRunning(start)) << "it ended before the box was closed";
  const std::string text = said +
                           "\n\nThe graphics driver gives no suitable OpenGL (3.3 or newer). "
                           "Update the graphics driver. In a virtual machine, turn on 3D "
                           "acceleration.";
  EXPECT_TRUE(hasText(windowTexts(readFile(start.errPath)), text, text.size()))
      << "expected, as Wine writes it: " << escapedAsWine(text);
  const Picture box = take(boxId, shots.path + "/box.png");
  EXPECT_GT(redPixels(box), 30) << "no error sign in " << shots.path;
  EXPECT_LT(yellowPixels(box), 5) << "a warning sign in " << shots.path;
  pressKey(boxId, "Return");  // the box's OK button
  EXPECT_EQ(waitChild(start, 60.0), std::optional<int>(1)) << readFile(start.outPath);
  EXPECT_FALSE(reportsInvalidParameter(readFile(start.errPath)));
  stopWineServer();  // before its display goes
  setenv("DISPLAY", testDisplay.c_str(), 1);
}

INSTANTIATE_TEST_SUITE_P(Wine, WineProgramFailing,
                         ::testing::Values(Language{"English", "C.UTF-8"},
                                           Language{"French", "fr_FR.UTF-8"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Started with its standard output alone redirected (`quillan.exe >
// log.txt`, here without Shaders/): the line goes to the file, and no box
// opens.
TEST_F(WineProgram, WithOnlyItsOutputRedirectedTheLinesGoThereAndNoBoxOpens) {
  const std::string folder = unpack();
  runCommand({"rm", "-r", folder + "/Shaders"});
  const Child start =
      startChild({"/usr/bin/wine", kStartWithOutput, "log.txt", "quillan.exe"}, folder);
  const unsigned long windowId = waitForWindowOf(start, "Quillan", 90.0);
  ASSERT_NE(windowId, 0ul) << readFile(start.errPath);
  const std::string expected = withCrlf(cannotOpenLine(kVertexShaderFile));
  EXPECT_TRUE(waitUntil([&] { return readFile(folder + "/log.txt") == expected; }, 30.0))
      << readFile(folder + "/log.txt");
  // A box would have opened with the line, which came before the window.
  EXPECT_EQ(windowShown(kMissingShaderBox), std::optional<bool>(false));
  pressKey(windowId, "q");
  // An error box at the end would hold the exit up.
  EXPECT_EQ(waitChild(start, 60.0), std::optional<int>(0));
}

// What each program is, as Windows reads it from the file: its subsystem (a
// GUI program opens no console), its icon in the four sizes, its version
// information and its manifest.
struct ProgramFile {
  const char* label;
  const char* name;
  const char* subsystem;    // as objdump names it
  const char* description;  // the version information's FileDescription
};
void PrintTo(const ProgramFile& file, std::ostream* out) { *out << file.name; }

class ZippedProgram : public ::testing::TestWithParam<ProgramFile> {};

// A resource's bytes, as wrestool extracts them; an icon group comes out as
// an .ico file.
std::string resource(const std::string& exe, const std::string& type, const std::string& name,
                     bool raw = true) {
  const std::string path = makeTempDir() + "/resource";
  std::vector<std::string> argv = {"wrestool", "-x", "--type=" + type, "--name=" + name, "-o",
                                   path,       exe};
  if (raw) {
    argv.insert(argv.begin() + 2, "--raw");
  }
  EXPECT_EQ(runCommand(argv).status, 0) << type << " " << name;
  return readFile(path);
}

// The version information's texts are UTF-16; their ASCII letters with the
// zero bytes (and the key's padding) dropped run key into value.
std::string withoutZeroBytes(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    if (c != '\0') {
      text += c;
    }
  }
  return text;
}

std::string copyrightLine() {
  const std::string license = readFile(kSourceDir + "/LICENSE");
  const size_t start = license.find("Copyright ");
  return start == std::string::npos ? "" : license.substr(start, license.find('\n', start) - start);
}

TEST_P(ZippedProgram, HasItsSubsystemIconVersionAndManifest) {
  const std::string exe = unpack() + "/" + GetParam().name;
  const CommandResult headers = runCommand({"x86_64-w64-mingw32-objdump", "-p", exe});
  ASSERT_EQ(headers.status, 0);
  const size_t start = headers.out.find("\nSubsystem");
  ASSERT_NE(start, std::string::npos);
  const std::string subsystem =
      headers.out.substr(start + 1, headers.out.find('\n', start + 1) - start - 1);
  EXPECT_NE(subsystem.find(GetParam().subsystem), std::string::npos) << subsystem;

  const std::string iconPath = makeTempDir() + "/icon.ico";
  writeFile(iconPath, resource(exe, "14", "GLFW_ICON", false));
  const CommandResult icons = runCommand({"icotool", "-l", iconPath});
  EXPECT_EQ(icons.status, 0);
  for (const char* size : {"16", "32", "48", "256"}) {
    EXPECT_NE(icons.out.find(std::string("--width=") + size + " --height=" + size),
              std::string::npos)
        << size << " px in " << icons.out;
  }
  // The small sizes have crisp edges: each pixel opaque or transparent, no
  // half-transparent ring where the picture's edge falls between pixels.
  const std::string images = makeTempDir();
  EXPECT_EQ(runCommand({"icotool", "-x", "-o", images, iconPath}).status, 0);
  for (const int size : {16, 32, 48}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    std::string png;
    for (const auto& entry : std::filesystem::directory_iterator(images)) {
      if (entry.path().filename().string().find("_" + name + "x") != std::string::npos) {
        png = entry.path().string();
      }
    }
    ASSERT_NE(png, "") << name;
    const Picture icon = load(png);
    ASSERT_EQ(icon.width, size);
    int partlyTransparent = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        partlyTransparent += icon.alpha(x, y) != 0 && icon.alpha(x, y) != 255 ? 1 : 0;
      }
    }
    EXPECT_EQ(partlyTransparent, 0) << name;
  }

  const std::string version = withoutZeroBytes(resource(exe, "16", "1"));
  for (const std::string& entry : {std::string("ProductNameQuillan"), "ProductVersion" + kVersion,
                                   "FileVersion" + kVersion, "LegalCopyright" + copyrightLine(),
                                   "FileDescription" + std::string(GetParam().description)}) {
    EXPECT_NE(version.find(entry), std::string::npos) << entry;
  }
  EXPECT_NE(copyrightLine(), "");

  const std::string manifest = resource(exe, "24", "1");
  const std::string settings = "http://schemas.microsoft.com/SMI/";
  for (const std::string& setting : {
           "<dpiAwareness xmlns=\"" + settings + "2016/WindowsSettings\">PerMonitorV2<",
           "<activeCodePage xmlns=\"" + settings + "2019/WindowsSettings\">UTF-8<",
           std::string("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),  // 10, 11
           // The project's version, not a made-up one, for the 64-bit build it is.
           "name=\"Quillan\" version=\"" + kVersion + ".0\" processorArchitecture=\"amd64\"",
           // Common Controls 6: themed message boxes.
           std::string("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
       }) {
    EXPECT_NE(manifest.find(setting), std::string::npos) << setting;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Zip, ZippedProgram,
    ::testing::Values(ProgramFile{"gui", "quillan.exe", "(Windows GUI)", "Quillan"},
                      ProgramFile{"console", "quillan-console.exe", "(Windows CUI)",
                                  "Quillan, with its console lines in the terminal"}),
    [](const auto& info) { return std::string(info.param.label); });

// The zip's README is for Windows: CRLF line ends only, and every file it
// names is in the zip (no picture, no developer page).
TEST(ZipReadme, HasCrlfLineEndsAndNamesOnlyFilesInTheZip) {
  const std::string folder = unpack();
  const std::string readme = readFile(folder + "/README.txt");
  ASSERT_FALSE(readme.empty());
  // Its title names the version, underlined to its length.
  const std::string title = "Quillan " + kVersion + " for Windows";
  EXPECT_EQ(readme.substr(0, readme.find("\r\n\r\n")),
            title + "\r\n" + std::string(title.size(), '='));
  for (size_t i = 0; i < readme.size(); ++i) {
    if (readme[i] == '\n') {
      ASSERT_TRUE(i > 0 && readme[i - 1] == '\r') << "a bare LF at byte " << i;
    } else if (readme[i] == '\r') {
      ASSERT_TRUE(i + 1 < readme.size() && readme[i + 1] == '\n') << "a bare CR at byte " << i;
    }
  }
  EXPECT_EQ(readme.find("]("), std::string::npos) << "a Markdown link";
  EXPECT_EQ(readme.find("http"), std::string::npos) << "a web link";
  // Each name with an extension (word characters, a dot, letters).
  size_t named = 0;
  for (size_t dot = readme.find('.'); dot != std::string::npos; dot = readme.find('.', dot + 1)) {
    size_t start = dot;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(readme[start - 1])) ||
                         readme[start - 1] == '-' || readme[start - 1] == '_')) {
      --start;
    }
    size_t end = dot + 1;
    while (end < readme.size() && std::isalpha(static_cast<unsigned char>(readme[end]))) {
      ++end;
    }
    const std::string extension = readme.substr(dot + 1, end - dot - 1);
    if (start == dot || !(extension == "exe" || extension == "txt" || extension == "md" ||
                          extension == "png" || extension == "html")) {
      continue;
    }
    ++named;
    const std::string name = readme.substr(start, end - start);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + name)) << name;
  }
  EXPECT_GE(named, 4u);  // both programs and both license texts at least
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/Shaders"));
}

// What the README says for Windows: the folder it is in, the command for a
// prompt and for PowerShell, what the field shows without Shaders/, and each
// box by its name, with what to do.
TEST(ZipReadme, SaysHowToStartItAndWhatEachBoxMeans) {
  const std::string readme = readFile(unpack() + "/README.txt");
  for (const std::string& said : {
           std::string("  quillan-console\r\n"),
           std::string("  .\\quillan-console\r\n"),
           std::string("only a still white wire shape"),
           "\"" + kMissingShaderBox + "\"",
           "\"" + kErrorBox + "\"",
           std::string("\"Start in\""),
           std::string("Update the"),
           std::string("3D acceleration"),
       }) {
    EXPECT_NE(readme.find(said), std::string::npos) << said;
  }
  // It is read in its own folder: no cd into the folder it is in.
  EXPECT_EQ(readme.find("cd quillan-"), std::string::npos);
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The license texts of what is linked into both programs, each once, under
// a contents list, and nothing that points into a Linux system (which a
// Windows user does not have).
TEST(ZipNotices, HoldEachLicenseOnceAndNoLinuxPaths) {
  const std::string notices = readFile(unpack() + "/THIRD-PARTY-NOTICES.txt");
  ASSERT_FALSE(notices.empty());
  struct License {
    const char* section;  // its heading's start
    const char* text;     // a sentence of its text alone
  };
  // clang-format off
  const License licenses[] = {
      {"GLFW ", "This software is provided 'as-is', without any express or implied"},
      {"GLEW ", "The OpenGL Extension Wrangler Library"},
      {"GLM ", "G-Truc Creation"},
      {"GCC ", "GCC RUNTIME LIBRARY EXCEPTION\r\n\r\nVersion 3.1"},
      {"GCC ", "GNU GENERAL PUBLIC LICENSE\r\n                       Version 3, 29 June 2007"},
      {"MinGW-w64 ", "MinGW-w64 runtime licensing"},
      {"MinGW-w64 ", "(C) 2010 Lockless Inc."},
  };
  // clang-format on
  for (const License& license : licenses) {
    EXPECT_EQ(occurrences(notices, license.text), 1u) << license.text;
  }
  // The contents list names each section as its heading does.
  for (int section = 1; section <= 6; ++section) {
    const std::string heading = "==== " + std::to_string(section) + ". ";
    const size_t at = notices.find(heading);
    ASSERT_NE(at, std::string::npos) << heading;
    const size_t start = at + heading.size();
    const std::string title = notices.substr(start, notices.find(" ====", start) - start);
    EXPECT_EQ(occurrences(notices, "  " + std::to_string(section) + ". " + title + "\r\n"), 1u)
        << title;
    EXPECT_EQ(occurrences(notices, heading), 1u) << heading;
  }
  for (const char* linux : {"/usr/", "/etc/", "debian/", "common-licenses"}) {
    EXPECT_EQ(notices.find(linux), std::string::npos) << linux;
  }
}

}  // namespace

// Every test its own Xvfb, and Wine's settings: the tests' prefix, no debug
// output, no installer prompts.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  XvfbServer server;
  setenv("WINEPREFIX", kPrefix.c_str(), 1);
  setenv("WINEARCH", "win64", 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree=d;mshtml=d;winemenubuilder.exe=d", 1);
  if (!GTEST_FLAG_GET(list_tests)) {
    server = startXvfb();
    if (server.display.empty()) {
      std::fprintf(stderr, "could not start Xvfb\n");
      return 1;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    // A first run makes the prefix, and says so on standard error.
    if (!std::filesystem::exists(kPrefix + "/system.reg")) {
      runCommand({"wineboot", "--init"}, 300);
      runCommand({"wineserver", "--wait"}, 60);
    }
  }
  const int status = RUN_ALL_TESTS();
  stopXvfb(server);
  return status;
}
