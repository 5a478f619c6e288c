#include "render/shader_source.h"

namespace {

// GLSL names: a letter or "_" first, then letters, digits and "_".
bool IsIdentifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

}  // namespace

void CollectShaderNames(std::string_view text, std::string_view word,
                        std::map<std::string, int>* names) {
    size_t at = text.find(word);
    while (at != std::string_view::npos) {
        const size_t afterWord = at + word.size();
        const size_t semicolon = text.find(';', afterWord);
        if (semicolon == std::string_view::npos)
            return;
        const std::string_view decl = text.substr(afterWord, semicolon - afterWord);
        // The name follows the last space. Without one, or when what follows is no name (a tab
        // or a line break stood before it), the declaration is skipped rather than taken whole.
        const size_t space = decl.rfind(' ');
        if (space != std::string_view::npos) {
            std::string_view name = decl.substr(space + 1);
            const size_t bracket = name.rfind('[');
            if (bracket != std::string_view::npos)
                name = name.substr(0, bracket);
            if (IsIdentifier(name))
                names->emplace(std::string(name), 0);
        }
        at = text.find(word, semicolon + 1);
    }
}

std::string RewritePrecisionPlaceholders(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> kRules[] = {
        {"es_lowp;", "precision lowp float;"},
        {"es_mediump;", "precision mediump float;"},
        {"es_highp;", "precision highp float;"},
    };
    std::string out(text);
    for (const auto& [from, to] : kRules) {
        size_t at = out.find(from);
        while (at != std::string::npos) {
            out.replace(at, from.size(), to);
            at = out.find(from, at + to.size());
        }
    }
    return out;
}
