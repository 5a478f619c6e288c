/*
 * Loads sample sprite projects and compares the parsed result with known values, with rules that
 * hold inside each file, and with a second conversion of the same project. The refusal tests work
 * on raw bytes instead: they take a good sample, patch or cut it, and expect the reader to fail.
 * Small little-endian helpers read offsets out of the file and write the damage back. Each test
 * loads its own data, so the order of tests does not matter, and the fixture's setup skips them
 * when the samples are absent.
 */
#include "render/sprite/ssbp_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "tests/render/sprite/sprite_samples.h"

namespace {

using spritetest::kSamples;
using spritetest::LoadSample;
using spritetest::SampleBytes;
using spritetest::SamplesDir;

// Rounds up to the next multiple of four: 13 gives 16, while 16 stays 16 because adding 3 never
// reaches the next multiple.
uint32_t Align4(uint32_t v) {
    return (v + 3) & ~3u;
}

// There is no bounds check, so the caller must keep at + 3 inside the vector. Each byte is widened
// to uint32_t before its shift, because shifting a promoted int by 24 could run into the sign bit.
uint32_t LeU32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Overwrites four bytes in place, lowest first, and never grows the vector; like PutU16 it relies
// on the caller for a valid offset.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const std::filesystem::path& path) {
    const std::vector<uint8_t> png = spritetest::ReadBytes(path);
    // The eight-byte signature, the chunk length and the chunk type fill bytes 0 to 15, then come
    // width at 16 and height at 20, so 24 bytes are needed. A shorter or missing file gives a zero
    // width, which the caller asserts against.
    if (png.size() < 24)
        return {0, 0};
    auto be = [&](size_t at) {
        return int(png[at]) << 24 | int(png[at + 1]) << 16 | int(png[at + 2]) << 8 | png[at + 3];
    };
    return {be(16), be(20)};
}

class SsbpSamples : public ::testing::Test {
protected:
    // The check sits in SetUp so that a skip there keeps the test body from loading files that do
    // not exist.
    void SetUp() override { SKIP_WITHOUT_SAMPLES(); }
};

TEST_F(SsbpSamples, ComipoHeaderPartsAndAnimation) {
    const ss::Project p = LoadSample(kSamples[0]);
    EXPECT_EQ(p.version, 4u);
    EXPECT_EQ(p.layout, ss::Layout::kV4);
    ASSERT_EQ(p.cellMaps.size(), 3u);
    EXPECT_EQ(p.cellMaps[0].name, "clothes1");
    EXPECT_EQ(p.cellMaps[1].imagePath, "face.png");
    EXPECT_EQ(p.cellMaps[2].filterMode, 1);
    EXPECT_EQ(p.cells.size(), 30u);
    ASSERT_EQ(p.packs.size(), 1u);
    const ss::AnimePack& pack = p.packs[0];
    EXPECT_EQ(pack.name, "comipo");
    ASSERT_EQ(pack.parts.size(), 25u);
    EXPECT_EQ(pack.parts[0].name, "root");
    EXPECT_EQ(pack.parts[0].type, ss::kPartNull);
    EXPECT_EQ(pack.parts[24].name, "tai");
    // Starts at 1 because part 0 is the root, checked above as a null part.
    for (size_t i = 1; i < pack.parts.size(); ++i)
        EXPECT_EQ(pack.parts[i].type, ss::kPartNormal) << i;
    const ss::Animation* idle = p.FindAnimation("comipo/idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->numFrames, 60);
    EXPECT_EQ(idle->fps, 60);
    EXPECT_TRUE(idle->labels.empty());
    EXPECT_EQ(p.FindAnimation("comipo/none"), nullptr);
}

TEST_F(SsbpSamples, ComipoFrameZeroDrawOrder) {
    const ss::Project p = LoadSample(kSamples[0]);
    const ss::Animation* idle = p.FindAnimation("comipo/idle");
    ASSERT_NE(idle, nullptr);
    const std::vector<int16_t> expected = {0, 6,  5,  10, 12, 11, 4,  3,  2,  1,  24, 9, 7,
                                           8, 13, 16, 14, 15, 21, 22, 17, 19, 20, 23, 18};
    // The draw order is one flat array with a run of 25 part indices per frame, so the first 25
    // entries are frame 0 and frame f starts at f * 25.
    const std::vector<int16_t> frame0(idle->drawOrder.begin(), idle->drawOrder.begin() + 25);
    EXPECT_EQ(frame0, expected);
    // The order changes during the animation: 45 of 60 frames differ from frame 0.
    int differing = 0;
    for (int f = 1; f < 60; ++f) {
        differing +=
            !std::equal(expected.begin(), expected.end(), idle->drawOrder.begin() + f * 25);
    }
    EXPECT_EQ(differing, 45);
}

// Each frame's stream starts where the previous one ended (after padding) and the frame
// table follows the last: any slip in field order, width or flag handling breaks this.
TEST_F(SsbpSamples, FrameStreamsAreContiguousInEverySample) {
    for (const auto& sample : kSamples) {
        SCOPED_TRACE(sample.folder);
        const ss::Project p = LoadSample(sample);
        int animations = 0;
        for (const ss::AnimePack& pack : p.packs) {
            for (const ss::Animation& anim : pack.animations) {
                SCOPED_TRACE(pack.name + "/" + anim.name);
                ASSERT_EQ(anim.frameSpans.size(), size_t(anim.numFrames));
                // Written as f + 1 < size because size() - 1 would wrap to a huge value for an
                // animation without frames. As an example of the rule, a stream ending at 13 must
                // be followed by one beginning at 16.
                for (size_t f = 0; f + 1 < anim.frameSpans.size(); ++f)
                    ASSERT_EQ(anim.frameSpans[f + 1].begin, Align4(anim.frameSpans[f].end)) << f;
                // The last stream has no successor to compare with, so its padded end is checked
                // against the table; an animation without frames has no last stream and calling
                // back() on it would be undefined.
                if (!anim.frameSpans.empty()) {
                    EXPECT_EQ(Align4(anim.frameSpans.back().end), anim.frameTableOffset);
                }
                ++animations;
            }
        }
        // Without this a project that parsed to no animations would pass, since the loops above
        // would check nothing.
        EXPECT_GT(animations, 0);
    }
}

TEST_F(SsbpSamples, GeometryIdentities) {
    for (const auto& sample : kSamples) {
        SCOPED_TRACE(sample.folder);
        const ss::Project p = LoadSample(sample);
        // Cell UVs times the texture size give the pixel rectangle.
        if (p.layout == ss::Layout::kV4 &&
            std::string(sample.folder) != "instance_test_no_texture") {
            // One folder has no texture to measure, and the pixel check applies to the version 4
            // layout only. For a texture 256 pixels wide, a cell with u1 of 0.25 must start at x =
            // 64; the tolerance of 0.01 pixel leaves room for float rounding.
            for (const ss::Cell& cell : p.cells) {
                const auto [w, h] =
                    PngSize(SamplesDir() / sample.folder / p.cellMaps[cell.cellMap].imagePath);
                ASSERT_GT(w, 0);
                EXPECT_NEAR(cell.u1 * w, cell.x, 0.01) << cell.name;
                EXPECT_NEAR(cell.v1 * h, cell.y, 0.01) << cell.name;
                EXPECT_NEAR(cell.u2 * w, cell.x + cell.width, 0.01) << cell.name;
                EXPECT_NEAR(cell.v2 * h, cell.y + cell.height, 0.01) << cell.name;
            }
        }
        for (const ss::AnimePack& pack : p.packs) {
            const int n = int(pack.parts.size());
            for (const ss::Animation& anim : pack.animations) {
                // Every frame lists every part exactly once.
                for (int f = 0; f < anim.numFrames; ++f) {
                    // A set drops duplicates, so n distinct values with smallest 0 and largest n -
                    // 1 can only be a permutation of the parts. With three parts, the list 0, 2, 2
                    // leaves two values and fails the size check.
                    std::set<int16_t> parts(anim.drawOrder.begin() + f * n,
                                            anim.drawOrder.begin() + (f + 1) * n);
                    ASSERT_EQ(int(parts.size()), n);
                    ASSERT_EQ(*parts.begin(), 0);
                    ASSERT_EQ(*parts.rbegin(), n - 1);
                }
                // Defaults carry the size of the frame-0 cell.
                if (p.layout != ss::Layout::kV4)
                    continue;
                for (const ss::PartFrame& d : anim.defaults) {
                    // A negative index means the part has no cell. It must be skipped before the
                    // cast to size_t below, which would turn -1 into an enormous index.
                    if (d.cellIndex < 0)
                        continue;
                    const ss::Cell& cell = p.cells[size_t(d.cellIndex)];
                    EXPECT_EQ(d.sizeX, float(cell.width));
                    EXPECT_EQ(d.sizeY, float(cell.height));
                }
            }
        }
    }
}

TEST_F(SsbpSamples, UserDataItemOfAllFourKinds) {
    // Both samples hold the same project in different format versions, so one set of expected
    // values serves both readers.
    for (const auto& sample : {kSamples[1], kSamples[3]}) {
        SCOPED_TRACE(sample.folder);
        const ss::Project p = LoadSample(sample);
        const ss::AnimePack* pack = nullptr;
        // The lookup also hands back the pack that holds the animation; the item's partIndex is an
        // index into that pack's parts.
        const ss::Animation* stance = p.FindAnimation("character_template_3head/stance", &pack);
        ASSERT_NE(stance, nullptr);
        ASSERT_EQ(stance->userData[0].size(), 1u);
        const ss::UserDataItem& item = stance->userData[0][0];
        // 15 is 1 + 2 + 4 + 8, one bit for each of the four kinds of value checked below.
        EXPECT_EQ(item.flags, 15);
        EXPECT_EQ(pack->parts[size_t(item.partIndex)].name, "user_data");
        EXPECT_EQ(item.integer, 1);
        EXPECT_EQ(item.rect, (std::array<int32_t, 4>{2, 3, 4, 5}));
        EXPECT_EQ(item.point, (std::array<int32_t, 2>{6, 7}));
        EXPECT_EQ(item.text, "user_data_test");
        // The outer vector has one list per frame, and only frame 0 carries an item.
        for (size_t f = 1; f < stance->userData.size(); ++f)
            EXPECT_TRUE(stance->userData[f].empty()) << f;
    }
}

TEST_F(SsbpSamples, InstancePartDefaults) {
    const ss::Project p = LoadSample(kSamples[2]);
    const ss::AnimePack* pack = nullptr;
    const ss::Animation* walk = p.FindAnimation("character_template_2head/walk", &pack);
    ASSERT_NE(walk, nullptr);
    // Stays -1 if no part has the name; the assertion after the loop stops the test before the
    // value is cast to an index.
    int instance = -1;
    for (const ss::Part& part : pack->parts) {
        if (part.name == "face_base")
            instance = part.index;
    }
    ASSERT_NE(instance, -1);
    EXPECT_EQ(pack->parts[size_t(instance)].type, ss::kPartInstance);
    EXPECT_EQ(pack->parts[size_t(instance)].refname, "face/face1");
    const ss::InstanceKey expected{0, 0, 10, 1, 1.0f, 0};
    EXPECT_EQ(walk->defaults[size_t(instance)].instance, expected);
    for (int f = 0; f < walk->numFrames; ++f) {
        // No frame record carries the instance flag, which is why the key is checked on the
        // animation's defaults and not on a frame.
        EXPECT_FALSE(walk->Record(f, instance, 9).flags & ss::kFlagInstance);
    }
    EXPECT_NE(p.FindAnimation("face/face3"), nullptr);
}

// The same project converted by the oldest and the final converter: positions in tenths of a
// pixel at a quarter of the size match the float positions to the fixed-point step.
TEST_F(SsbpSamples, VersionOnePositionsMatchVersionFour) {
    const ss::Project v4 = LoadSample(kSamples[1]);
    const ss::Project v1 = LoadSample(kSamples[3]);
    EXPECT_EQ(v1.version, 1u);
    EXPECT_EQ(v1.layout, ss::Layout::kV1);
    ASSERT_EQ(v1.packs.size(), v4.packs.size());
    // Counts the position comparisons, two per part and frame. The exact total at the end, 37564
    // for 18782 records, catches a reader that drops frames or parts from both files alike.
    int compared = 0;
    for (size_t k = 0; k < v4.packs.size(); ++k) {
        const ss::AnimePack& a = v4.packs[k];
        const ss::AnimePack& b = v1.packs[k];
        ASSERT_EQ(a.name, b.name);
        ASSERT_EQ(a.parts.size(), b.parts.size());
        const int n = int(a.parts.size());
        for (size_t i = 0; i < a.animations.size(); ++i) {
            const ss::Animation& x = a.animations[i];
            const ss::Animation& y = b.animations[i];
            ASSERT_EQ(x.name, y.name);
            ASSERT_EQ(x.numFrames, y.numFrames);
            for (int f = 0; f < x.numFrames; ++f) {
                for (int p = 0; p < n; ++p) {
                    const ss::PartFrame& r4 = x.Record(f, p, n);
                    const ss::PartFrame& r1 = y.Record(f, p, n);
                    // The old positions are multiplied by 4 to undo the quarter size, which also
                    // turns the 0.1 step into 0.4. For example 10.3 becomes 2.575 at a quarter, is
                    // stored as 2.5 or 2.6, and comes back as 10.0 or 10.4, within the tolerance.
                    ASSERT_NEAR(4 * r1.posX, r4.posX, 0.4f) << x.name << " " << f << " " << p;
                    ASSERT_NEAR(4 * r1.posY, r4.posY, 0.4f) << x.name << " " << f << " " << p;
                    // Angles do not depend on the size of the project, so they must match exactly.
                    ASSERT_EQ(r1.rotZ, r4.rotZ);
                    compared += 2;
                }
            }
        }
    }
    EXPECT_EQ(compared, 37564);
}

// Damaged copies of a real file, each with one field changed: refused with a message, never
// read past the end.
TEST_F(SsbpSamples, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = SampleBytes(kSamples[0]);
    // The offsets are followed through the file itself: header to cells and packs, first pack to
    // its parts and animations, first animation to its frame table, and the table's first entry to
    // the stream of frame 0. The cases can then damage a chosen field without fixed positions for
    // this sample.
    const uint32_t cells = LeU32(good, 16);
    const uint32_t packs = LeU32(good, 20);
    const uint32_t parts = LeU32(good, packs + 4);
    const uint32_t anims = LeU32(good, packs + 8);
    const uint32_t frameTable = LeU32(good, anims + 8);
    const uint32_t frame0 = LeU32(good, frameTable);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Cases that patch the header at fixed places capture nothing; the others capture the offsets
    // read above.
    const Case cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }},
        {"version 5", [](auto& b) { PutU32(b, 4, 5); }},
        {"negative cell count", [](auto& b) { PutU16(b, 28, 0xFFFF); }},
        {"cells past the end", [&](auto& b) { PutU32(b, 16, uint32_t(b.size() - 8)); }},
        {"cell count beyond the array", [&](auto& b) { PutU16(b, 28, 30000); }},
        {"cell map offset outside", [&](auto& b) { PutU32(b, cells + 4, 0x7FFFFFF0); }},
        {"non-finite cell pivot", [&](auto& b) { PutU32(b, cells + 20, 0x7FC00000); }},
        {"part parent after itself", [&](auto& b) { PutU16(b, parts + 28 + 6, 5); }},
        {"part index out of place", [&](auto& b) { PutU16(b, parts + 28 + 4, 7); }},
        {"frame lists a part twice",
         [&](auto& b) {
             // The second record of frame 0 is part 6; its flags follow at +2.
             PutU16(b, frame0, 6);
         }},
        {"frame names an unknown part", [&](auto& b) { PutU16(b, frame0, 99); }},
        {"frame table entry outside", [&](auto& b) { PutU32(b, frameTable + 4, 0x00FFFFFF); }},
        {"negative frame rate", [&](auto& b) { PutU16(b, anims + 22, 0xFFF0); }},
        {"frames beyond the table", [&](auto& b) { PutU16(b, anims + 20, 30000); }},
        {"strings without end",
         [&](auto& b) {
             // Points the animation's first field at the last byte of the file and makes that byte
             // non-zero, so the string there has no terminator before the data ends.
             PutU32(b, anims, uint32_t(b.size() - 1));
             b.back() = 'x';
         }},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh copy, so a refusal can only come from its own damage.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        ss::Project project;
        std::string error;
        // A refusal must also leave a message and no packs, so a caller cannot go on with a
        // half-read project.
        EXPECT_FALSE(ss::ReadSsbp(bytes, &project, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(project.packs.empty()) << c.name;
    }
    ss::Project project;
    // The untouched bytes must still load, otherwise the refusals above would prove nothing. The
    // null argument shows that the error string is optional.
    ASSERT_TRUE(ss::ReadSsbp(good, &project, nullptr));
}

TEST_F(SsbpSamples, EveryTruncationIsRefused) {
    const std::vector<uint8_t> good = SampleBytes(kSamples[2]);
    // Stepping by 7 moves the cut through every alignment, since 0, 7, 14 and 21 leave 0, 3, 2 and
    // 1 modulo 4. The first pass is an empty file, and the full length is never reached.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        // The shortened bytes get a vector of their own, so a read past the cut leaves that
        // vector's data instead of landing in the rest of the good file.
        const std::vector<uint8_t> part(good.begin(), good.begin() + ptrdiff_t(cut));
        ss::Project project;
        EXPECT_FALSE(ss::ReadSsbp(part, &project, nullptr)) << cut;
    }
}

}  // namespace
