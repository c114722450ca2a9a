#include "render/shader_dialect.h"

// Desktop GLSL: a version directive may follow the empty first line the
// assembly puts in front, and any log the driver keeps is printed, even an
// empty one.

std::string compilerSource(const std::string& assembled) { return assembled; }

bool infoLogPrinted(int InfoLogLength) { return InfoLogLength > 0; }
