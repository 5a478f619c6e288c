/*
 * Feeds ParseFieldFile byte sequences assembled by hand and checks the records it returns, the
 * smallest input it takes and the inputs it must refuse. GoldenFile writes every section in file
 * order, and GoldenLayout supplies the model's counts that the file has to agree with, so the two
 * must be changed together. The rejection test reuses the same bytes with a different layout, one
 * overwritten count or a shortened length. Its patch offsets are sums of section sizes, so a
 * change to an earlier section's size moves them too.
 */
#include "game/field/field_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Field-file bytes written by hand, so that the reader and the builder tool cannot share a
// mistake.
class Bytes {
public:
    // Each writer returns the object itself, so that a record can be written as one chain in file
    // order.
    Bytes& U8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    // Writes the lowest byte first whatever the host's byte order: 0x00FFFFFF becomes FF FF FF 00.
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& F32(float f) {
        uint32_t bits;
        // Copies the bit pattern; a cast would convert the number instead, turning 1.5 into 1.
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    Bytes& F32s(std::initializer_list<float> fs) {
        for (float f : fs)
            F32(f);
        return *this;
    }
    // A 32-byte name; `fill` pads it (a name without its zero when fill is not 0).
    Bytes& Name(const std::string& s, uint8_t fill = 0) {
        // The name may have at most 32 characters, since 32 - s.size() is unsigned and would wrap
        // to a huge count for a longer one.
        data.insert(data.end(), s.begin(), s.end());
        data.insert(data.end(), 32 - s.size(), fill);
        return *this;
    }
    Bytes& Raw(size_t n, uint8_t v) {
        data.insert(data.end(), n, v);
        return *this;
    }
    std::vector<uint8_t> data;
};

// Two materials, one mesh whose first shape has 3 vertices and whose second is empty.
FieldModelLayout GoldenLayout() {
    FieldModelLayout layout;
    layout.materialCount = 2;
    layout.meshCount = 1;
    // One entry per pair of material and mesh, here 2 * 1. The sum, 3, decides how many colours
    // the reader expects in the base block and in each lighting layer.
    layout.vertexCounts = {3, 0};
    return layout;
}

// Writes one 82-byte record: a leading byte, the 32-byte name, 6 flags, 3 mode bytes, 8 integers
// and two 4-byte colours. The leading 0xEE is not checked by the tests, but leaving it out would
// shift every field after it.
void Material(Bytes& b, const std::string& name, uint8_t firstFlag) {
    b.U8(0xEE).Name(name);
    b.U8(firstFlag).U8(1).U8(0).U8(1).U8(0).U8(1);  // additive, baked-lit, lit, 4, contrast, cut
    b.U8(0x06).U8(2).U8(0);                         // layer mask, wrap, filter
    // Scroll values come in u, v pairs: periods -120 and 60, phases 7 and 8, steps 3 and 0. The
    // colour cycle's period 60 and phase 15 follow. The negative period shows that the field is
    // read as signed.
    for (int32_t v : {-120, 60, 7, 8, 3, 0, 60, 15})
        b.U32(uint32_t(v));
    b.U8(255).U8(0).U8(51).U8(102);  // cycle colour
    b.U8(1).U8(2).U8(3).U8(4);       // ambient
}

std::vector<uint8_t> GoldenFile() {
    Bytes b;
    // Each of the two light records takes 70 bytes: 2 single bytes, 15 floats for colours,
    // position and rotation, then range and falloff start.
    b.U32(2);  // lights
    b.U8(3).U8(0).F32s({1, 2, 3, 4, 5, 6, 7, 8, 9}).F32s({10, 11, 12}).F32s({0, 1.5f, 0});
    b.F32(50).F32(0.25f);
    b.U8(5).U8(0x02).F32s({0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0}).F32s({-1, -2, -3});
    b.F32s({0, 0, 0}).F32(20).F32(0.5f);
    // Thirty different values, 100 to 129, so that a block read one byte off shows at either end.
    for (int i = 0; i < 30; ++i)
        b.U8(uint8_t(i + 100));  // post effect
    b.U32(2);                    // paths
    // A path record takes 76 bytes. 0xFFFFFFFF reads back as -1, meaning no neighbour: path 0 has
    // only a next link, to 1, and path 1 only a previous link, to 0.
    b.F32s({0, 0, 0}).U32(0xFFFFFFFF).F32s({0, 0, 0}).F32s({10, 0, 0}).U32(1);
    // The camera bounds are stored as x min, x max, y max, y min, so the 9 comes before the 1.
    b.F32s({10, 0, 0}).U8(1).U8(2).U8(3).U8(0x77).F32s({-5, 5, 9, 1});
    b.F32s({10, 0, 0}).U32(0).F32s({10, 0, 0}).F32s({20, 2, 0}).U32(0xFFFFFFFF);
    b.F32s({0, 0, 0}).U8(0).U8(0).U8(0).U8(0).F32s({0, 0, 0, 0});
    b.U32(1).F32s({4, 0, 0, 4, 10, 0});  // one wall
    b.U32(2);                            // objects
    // An object takes 168 bytes before its arguments, and the argument count is its last 4 bytes.
    // The count of -1 means that no argument names follow.
    b.Name("door").F32s({1, 2, 3, 0.5f, 0, 0}).Name("crate").U32(uint32_t(-1)).F32(9);
    b.U8(255).U8(128).U8(0).U8(51).Name("CheckDoor").Name("OpenDoor").U32(uint32_t(-1));
    // The name fills all 32 bytes with no zero among them. The reader has to overwrite the last
    // byte with a terminator, which leaves "sign" and 27 of the 28 padding characters.
    b.Name("sign", 'x').F32s({4, 5, 6, 0, 0, 0}).Name("").U32(0).F32(0);
    b.U8(10).U8(20).U8(30).U8(40).Name("").Name("ReadSign").U32(2);
    // The sign's count of 2 announces these two 32-byte names, which come directly after its
    // record.
    b.Name("first").Name("second", 'y');
    b.U32(2);  // materials
    Material(b, "wall", 1);
    Material(b, "floor", 0);
    b.U32(1);  // meshes
    // After the name come the depth-write flag, the draw type and two bytes of 9, then six
    // integers. The tests check neither the nines nor the integers, but they keep the record at
    // its 60 bytes.
    b.Name("hall").U8(1).U8(3).U8(9).U8(9);
    for (int i = 0; i < 6; ++i)
        b.U32(uint32_t(i));
    for (int v = 0; v < 3; ++v)  // base colours of the 3 vertices
        b.F32s({0.1f * float(v), 0.2f, 0.3f, 1});
    // Bits 0 and 2 are set, so exactly two layer blocks follow, in rising order and with nothing
    // stored for layer 1. Each holds 3 vertices of 4 floats, 48 bytes.
    b.U8(0x05);
    for (int layer : {0, 2}) {
        // Red carries the layer number and green the vertex number, so a value read from the wrong
        // place can be recognised.
        for (int v = 0; v < 3; ++v)
            b.F32s({float(layer), float(v), 0, 0});
    }
    return b.data;
}

TEST(FieldFileTest, EverySectionOfAFullFileIsRead) {
    const std::vector<uint8_t> bytes = GoldenFile();
    FieldFile f;
    std::string error;
    ASSERT_TRUE(ParseFieldFile(bytes.data(), bytes.size(), GoldenLayout(), &f, &error)) << error;

    // The size checks use ASSERT because the lines after them index into the vectors; going on
    // after a wrong size would read out of bounds.
    ASSERT_EQ(f.lights.size(), 2u);
    EXPECT_EQ(f.lights[0].kind, 3);
    EXPECT_EQ(f.lights[0].colour1.x, 1.0f);
    EXPECT_EQ(f.lights[0].colour3.z, 9.0f);
    EXPECT_EQ(f.lights[0].position.y, 11.0f);
    EXPECT_EQ(f.lights[0].rotation.y, 1.5f);
    EXPECT_EQ(f.lights[0].range, 50.0f);
    EXPECT_EQ(f.lights[0].falloffStart, 0.25f);
    EXPECT_EQ(f.lights[1].kind, 5);
    EXPECT_EQ(f.lights[1].layerMask, 0x02);
    EXPECT_EQ(f.lights[1].position.z, -3.0f);

    EXPECT_EQ(f.postEffect[0], 100);
    EXPECT_EQ(f.postEffect[29], 129);

    ASSERT_EQ(f.paths.size(), 2u);
    EXPECT_EQ(f.paths[0].previous, -1);
    EXPECT_EQ(f.paths[0].next, 1);
    EXPECT_EQ(f.paths[0].b.x, 10.0f);
    EXPECT_EQ(f.paths[0].linkB.x, 10.0f);
    EXPECT_EQ(f.paths[0].flags[2], 3);
    EXPECT_EQ(f.paths[0].cameraXMin, -5.0f);
    EXPECT_EQ(f.paths[0].cameraXMax, 5.0f);
    EXPECT_EQ(f.paths[0].cameraYMax, 9.0f);
    EXPECT_EQ(f.paths[0].cameraYMin, 1.0f);
    EXPECT_EQ(f.paths[1].previous, 0);
    EXPECT_EQ(f.paths[1].b.y, 2.0f);
    ASSERT_EQ(f.walls.size(), 1u);
    EXPECT_EQ(f.walls[0].b.y, 10.0f);

    ASSERT_EQ(f.objects.size(), 2u);
    const FieldObjectRecord& door = f.objects[0];
    EXPECT_STREQ(door.name, "door");
    EXPECT_EQ(door.position.z, 3.0f);
    EXPECT_EQ(door.rotation.x, 0.5f);
    EXPECT_STREQ(door.modelName, "crate");
    EXPECT_EQ(door.meshIndex, -1);
    EXPECT_EQ(door.fileValue, 9.0f);
    // Colour bytes become floats by division by 255, while the material's ambient bytes further
    // down stay as they are.
    EXPECT_EQ(door.colour[1], 128.0f / 255.0f);
    EXPECT_STREQ(door.checkHook, "CheckDoor");
    EXPECT_STREQ(door.eventHook, "OpenDoor");
    EXPECT_EQ(door.argumentCount, -1);  // none: the next record follows at 168
    EXPECT_TRUE(door.arguments.empty());
    const FieldObjectRecord& sign = f.objects[1];
    EXPECT_EQ(std::string(sign.name), "sign" + std::string(27, 'x'));  // forced terminator
    EXPECT_EQ(sign.position.x, 4.0f);
    EXPECT_FALSE(sign.HasCheckHook());
    ASSERT_EQ(sign.arguments.size(), 2u);
    EXPECT_STREQ(sign.arguments[0].data(), "first");
    EXPECT_EQ(std::string(sign.arguments[1].data()), "second" + std::string(25, 'y'));

    ASSERT_EQ(f.materials.size(), 2u);
    const FieldMaterialRecord& wall = f.materials[0];
    EXPECT_STREQ(wall.name, "wall");
    EXPECT_TRUE(wall.additive && wall.bakedLit && wall.flag4 && wall.cutOut);
    EXPECT_FALSE(wall.lit || wall.noContrast);
    EXPECT_FALSE(f.materials[1].additive);
    EXPECT_EQ(wall.layerMask, 0x06);
    EXPECT_EQ(wall.wrapMode, 2);
    EXPECT_EQ(wall.filterMode, 0);
    EXPECT_EQ(wall.uScrollPeriod, -120);
    EXPECT_EQ(wall.vScrollPeriod, 60);
    EXPECT_EQ(wall.uScrollPhase, 7);
    EXPECT_EQ(wall.vScrollPhase, 8);
    EXPECT_EQ(wall.uScrollStep, 3);
    EXPECT_EQ(wall.vScrollStep, 0);
    EXPECT_EQ(wall.cyclePeriod, 60);
    EXPECT_EQ(wall.cyclePhase, 15);
    EXPECT_EQ(wall.cycleColour[2], 51.0f / 255.0f);
    EXPECT_EQ(wall.ambient[3], 4);

    ASSERT_EQ(f.meshes.size(), 1u);
    EXPECT_STREQ(f.meshes[0].name, "hall");
    EXPECT_TRUE(f.meshes[0].depthWrite);
    EXPECT_EQ(f.meshes[0].drawType, 3);

    ASSERT_EQ(f.baseColours.size(), 12u);
    // Index 8 is vertex 2's red, 2 * 4 floats in, written as 0.1 * 2.
    EXPECT_FLOAT_EQ(f.baseColours[8], 0.2f);
    EXPECT_EQ(f.layerMask, 0x05);
    EXPECT_EQ(f.layers[0].size(), 12u);
    EXPECT_TRUE(f.layers[1].empty());
    ASSERT_EQ(f.layers[2].size(), 12u);
    EXPECT_EQ(f.layers[2][0], 2.0f);
    EXPECT_EQ(f.layers[2][9], 2.0f);  // vertex 2's green
}

TEST(FieldFileTest, TheSmallestFileIs55Bytes) {
    Bytes b;
    // Six 4-byte counts, the 30 bytes of the post effect and the layer mask add up to 24 + 30 + 1
    // = 55. With no vertices there are no colours to store.
    b.U32(0).Raw(30, 0).U32(0).U32(0).U32(0).U32(0).U32(0).U8(0);
    ASSERT_EQ(b.data.size(), 55u);
    FieldFile f;
    FieldModelLayout empty;
    // The error pointer may be null, both when the file is accepted and when it is refused.
    EXPECT_TRUE(ParseFieldFile(b.data.data(), b.data.size(), empty, &f, nullptr));
    EXPECT_TRUE(f.objects.empty());
    EXPECT_EQ(f.layerMask, 0);
    b.data.pop_back();
    EXPECT_FALSE(ParseFieldFile(b.data.data(), b.data.size(), empty, &f, nullptr));
}

TEST(FieldFileTest, FilesThatDoNotFitTheModelOrTheirOwnCountsAreRejected) {
    const std::vector<uint8_t> golden = GoldenFile();
    // Offsets in the golden file: lights 4 + 140, post effect 30, paths 4 + 152, walls
    // 4 + 24, then the object count.
    const size_t objectCount = 4 + 140 + 30 + 4 + 152 + 4 + 24;
    // Skips the object count, the whole first object and the first 164 bytes of the second: 358 +
    // 4 + 168 + 164 = 694.
    const size_t secondArgumentCount = objectCount + 4 + 168 + 164;
    struct Case {
        const char* name;
        FieldModelLayout layout;
        size_t patchAt;
        uint32_t value;
        const char* message;
    };
    // Both layouts keep a total of 3 vertices and one entry per pair of material and mesh, so only
    // the material or mesh count disagrees with the file.
    FieldModelLayout threeMaterials{3, 1, {3, 0, 0}};
    FieldModelLayout twoMeshes{2, 2, {3, 0, 0, 0}};
    // With two vertices the layer mask is read from inside the third vertex's colour, which
    // asks for more layers than the file holds.
    FieldModelLayout fewerVertices{2, 1, {2, 0}};
    // In the case with two vertices, the mask byte is the low byte of 0.2f, 0xCD, which has five
    // bits set. Five layers of 32 bytes need 160, while only 112 bytes are left.
    const Case cases[] = {
        {"material count differs from the model", threeMaterials, 0, 0, "materials"},
        {"mesh count differs from the model", twoMeshes, 0, 0, "meshes"},
        {"vertex counts that differ from the file", fewerVertices, 0, 0, "lighting layer"},
        {"light count past the end", GoldenLayout(), 0, 0x00FFFFFF, "light records"},
        {"object count past the end", GoldenLayout(), objectCount, 1000, "object records"},
        {"argument count past the end", GoldenLayout(), secondArgumentCount, 0x7FFFFFFF,
         "arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = golden;
        // Offset 0 with value 0 means no patch, so the cases that differ only in layout use the
        // bytes unchanged. The light count also sits at offset 0, and its nonzero value is what
        // gets it patched.
        if (c.patchAt != 0 || c.value != 0) {
            for (int i = 0; i < 4; ++i)
                bytes[c.patchAt + size_t(i)] = uint8_t(c.value >> (8 * i));
        }
        FieldFile f;
        std::string error;
        EXPECT_FALSE(ParseFieldFile(bytes.data(), bytes.size(), c.layout, &f, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(f.lights.empty());  // nothing of a refused file is kept
    }
    // A cut anywhere is refused, never read past.
    for (size_t cut = 0; cut < golden.size(); ++cut) {
        FieldFile f;
        EXPECT_FALSE(ParseFieldFile(golden.data(), cut, GoldenLayout(), &f, nullptr)) << cut;
    }
}

}  // namespace
