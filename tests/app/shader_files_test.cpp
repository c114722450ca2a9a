// The real program with broken, odd or missing shader files: the loader
// reports what it can and the driver's logs say the rest, and the window
// runs until Q all the same.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/support/loader_lines.h"
#include "tests/support/process.h"
#include "tests/support/runner.h"

namespace {

const std::string kVertexLine = compilingLine(kVertexShaderFile);
const std::string kFragmentLine = compilingLine(kFragmentShaderFile);

const std::string kVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec4 color;\n"
    "uniform mat4 MVP;\n"
    "out vec4 fragmentColor;\n"
    "void main() {\n"
    "  gl_Position = MVP * vec4(position, 1.0);\n"
    "  fragmentColor = color;\n"
    "}\n";
const std::string kFragment =
    "#version 330 core\n"
    "in vec4 fragmentColor;\n"
    "out vec4 color;\n"
    "void main() { color = fragmentColor; }\n";

std::string withCrlf(const std::string& text) {
  std::string result;
  for (const char c : text) {
    result += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return result;
}

std::string garbage(size_t size) {
  std::string bytes(size, '\0');
  unsigned int state = 12345;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 16);
  }
  return bytes;
}

// The largest shader file the program reads, as its documents give it
// (docs/reliability.md): 1 MiB.
constexpr size_t kLargestFile = 1 << 20;

// `source` and a comment of spaces, `size` bytes in all.
std::string padded(const std::string& source, size_t size) {
  return source + "//" + std::string(size - source.size() - 3, ' ') + "\n";
}

// What the loader prints, in its parts: which of the three logs the driver
// gave, or the one line about a vertex file it cannot read. Where the
// driver's version decides whether a log comes at all, the case asks the
// driver itself and expects its log word for word, or none if it gives
// none.
struct Expected {
  bool vertexLog;
  bool fragmentLog;
  bool linkLog;
  bool cannotOpen = false;
  bool driversLinkLog = false;
};

// Contents that stand for something else than a file's text.
const char kDirectory[] = "\x01 a directory";
const char kMissing[] = "\x01 no file at all";

struct ShaderCase {
  const char* name;
  std::string vertex;
  std::string fragment;
  Expected expected;
};

// The case's name, not its bytes, in test listings and failures.
void PrintTo(const ShaderCase& c, std::ostream* out) { *out << c.name; }

const ShaderCase kCases[] = {
    {"empty_vertex_file", "", kFragment, {true, false, true}},
    {"binary_garbage", garbage(4096), kFragment, {true, false, true}},
    // The source goes to the driver as one NUL-terminated string, so it
    // ends at the first NUL: here, before main.
    {"nul_bytes",
     std::string(kVertex).insert(kVertex.find("void main"), 1, '\0'),
     kFragment,
     {false, false, true}},
    {"crlf_line_ends", withCrlf(kVertex), withCrlf(kFragment), {false, false, false}},
    // The largest file read, and one byte more: a file larger than any
    // shader counts as one that cannot be opened.
    {"largest_file_read", padded(kVertex, kLargestFile), kFragment, {false, false, false}},
    {"vertex_file_over_the_bound",
     padded(kVertex, kLargestFile + 1),
     kFragment,
     {false, false, false, true}},
    {"fragment_file_over_the_bound",
     kVertex,
     padded(kFragment, kLargestFile + 1),
     {false, true, true}},
    {"no_vertex_file", kMissing, kFragment, {false, false, false, true}},
    {"vertex_file_is_a_directory", kDirectory, kFragment, {false, false, false, true}},
    {"fragment_file_is_a_directory", kVertex, kDirectory, {false, true, true}},
    {"no_mvp_uniform",
     "#version 330 core\nlayout(location = 0) in vec3 position;\n"
     "void main() { gl_Position = vec4(position * 0.05, 1.0); }\n",
     "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n",
     {false, false, false}},
    {"pair_fails_to_link",
     "#version 330 core\nlayout(location = 0) in vec3 position;\nuniform mat4 MVP;\n"
     "void main() { gl_Position = MVP * vec4(position, 1.0); }\n",
     "#version 330 core\nin vec4 unwritten;\nout vec4 color;\nvoid main() { color = unwritten; }\n",
     {false, false, true, false, true}},  // Mesa 26 gives no link log here
};

class ShaderFiles : public ::testing::TestWithParam<ShaderCase> {};

void place(const std::string& path, const std::string& content) {
  if (content == kMissing) {
    return;
  }
  if (content == kDirectory) {
    runCommand({"mkdir", "-p", path});
  } else {
    writeFile(path, content);
  }
}

TEST_P(ShaderFiles, AreReportedAndTheWindowRunsUntilQ) {
  const ShaderCase& c = GetParam();
  const std::string folder = makeTempDir();
  runCommand({"mkdir", folder + "/Shaders"});
  place(folder + "/Shaders/VertexShader.vertexshader", c.vertex);
  place(folder + "/Shaders/FragmentShader.fragmentshader", c.fragment);

  // With Mesa's shader cache on, a later run of a pair that failed to link
  // gets no link log; every run here must see what the driver says.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  std::string driversLinkLog;
  if (c.expected.driversLinkLog) {
    const CommandResult asked =
        runCommand({QUILLAN_DRIVER_LINK_LOG, folder + "/Shaders/VertexShader.vertexshader",
                    folder + "/Shaders/FragmentShader.fragmentshader"});
    ASSERT_EQ(asked.status, 0) << "the driver could not be asked for its link log";
    driversLinkLog = asked.out;
  }
  LaunchPlan plan;
  plan.command = {QUILLAN_BINARY};
  plan.cwd = folder;
  plan.env = {{"MESA_SHADER_CACHE_DISABLE", "true"}};
  ProgramRun run(plan);
  ASSERT_NE(run.window, 0ul) << run.out();
  EXPECT_EQ(run.endWith("q", 30.0), std::optional<int>(0));
  EXPECT_EQ(run.err(), "");

  const std::string out = run.out();
  if (c.expected.cannotOpen) {
    EXPECT_EQ(out, cannotOpenLine(kVertexShaderFile));
    return;
  }
  // The three progress lines in order, each log after its own line and
  // followed by a line feed of its own.
  const size_t fragment = out.find(kFragmentLine);
  const size_t link = out.find(kLinkingLine, fragment);
  ASSERT_EQ(out.rfind(kVertexLine, 0), 0u) << out;
  ASSERT_NE(fragment, std::string::npos) << out;
  ASSERT_NE(link, std::string::npos) << out;
  const std::string vertexLog = out.substr(kVertexLine.size(), fragment - kVertexLine.size());
  const std::string fragmentLog =
      out.substr(fragment + kFragmentLine.size(), link - fragment - kFragmentLine.size());
  const std::string linkLog = out.substr(link + kLinkingLine.size());
  EXPECT_EQ(!vertexLog.empty(), c.expected.vertexLog) << out;
  EXPECT_EQ(!fragmentLog.empty(), c.expected.fragmentLog) << out;
  if (c.expected.driversLinkLog) {
    EXPECT_EQ(linkLog, driversLinkLog.empty() ? "" : driversLinkLog + "\n") << out;
  } else {
    EXPECT_EQ(!linkLog.empty(), c.expected.linkLog) << out;
  }
  for (const std::string* log : {&vertexLog, &fragmentLog, &linkLog}) {
    if (!log->empty()) {
      EXPECT_EQ(log->back(), '\n');
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Program, ShaderFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
