// The Windows build's program, unzipped as a user would and run under Wine
// on an Xvfb display of its own: its window, its console lines (the Windows
// console ends them with CRLF), its keys and how it ends.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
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

// Unpacks the zip into a fresh folder and returns the program's folder in
// it, the one folder the zip holds.
std::string unpack() {
  const std::string folder = makeTempDir();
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
Child startAsExplorerDoes(const std::string& folder) {
  return startChild({"/usr/bin/wine", "start", "/wait", "/d", windowsPath(folder), "quillan.exe"},
                    folder);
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

Picture take(unsigned long windowId, const std::string& path) {
  EXPECT_EQ(runCommand({"import", "-window", std::to_string(windowId), path}).status, 0);
  return load(path);
}

// Whether the window shows the program's drawing (its clear color over
// most of it) and, with `moving`, the loop going on: a later picture that
// differs, the walkers having moved. Waited for as long as a busy machine
// needs.
bool drawing(unsigned long windowId, const std::string& path, bool moving = true) {
  Picture first;
  return waitUntil(
      [&] {
        const Picture p = take(windowId, path);
        if (p.width == 0 || backgroundPixels(p) <= p.width * p.height / 2) {
          return false;
        }
        if (!moving || (first.width == p.width && differingPixels(first, p) > 0)) {
          return true;
        }
        first = p;
        return false;
      },
      60.0);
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
  EXPECT_EQ(run.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Wine, WineProgramEnds,
                         ::testing::Values(Ending{"q", "q"}, Ending{"Esc", "Escape"},
                                           Ending{"close_button", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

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
// marker; C moves the marker to the next walker once there is one.
TEST_F(WineProgram, VAndCChangeThePicture) {
  const std::string shots = makeTempDir();
  ProgramRun run(winePlan(unpack()));
  ASSERT_NE(run.window, 0ul) << run.out();
  // The first picture drawn, before the second walker, which could cross
  // the view ahead, comes in.
  ASSERT_TRUE(drawing(run.window, shots + "/first-person.png", /*moving=*/false));
  const Picture firstPerson = load(shots + "/first-person.png");
  // Each view is waited for in the pictures themselves, for as long as a
  // busy machine needs.
  pressKey(run.window, "v");  // free look
  pressKey(run.window, "v");  // chase
  Picture chase;
  waitUntil(
      [&] {
        chase = take(run.window, shots + "/chase.png");
        return walkerPixelsInTheMiddle(chase) > 500;
      },
      30.0);
  EXPECT_LT(walkerPixelsInTheMiddle(firstPerson), 20) << "pictures in " << shots;
  EXPECT_GT(walkerPixelsInTheMiddle(chase), 500) << "pictures in " << shots;

  pressKey(run.window, "v");  // overview
  std::vector<Box> markers;
  waitUntil(
      [&] {
        markers = markersAboveFigures(take(run.window, shots + "/overview.png"));
        return markers.size() == 1;
      },
      30.0);
  ASSERT_EQ(markers.size(), 1u) << "pictures in " << shots;

  // The second walker comes in frame 100; until then C keeps the first. The
  // marker jumps from one walker to another at once; a walker itself drifts
  // only a few pixels between two pictures.
  const auto jumped = [](const std::vector<Box>& before, const std::vector<Box>& after) {
    return before.size() == 1 && after.size() == 1 &&
           (std::abs(after[0].x0 - before[0].x0) > 20 || std::abs(after[0].y0 - before[0].y0) > 20);
  };
  bool moved = false;
  for (int attempt = 0; attempt < 40 && !moved; ++attempt) {
    const std::vector<Box> before = markersAboveFigures(take(run.window, shots + "/before-c.png"));
    pressKey(run.window, "c");
    moved = waitUntil(
        [&] {
          return jumped(before, markersAboveFigures(take(run.window, shots + "/after-c.png")));
        },
        1.0);
  }
  EXPECT_TRUE(moved) << "the marker stayed over the first walker (pictures in " << shots << ")";

  pressKey(run.window, "q");
  EXPECT_EQ(run.waitForEnd(60.0), std::optional<int>(0));
}

// From a command prompt: the console program's lines reach it in order, and
// a script sees the exit status in %errorlevel%, for a normal quit and for a
// start-up that fails (no OpenGL on the display).
TEST_F(WineProgram, FromAPromptTheConsoleProgramsLinesAndStatusReachIt) {
  const std::string folder = unpack();
  writeFile(folder + "/check.bat",
            withCrlf("@echo off\nquillan-console.exe\necho errorlevel=%errorlevel%\n"));
  const Child prompt = startChild({"/usr/bin/wine", "cmd", "/c", "check.bat"}, folder);
  const unsigned long windowId = waitForWindow("Quillan", 90.0);
  ASSERT_NE(windowId, 0ul) << readFile(prompt.outPath) << readFile(prompt.errPath);
  pressKey(windowId, "q");
  ASSERT_TRUE(waitChild(prompt, 60.0).has_value());
  EXPECT_EQ(readFile(prompt.outPath), withCrlf(normalLoaderLines() + "errorlevel=0\n"));
  EXPECT_EQ(readFile(prompt.errPath), "");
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
  const unsigned long windowId = waitForWindow("Quillan", 90.0);
  ASSERT_NE(windowId, 0ul) << readFile(start.outPath) << readFile(start.errPath);
  pressKey(windowId, "v");  // free look
  pressKey(windowId, "v");  // chase
  EXPECT_TRUE(waitUntil(
      [&] { return walkerPixelsInTheMiddle(take(windowId, shots + "/chase.png")) > 500; }, 30.0))
      << "pictures in " << shots;
  pressKey(windowId, "q");
  EXPECT_EQ(waitChild(start, 60.0), std::optional<int>(0));
  EXPECT_EQ(readFile(start.outPath), "");
  EXPECT_EQ(readFile(start.errPath), "");
}

// Double-clicked without Shaders/, a warning box says what is missing while
// the (empty) field runs on; Q still ends the run with status 0, the box
// going with it.
TEST_F(WineProgram, StartedAsExplorerDoesWithoutShadersABoxSaysWhatIsMissing) {
  const std::string folder = unpack();
  runCommand({"rm", "-r", folder + "/Shaders"});
  const Child start = startAsExplorerDoes(folder);
  const unsigned long windowId = waitForWindow("Quillan", 90.0);
  ASSERT_NE(windowId, 0ul) << readFile(start.errPath);
  EXPECT_NE(waitForWindow("Quillan - missing shader file", 30.0), 0ul);
  EXPECT_TRUE(stillRunning(start)) << "the box ended the run";
  // The user clicks the window, in front of which the box opened, and
  // presses Q: the frame loop, which reads the keys, runs on beside the box.
  runCommand(
      {"xdotool", "mousemove", "--window", std::to_string(windowId), "512", "384", "click", "1"});
  pressKey(windowId, "q");
  EXPECT_EQ(waitChild(start, 60.0), std::optional<int>(0));
}

// Double-clicked where no OpenGL context can be made, the start-up failure
// is shown in an error box; the run ends with status 1 once it is closed.
TEST_F(WineProgram, StartedAsExplorerDoesAFailedStartUpIsShownInABox) {
  const DisplayWithoutGl noGl;
  ASSERT_FALSE(noGl.server.display.empty());
  const std::string testDisplay = std::getenv("DISPLAY");
  // The program's display, and the one the box is looked for on.
  setenv("DISPLAY", noGl.server.display.c_str(), 1);
  const Child start = startAsExplorerDoes(unpack());
  const unsigned long boxId = waitForWindow("Quillan - error", 90.0);
  EXPECT_NE(boxId, 0ul) << readFile(start.errPath);
  EXPECT_TRUE(stillRunning(start)) << "it ended before the box was closed";
  pressKey(boxId, "Return");  // the box's OK button
  EXPECT_EQ(waitChild(start, 60.0), std::optional<int>(1))
      << readFile(start.outPath) << readFile(start.errPath);
  stopWineServer();  // before its display goes
  setenv("DISPLAY", testDisplay.c_str(), 1);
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
