// The keys are defined once, in the program's table (kKeyBindings): every
// document that lists them, and the page's buttons, must say what the
// table says. A key added, dropped or moved in the table fails here until
// each of them follows.

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/keyboard.h"

namespace {

std::string sourceFile(const std::string& path) {
  std::ifstream file(std::string(QUILLAN_SOURCE_DIR) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Which keys a mention names: those of one control, every key, or the keys
// that have a letter (the ones a layout can move).
enum class Keys { NextWalker, NextMode, Quit, All, Letters };

std::set<std::string> tableLabels(Keys keys) {
  std::set<std::string> labels;
  for (const KeyBinding& binding : kKeyBindings) {
    const bool named = (keys == Keys::All) || (keys == Keys::Letters && binding.name != nullptr) ||
                       (keys == Keys::NextWalker && binding.control == KeyControl::NextWalker) ||
                       (keys == Keys::NextMode && binding.control == KeyControl::NextMode) ||
                       (keys == Keys::Quit && binding.control == KeyControl::Quit);
    if (named) {
      labels.insert(binding.label);
    }
  }
  return labels;
}

// The key labels in a mention such as "Q or Esc", "C, V, Q and Esc",
// "<kbd>Q</kbd> or <kbd>Esc</kbd>" or the manual page's `Q ", " Esc`.
std::set<std::string> labelsIn(std::string text) {
  text = std::regex_replace(text, std::regex("<[^>]*>"), " ");
  std::set<std::string> labels;
  // Capitalised words only: not "or", "and" or a CMake string's "\n".
  const std::regex label(R"(\b[A-Z][a-z]*\b)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), label);
       it != std::sregex_iterator(); ++it) {
    labels.insert(it->str());
  }
  return labels;
}

// A list of keys as the documents write them, and the space between words,
// which in a CMake string may hold an escaped line break.
const std::string kSpace = R"((?:\s|\\n|\\)+)";
const std::string kKey = R"((?:<kbd>)?[A-Z][a-z]*(?:</kbd>)?)";
const std::string kList =
    "(" + kKey + R"((?:(?:,| or|, or| and| ", ")(?:\s|\\n|\\)+)" + kKey + ")*)";

struct Mention {
  const char* document;
  std::string pattern;  // its first group is the list of keys
  Keys keys;
};

std::string spaced(const std::string& words) {
  return std::regex_replace(words, std::regex(" "), kSpace);
}

const std::vector<Mention> kMentions = {
    {"README.md", R"(\n\| )" + kList + R"( \| select the walker in the next slot)",
     Keys::NextWalker},
    {"README.md", R"(\n\| )" + kList + R"( \| switch to the next camera mode)", Keys::NextMode},
    {"README.md", R"(\n\| )" + kList + R"( \| quit \|)", Keys::Quit},
    {"docs/web.md", spaced("no click needed: ") + kList + spaced(" selects the next walker"),
     Keys::NextWalker},
    {"docs/web.md", spaced("walker, ") + kList + spaced(" the next camera mode"), Keys::NextMode},
    {"docs/web.md", spaced("overview\\), ") + kList + spaced(" stops\\."), Keys::Quit},
    {"docs/faq.md", R"(\*\*Which keys are )" + kList + R"( on my layout\?\*\*)", Keys::Letters},
    {"docs/porting.md", spaced("the keys ") + kList + ",", Keys::All},
    {"packaging/quillan.6", R"(\.BR? )" + kList + R"(\nSelect the next walker)", Keys::NextWalker},
    {"packaging/quillan.6", R"(\.BR? )" + kList + R"(\nSwitch to the next camera mode)",
     Keys::NextMode},
    {"packaging/quillan.6", R"(\.BR? )" + kList + R"(\nQuit\.)", Keys::Quit},
    {"packaging/windows/README.txt.in", R"(\n  )" + kList + R"( +select the next walker)",
     Keys::NextWalker},
    {"packaging/windows/README.txt.in", R"(\n  )" + kList + R"( +switch to the next camera)",
     Keys::NextMode},
    {"packaging/windows/README.txt.in", R"(\n  )" + kList + R"( +quit\n)", Keys::Quit},
    {"packaging/org.quillan.quillan.metainfo.xml.in", kList + spaced(" selects the next walker"),
     Keys::NextWalker},
    {"packaging/org.quillan.quillan.metainfo.xml.in",
     spaced("walker, ") + kList + spaced(" switches to the next camera mode"), Keys::NextMode},
    {"packaging/org.quillan.quillan.metainfo.xml.in",
     spaced("camera mode, ") + kList + spaced(" quits\\."), Keys::Quit},
    {"packaging/packaging.cmake", kList + spaced(" selects the next walker"), Keys::NextWalker},
    {"packaging/packaging.cmake", spaced("walker, ") + kList + spaced(" switches the camera mode"),
     Keys::NextMode},
    {"packaging/packaging.cmake", spaced("camera mode, ") + kList + spaced(" quits\\."),
     Keys::Quit},
    {"web/shell.html", R"(<tr><td>)" + kList + R"(</td><td>select the next walker)",
     Keys::NextWalker},
    {"web/shell.html", R"(<tr><td>)" + kList + R"(</td><td>switch to the next camera mode)",
     Keys::NextMode},
    {"web/shell.html", R"(<tr><td>)" + kList + R"(</td><td>stop</td>)", Keys::Quit},
};

std::string joined(const std::set<std::string>& labels) {
  std::string text;
  for (const std::string& label : labels) {
    text += (text.empty() ? "" : " ") + label;
  }
  return text;
}

TEST(KeyTable, EveryDocumentNamesTheKeysOfTheProgramsTable) {
  for (const Mention& m : kMentions) {
    const std::string text = sourceFile(m.document);
    ASSERT_FALSE(text.empty()) << m.document << " is missing or empty";
    std::smatch found;
    if (!std::regex_search(text, found, std::regex(m.pattern))) {
      ADD_FAILURE() << m.document << ": no mention matches " << m.pattern;
      continue;
    }
    EXPECT_EQ(joined(labelsIn(found[1].str())), joined(tableLabels(m.keys)))
        << m.document << ": \"" << found[0].str() << "\"";
  }
}

// The page's buttons carry the key codes they press for the program: each
// is a key of the table, shown by its label, and every control has one.
TEST(KeyTable, ThePagesButtonsAreKeysOfTheProgramsTable) {
  const std::string page = sourceFile("web/shell.html");
  const std::regex button(R"re(<button[^>]*data-key="(\d+)"[^>]*aria-keyshortcuts="([^"]*)")re");
  std::set<int> controls;
  int buttons = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), button);
       it != std::sregex_iterator(); ++it) {
    ++buttons;
    const int code = std::stoi((*it)[1].str());
    const std::string label = (*it)[2].str();
    bool known = false;
    for (const KeyBinding& binding : kKeyBindings) {
      if (binding.code == code && label == binding.label) {
        known = true;
        controls.insert(static_cast<int>(binding.control));
      }
    }
    EXPECT_TRUE(known) << "a button presses key " << code << " shown as " << label
                       << ", which the table does not have";
  }
  std::set<int> wanted;
  for (const KeyBinding& binding : kKeyBindings) {
    wanted.insert(static_cast<int>(binding.control));
  }
  EXPECT_GT(buttons, 0) << "the page has no key buttons";
  EXPECT_EQ(controls, wanted) << "a control of the table has no button on the page";
}

}  // namespace
