#pragma once

#include <map>
#include <string>
#include <string_view>

// Source handling of the shader programs: the names a stage declares are collected by a
// plain text scan (the sources follow its rules: one declaration per ";", a single space
// before each name, the words "attribute" and "uniform" nowhere else), and the precision
// placeholders "es_lowp;", "es_mediump;" and "es_highp;" are rewritten.

// Adds every name declared after word to names (location 0) unless it is already there.
// An array declaration contributes the part before its last "[". A declaration whose text
// after its last space is no name (or that has no space) contributes nothing.
void CollectShaderNames(std::string_view text, std::string_view word,
                        std::map<std::string, int>* names);

// The text with every precision placeholder replaced by its precision statement.
std::string RewritePrecisionPlaceholders(std::string_view text);
