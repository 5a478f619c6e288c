#include "tools/ssbake/ssbp_writer.h"

#include <gtest/gtest.h>

#include "render/sprite/ssbp_reader.h"
#include "tests/render/sprite/sprite_samples.h"
#include "tests/tools/ssbake/project_compare.h"

namespace {

using spritetest::ExpectSameProject;

uint32_t Align4(uint32_t v) {
    return (v + 3) & ~3u;
}

// Every real file, read, written again and read back, gives the same project, whichever
// layout it came in.
TEST(SsbpWriter, SamplesRoundTrip) {
    SKIP_WITHOUT_SAMPLES();
    for (const auto& sample : spritetest::kSamples) {
        SCOPED_TRACE(sample.folder);
        const ss::Project original = spritetest::LoadSample(sample);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(ssbake::WriteSsbp(original, &bytes, &error)) << error;
        ss::Project again;
        ASSERT_TRUE(ss::ReadSsbp(bytes, &again, &error)) << error;
        EXPECT_EQ(again.layout, ss::Layout::kV4);
        ExpectSameProject(original, again);
        // The writer lays streams out as the converter does.
        for (const ss::AnimePack& pack : again.packs) {
            for (const ss::Animation& anim : pack.animations) {
                for (size_t f = 0; f + 1 < anim.frameSpans.size(); ++f)
                    ASSERT_EQ(anim.frameSpans[f + 1].begin, Align4(anim.frameSpans[f].end));
                if (!anim.frameSpans.empty()) {
                    EXPECT_EQ(Align4(anim.frameSpans.back().end), anim.frameTableOffset);
                }
            }
        }
        // A file of the final layout comes out byte for byte the same size or smaller (no
        // field is written that the defaults already hold).
        if (original.layout == ss::Layout::kV4) {
            EXPECT_LE(bytes.size(), spritetest::SampleBytes(sample).size());
        }
    }
}

// A small project of two packs whose instance parts name each other's pack.
ss::Project InstanceLoop() {
    ss::Project p;
    for (const char* name : {"a", "b"}) {
        ss::AnimePack pack;
        pack.name = name;
        ss::Part root;
        root.name = "root";
        ss::Part instance;
        instance.name = "child";
        instance.index = 1;
        instance.parent = 0;
        instance.type = ss::kPartInstance;
        instance.refname = std::string(name) == "a" ? "b/run" : "a/run";
        pack.parts = {root, instance};
        ss::Animation anim;
        anim.name = "run";
        anim.numFrames = 1;
        anim.fps = 30;
        anim.records.resize(2);
        anim.records[1].partIndex = 1;
        anim.drawOrder = {0, 1};
        pack.animations.push_back(anim);
        p.packs.push_back(pack);
    }
    return p;
}

TEST(SsbpWriter, RefusesWhatThePlayerCouldNotPlay) {
    struct Case {
        const char* name;
        void (*damage)(ss::Project&);
    };
    const Case cases[] = {
        {"instance cycle", [](ss::Project&) {}},
        {"instance naming its own pack",
         [](ss::Project& p) { p.packs[0].parts[1].refname = "a/run"; }},
        {"part listed twice in a frame",
         [](ss::Project& p) {
             p.packs[0].parts[1].refname = "";
             p.packs[1].parts[1].refname = "";
             p.packs[0].animations[0].drawOrder = {1, 1};
         }},
        {"records missing",
         [](ss::Project& p) {
             p.packs[0].parts[1].refname = "";
             p.packs[0].animations[0].records.pop_back();
         }},
        {"parent after child",
         [](ss::Project& p) {
             p.packs[0].parts[1].refname = "";
             p.packs[0].parts[1].parent = 1;
         }},
        {"cell out of range",
         [](ss::Project& p) {
             p.packs[0].parts[1].refname = "";
             p.packs[0].animations[0].records[1].cellIndex = 3;
         }},
    };
    for (const Case& c : cases) {
        ss::Project p = InstanceLoop();
        c.damage(p);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(ssbake::WriteSsbp(p, &bytes, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(bytes.empty()) << c.name;
    }
    // Without the loop the same project is written and read back.
    ss::Project p = InstanceLoop();
    p.packs[1].parts[1].type = ss::kPartNull;
    p.packs[1].parts[1].refname = "";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ssbake::WriteSsbp(p, &bytes, &error)) << error;
    ss::Project back;
    ASSERT_TRUE(ss::ReadSsbp(bytes, &back, &error)) << error;
    EXPECT_EQ(back.packs[0].parts[1].refname, "b/run");
}

// The reader refuses a cycle in a file written by another tool: the same file with the
// cycle patched in afterwards.
TEST(SsbpWriter, ReaderRefusesAPatchedInCycle) {
    ss::Project p = InstanceLoop();
    p.packs[1].parts[1].refname = "a/xxx";  // same length as "a/run", resolves to nothing
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ssbake::WriteSsbp(p, &bytes, &error)) << error;
    ss::Project back;
    ASSERT_TRUE(ss::ReadSsbp(bytes, &back, &error)) << error;
    const std::string from = "a/xxx";
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end());
    const std::string to = "a/run";
    std::copy(to.begin(), to.end(), at);
    EXPECT_FALSE(ss::ReadSsbp(bytes, &back, &error));
    EXPECT_NE(error.find("nest"), std::string::npos) << error;
}

}  // namespace
