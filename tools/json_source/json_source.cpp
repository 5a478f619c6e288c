/*
 * Turns failed checks into SourceErrors that carry their place in the source, and gives parsers a
 * member lookup and a file reader; Guarded in the header catches what is thrown here.
 */
#include "tools/json_source/json_source.h"

#include <fstream>
#include <iterator>
#include <set>

namespace jsonsource {

void Throw(const std::string& where, const std::string& what) {
    throw SourceError(where + ": " + what);
}

void CheckKeys(const Json& j, const std::string& where, std::initializer_list<const char*> keys) {
    if (!j.is_object())
        Throw(where, "is not an object");
    // An absent key passes; only surplus ones are refused.
    const std::set<std::string> allowed(keys.begin(), keys.end());
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!allowed.count(it.key()))
            Throw(where, "unknown key \"" + it.key() + "\"");
    }
}

const Json* Find(const Json& j, const char* key) {
    // The pointer refers into j and must not outlive it.
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

bool ReadTextFile(const std::filesystem::path& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace jsonsource
