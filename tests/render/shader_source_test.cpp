/*
 * Checks two text passes over shader source: collecting the names declared after a given word into
 * a map of locations, and expanding short precision placeholders into full precision statements.
 * The table of collecting cases gives each one an empty map, while a separate test sends one map
 * through two calls to show that entries already present survive.
 */
#include "render/shader_source.h"

#include <gtest/gtest.h>

namespace {

struct CollectCase {
    const char* name;
    const char* text;
    const char* word;
    // In ascending order, because the result is read back out of a std::map: gColor comes before
    // mtxPrj although the source declares it second.
    std::vector<std::string> expected;
};

TEST(ShaderSource, CollectsDeclaredNames) {
    const CollectCase cases[] = {
        {"plain uniforms",
         "uniform mat4 mtxPrj;\nuniform vec4 gColor;",
         "uniform",
         {"gColor", "mtxPrj"}},
        {"array takes the part before the bracket",
         "uniform vec4 gLights[48];",
         "uniform",
         {"gLights"}},
        {"attributes only for their word",
         "attribute vec3 position;\nuniform mat4 m;",
         "attribute",
         {"position"}},
        {"duplicates kept once",
         "uniform vec4 gColor;\nuniform vec4 gColor;",
         "uniform",
         {"gColor"}},
        {"no terminating semicolon stops", "uniform vec4 gColor", "uniform", {}},
        // Without a space before the name there is no name to take: the declaration is
        // skipped, and the scan goes on after its ";".
        {"no space before the name is skipped",
         "uniform\tvec4\tgColor;\nuniform mat4 mtxMdl;",
         "uniform",
         {"mtxMdl"}},
        {"a name that is no identifier is skipped",
         "uniform mat4\tmtxMdl;\nuniform vec4 gColor;\nuniform vec4 2nd;",
         "uniform",
         {"gColor"}},
        {"no declarations", "void main() {}", "uniform", {}},
    };
    for (const CollectCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, int> names;
        CollectShaderNames(c.text, c.word, &names);
        std::vector<std::string> got;
        for (const auto& [name, location] : names) {
            got.push_back(name);
            // A newly collected name starts at location 0, before anything has resolved it.
            EXPECT_EQ(location, 0);
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ShaderSource, BothStagesShareOneMap) {
    std::map<std::string, int> names;
    CollectShaderNames("uniform mat4 mtxMdl;\nuniform vec4 gColor;", "uniform", &names);
    names["gColor"] = 7;  // a location resolved meanwhile is not reset by the second stage
    CollectShaderNames("uniform vec4 gColor;\nuniform sampler2D sampler;", "uniform", &names);
    // The first source gives mtxMdl and gColor, and the second adds just sampler because gColor is
    // already there, so 2 + 1 = 3.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(names["gColor"], 7);
}

TEST(ShaderSource, RewritesPrecisionPlaceholders) {
    EXPECT_EQ(RewritePrecisionPlaceholders("es_highp;\nvoid main(){}"),
              "precision highp float;\nvoid main(){}");
    // Placeholders that touch each other and one that occurs twice are all replaced, in place and
    // in order.
    EXPECT_EQ(RewritePrecisionPlaceholders("es_lowp;es_mediump;es_lowp;"),
              "precision lowp float;precision mediump float;precision lowp float;");
    EXPECT_EQ(RewritePrecisionPlaceholders("void main(){}"), "void main(){}");
    // The text grows well past its length; nothing is cut off.
    std::string many;
    for (int i = 0; i < 500; ++i)
        many += "es_lowp;";
    const std::string out = RewritePrecisionPlaceholders(many);
    // A placeholder of 8 characters becomes a statement of 21, so 4,000 characters in give 10,500
    // out.
    EXPECT_EQ(out.size(), 500 * std::string("precision lowp float;").size());
}

}  // namespace
