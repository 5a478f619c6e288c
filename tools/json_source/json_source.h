#pragma once

// What the builders of readable JSON sources (rooms, area maps) share: a source error names
// the place in the source ("meshes[2].rects[0]: needs x0 < x1"), unknown keys are refused so
// that a misspelt key is not silently ignored, and a whole parse reports either kind of fault
// as one line.

#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace jsonsource {

using Json = nlohmann::json;

class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws a SourceError "where: what".
[[noreturn]] void Throw(const std::string& where, const std::string& what);

// Refuses anything but an object whose keys are all among `keys`.
void CheckKeys(const Json& j, const std::string& where, std::initializer_list<const char*> keys);

// The member, or null when the object does not have it.
const Json* Find(const Json& j, const char* key);

// Parses `text` and runs `body` on it; false with "not valid JSON: ..." or the source error's
// text in `error` (when given).
template <typename Body>
bool Guarded(const std::string& text, std::string* error, Body body) {
    try {
        body(Json::parse(text));
        return true;
    } catch (const Json::exception& e) {
        if (error)
            *error = std::string("not valid JSON: ") + e.what();
    } catch (const SourceError& e) {
        if (error)
            *error = e.what();
    }
    return false;
}

// The whole file as bytes; false when it cannot be read.
bool ReadTextFile(const std::filesystem::path& path, std::string* text);

}  // namespace jsonsource
