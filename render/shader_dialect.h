#pragma once

#include <string>

// What the platform's shading language asks of the shader loader, in
// platform/.../shader_dialect_<platform>.cpp.

// The source text the compiler is given for a shader file's assembled
// source.
std::string compilerSource(const std::string& assembled);

// Whether a shader's or program's info log that the driver reports as
// InfoLogLength bytes long (its terminating NUL included) is printed.
bool infoLogPrinted(int InfoLogLength);
