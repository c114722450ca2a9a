// The pictures that scripts/screenshots takes of the real program, checked
// from their pixels. The ctest entry screenshots_taken runs the script once
// (and fails if the program does not end with status 0 after Q); every case
// here reads its pictures from that folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/picture.h"
#include "tests/support/process.h"

namespace {

class Screenshots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* name :
         {"first-person", "free-look", "chase", "overview", "overview-later", "next-walker"}) {
      pictures_[name] = load(std::string(QUILLAN_SCREENSHOTS "/") + name + ".png");
    }
  }
  static std::map<std::string, Picture> pictures_;
};
std::map<std::string, Picture> Screenshots::pictures_;

TEST_F(Screenshots, EveryPictureIsTheWholeWindowOnTheClearColor) {
  for (const auto& [name, picture] : pictures_) {
    EXPECT_EQ(picture.width, 1024) << name;
    EXPECT_EQ(picture.height, 768) << name;
    // Most of the window is the clear color, and every other pixel is a
    // wire: no black, white or other gray where nothing was drawn.
    EXPECT_GT(backgroundPixels(picture), picture.width * picture.height / 2) << name;
    int strayGray = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const Rgb p = picture.at(x, y);
        strayGray += p.r == p.g && p.g == p.b && !isBackground(p);
      }
    }
    EXPECT_LT(strayGray, 50) << name;
  }
}

TEST_F(Screenshots, TheWalkersColorsShowBlendedOverTheGray) {
  for (const char* name : {"chase", "overview", "overview-later", "next-walker", "free-look"}) {
    EXPECT_GT(walkerColoredPixels(pictures_[name]), 200) << name;
  }
}

TEST_F(Screenshots, TheOverviewShowsTheMarkerAboveAFigureAndCMovesIt) {
  EXPECT_FALSE(markersAboveFigures(pictures_["overview"]).empty());
  // The last picture before C and the one after it are a few frames apart:
  // a walker, and a red walker's head or hand with it, moves a pixel or two
  // between them, while the marker leaves one walker for another. So the
  // marker is what is round and red above a figure in one of them with
  // nothing red there in the other.
  const Picture& before = pictures_["overview-later"];
  const Picture& after = pictures_["next-walker"];
  const int margin = 5;  // pixels
  const std::vector<Box> left = notIn(after, markersAboveFigures(before), margin);
  const std::vector<Box> came = notIn(before, markersAboveFigures(after), margin);
  ASSERT_EQ(left.size(), 1u) << "markers before C that C took away";
  ASSERT_EQ(came.size(), 1u) << "markers after C that C brought";
  // The same size: the same sphere over another walker about as far off.
  EXPECT_NEAR(came[0].x1 - came[0].x0, left[0].x1 - left[0].x0, 3);
  EXPECT_NEAR(came[0].y1 - came[0].y0, left[0].y1 - left[0].y0, 3);
}

TEST_F(Screenshots, ModesDifferAndWalkersMove) {
  const int pixels = 1024 * 768;
  EXPECT_GT(differingPixels(pictures_["first-person"], pictures_["overview"]), pixels / 1000);
  EXPECT_GT(differingPixels(pictures_["first-person"], pictures_["free-look"]), pixels / 100);
  EXPECT_GT(differingPixels(pictures_["overview"], pictures_["overview-later"]), 100);
}

}  // namespace
