#pragma once

#include <string>

// Reads a shader source entry of "resource/001" (a ZIP-stored entry is inflated) as text.
// False, with an empty text, when the entry is missing or cannot be read.
bool ReadShaderSourceEntry(const char16_t* name, std::string* text);
