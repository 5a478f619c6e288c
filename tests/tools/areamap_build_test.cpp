/*
 * Builds area maps from JSON text in memory and reads them back with the game's own AreaMap, so
 * that the parser, the writer and the reader are checked against one another. A good source goes
 * through ParseMapSource into a qvf::Model, through WriteMap into bytes, and through ReadBack into
 * the fixture's map. ReadBack also leaves the count of unread bytes in remaining, so a test has to
 * call it before looking at either. Faulty sources stop at ParseMapSource and are judged by its
 * error text.
 */
#include "tools/areamap/area_map_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/area_map/area_map.h"
#include "runtime/file_base.h"
#include "runtime/memory.h"

namespace {

class AreaMapBuildTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A static local is initialised once per process, so the pools are not set up a second
        // time if the suite is run again with gtest's repeat option.
        static const bool pools = InitializeMemoryPools(kDefaultMemoryPoolSizes);
        (void)pools;
    }

    // The built file read back by the game's reader as map m.
    bool ReadBack(const std::vector<uint8_t>& bytes, int32_t m) {
        // SetData is given a pointer into this copy, so the copy has to outlive the reader's use
        // of it. Being declared first, it is also destroyed last.
        std::vector<uint8_t> copy = bytes;
        TlFileReader reader;
        reader.SetData(u"map.qvf", copy.data(), uint32_t(copy.size()));
        const bool ok = map.ReadMap(m, reader);
        // Nothing may be left over behind the name table.
        remaining = reader.GetRemaining();
        reader.Close(false);
        return ok;
    }

    AreaMap map;
    // Starts at the very value the round-trip test expects, so comparing it before ReadBack would
    // pass without proving anything.
    size_t remaining = 0;
};

TEST_F(AreaMapBuildTest, ASourceRoundTripsThroughTheGameReader) {
    const char* source = R"({
      "meshes": [
        {"rects": [[-1, -1, 9, -0.8]]},
        {"name": "field4b", "colour": [1, 0.5, 0.25, 1], "rects": [[4, 0, 8, 2]]},
        {"name": "field4b/field4c", "rects": [[8, 0.8, 9, 1.2]]},
        {"name": "field4c", "rects": [[9, 0, 11, 2], [9, 2, 10, 4]]}
      ]
    })";
    qvf::Model model;
    std::string error;
    ASSERT_TRUE(areamap::ParseMapSource(source, &model, &error)) << error;
    ASSERT_TRUE(ReadBack(areamap::WriteMap(model), 2));
    EXPECT_EQ(remaining, 0u);

    const ModelData* read = map.Model(2);
    ASSERT_EQ(read->materialCount, 1);
    // A source without a texture still yields one material, but a nameless one.
    EXPECT_FALSE(read->materials[0].HasName());
    ASSERT_EQ(read->meshCount, 4);
    EXPECT_EQ(read->meshes[3].shapes[0].vertexCount, 12);  // two rectangles
    const PrimVer3VNTCC& v = read->meshes[1].shapes[0].vertices[0];
    // 1, 0.5 and 0.25 are exact in binary, so the colours can be compared without a tolerance.
    EXPECT_EQ(v.r, 1.0f);
    EXPECT_EQ(v.g, 0.5f);
    EXPECT_EQ(v.b, 0.25f);
    EXPECT_EQ(v.nz, 1.0f);

    const std::span<const MapMeshRoom> rooms = map.MeshRooms(2);
    ASSERT_EQ(rooms.size(), 4u);
    // The unnamed mesh belongs to no room, which reads back as -1.
    EXPECT_EQ(rooms[0].room, -1);
    EXPECT_EQ(rooms[1].room, 59);
    EXPECT_EQ(rooms[2].room, 59);
    EXPECT_EQ(rooms[2].secondRoom, 60);
    EXPECT_EQ(rooms[3].room, 60);
    // Centres come back times ten with x negated: the rectangle 4..8 by 0..2 has its middle at (6,
    // 1), which gives (-60, 10).
    EXPECT_FLOAT_EQ(rooms[1].centreX, -60.0f);
    EXPECT_FLOAT_EQ(rooms[1].centreY, 10.0f);
    EXPECT_FLOAT_EQ(rooms[3].centreX, -100.0f);  // both rectangles: x 9 .. 11, y 0 .. 4
    EXPECT_FLOAT_EQ(rooms[3].centreY, 20.0f);
}

TEST_F(AreaMapBuildTest, ATextureBecomesTheMaterialOfEveryMesh) {
    qvf::Model model;
    std::string error;
    ASSERT_TRUE(areamap::ParseMapSource(
        R"({"texture": "maptile.tga", "meshes": [{"name": "field0a", "rects": [[0, 0, 1, 1]]}]})",
        &model, &error))
        << error;
    ASSERT_TRUE(ReadBack(areamap::WriteMap(model), 0));
    ASSERT_EQ(map.Model(0)->materialCount, 1);
    EXPECT_EQ(std::u16string(map.Model(0)->materials[0].name), u"maptile.tga");
    EXPECT_EQ(map.MeshRooms(0)[0].room, 0);
}

TEST_F(AreaMapBuildTest, FaultsInASourceAreNamedByTheirPlace) {
    struct Case {
        const char* source;
        const char* message;
    };
    // One byte more than the 255 a name may have.
    const std::string longName(256, 'x');
    // Kept in a named string because the last case stores its c_str() pointer, which must stay
    // valid through the loop.
    const std::string longSource =
        R"({"meshes": [{"name": ")" + longName + R"(", "rects": [[0, 0, 1, 1]]}]})";
    const Case cases[] = {
        {"{", "not valid JSON"},
        {R"({"meshes": []})", "map.meshes: is not a list of at least one mesh"},
        {R"({"mesh": []})", "map: unknown key \"mesh\""},
        {R"({"meshes": [{"name": "field0a", "rect": [[0, 0, 1, 1]]}]})",
         "meshes[0]: unknown key \"rect\""},
        {R"({"meshes": [{"name": "field0a"}]})",
         "meshes[0].rects: is not a list of at least one rectangle"},
        {R"({"meshes": [{"rects": [[0, 0, 1]]}]})", "meshes[0].rects[0]: is not [x0, y0, x1, y1]"},
        {R"({"meshes": [{"rects": [[0, 0, 1, 1], [2, 0, 1, 1]]}]})",
         "meshes[0].rects[1]: needs x0 < x1 and y0 < y1"},
        {R"({"meshes": [{"rects": [[0, 0, "1", 1]]}]})", "meshes[0].rects[0]: is not a number"},
        {R"({"meshes": [{"rects": [[0, 0, 1e9, 1]]}]})",
         "meshes[0].rects[0]: is not a number within -1e6..1e6"},
        {R"({"meshes": [{"colour": [1, 1, 2, 1], "rects": [[0, 0, 1, 1]]}]})",
         "meshes[0].colour: has a channel outside 0..1"},
        {R"({"meshes": [{"name": 7, "rects": [[0, 0, 1, 1]]}]})", "meshes[0].name: is not a text"},
        {R"({"meshes": [{"name": "/field0a", "rects": [[0, 0, 1, 1]]}]})",
         "meshes[0].name: has an empty room on one side of \"/\""},
        {R"({"meshes": [{"name": "field0a/field0b/field0c", "rects": [[0, 0, 1, 1]]}]})",
         "meshes[0].name: joins more than two rooms"},
        {longSource.c_str(), "meshes[0].name: is longer than 255 bytes"},
    };
    for (const Case& c : cases) {
        qvf::Model model;
        std::string error;
        EXPECT_FALSE(areamap::ParseMapSource(c.source, &model, &error)) << c.source;
        // The expected text need only occur somewhere in the error, so the parser may put more
        // words around it.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
