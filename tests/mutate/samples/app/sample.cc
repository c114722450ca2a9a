// A comment: if (a < b) return 1;
#include "app/sample.h"
#define kLimit 10
/* a block comment
   if (a == b) x = 1; */ int kept = 1;
int clampedSum(int first, int second) {
  const int sum = first + second;  // if (x < y)
  if (sum > kLimit && first != 0) {
    return kLimit;
  }
  while (!done) step();
  if (ready) {
    report("a < b, c == d", sum);
    total += sum;
  }
  draw(mesh, 3);
  std::cout << sum;
  const char* text = "if (x) y();";
  if (first < second /* (a == b) */ && ready) go(first, second);
  log("a \"b\" c", first < second);
  return sum >= 0 ? sum : 0.5f;
}
