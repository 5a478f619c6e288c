#include "game/area_map/area_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/loader_queue.h"
#include "tests/game/area_map/area_map_fixture.h"
#include "tests/render/render_env.h"
#include "tools/pack/archive_writer.h"

namespace {

using areamaptest::BytesReader;
using areamaptest::MapBytes;
using areamaptest::Rect;

// ---- The room table ----

TEST(RoomTable, EveryRowIsFoundByItsNameAndLiesOnOneOfTheSixMaps) {
    std::set<std::string> seen;
    int unused = 0;
    for (int32_t row = 0; row < AreaMap::kRoomCount; ++row) {
        const char* name = RoomName(row);
        ASSERT_NE(name, nullptr) << row;
        const int32_t map = RoomMapIndex(row);
        EXPECT_GE(map, 0) << row;
        EXPECT_LT(map, AreaMap::kMapCount) << row;
        if (std::string(name) == "_") {
            ++unused;
            // The unused rows share their name, so the first of them answers for all.
            EXPECT_EQ(AreaMap::FindRoom(name), 125) << row;
            continue;
        }
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
        EXPECT_EQ(AreaMap::FindRoom(name), row) << name;
    }
    EXPECT_EQ(unused, 1 + 66 + 48);
}

struct RoomCase {
    const char* name;
    int32_t row;
    int32_t map;
};

TEST(RoomTable, TheRunsStartAndEndOnTheirRows) {
    const RoomCase cases[] = {
        {"field0a", 0, 0},      {"field0j", 9, 0},      {"field1a", 10, 1},
        {"field1r", 27, 1},     {"field2a", 28, 2},     {"field2q", 44, 2},
        {"field3a", 45, 2},     {"field3m", 57, 2},     {"field4a", 58, 2},
        {"field4b", 59, 2},     {"field4c", 60, 2},     {"field4d", 61, 3},
        {"field5a", 62, 4},     {"field5h", 69, 4},     {"field6a", 70, 4},
        {"field6h", 77, 4},     {"field7a", 78, 4},     {"field7j", 87, 4},
        {"field8a", 88, 4},     {"field8h", 95, 4},     {"field8p", 96, 4},
        {"field9a", 97, 3},     {"field9b", 98, 4},     {"field10a", 99, 4},
        {"field10b", 100, 4},   {"field11a", 101, 4},   {"field11b", 102, 4},
        {"field11c", 103, 5},   {"field11i", 109, 5},   {"field12a", 110, 3},
        {"field12g", 116, 3},   {"field13a", 117, 5},   {"field13h", 124, 5},
        {"_", 125, 5},          {"lockdoor0i", 192, 2}, {"lockdoor1i", 193, 2},
        {"lockdoor1l", 194, 2}, {"lockdoor1o", 195, 2}, {"lockdoor2h", 196, 2},
        {"lockdoor2n", 197, 2}, {"lockdoor2q", 198, 2}, {"lockdoor3d", 199, 2},
        {"lockdoor3e", 200, 2}, {"lockdoor3j", 201, 2}, {"lockdoor7a", 202, 2},
        {"lockdoor7g", 203, 4}, {"lockdoor8a", 204, 4}, {"lockdoor8d", 205, 4},
        {"lockdoor8f", 206, 4}, {"lockdoor3i", 207, 2},
    };
    for (const RoomCase& c : cases) {
        EXPECT_EQ(AreaMap::FindRoom(c.name), c.row) << c.name;
        EXPECT_STREQ(RoomName(c.row), c.name) << c.row;
        EXPECT_EQ(RoomMapIndex(c.row), c.map) << c.name;
    }
    // The unused rows on either side of the locked doors.
    for (int32_t row : {126, 191, 208, 255}) {
        EXPECT_STREQ(RoomName(row), "_") << row;
        EXPECT_EQ(RoomMapIndex(row), 0) << row;
    }
}

TEST(RoomTable, NamesNoRowHoldsAndRowsPastTheTableGiveNothing) {
    for (const char* name : {"field0k", "field1s", "field4e", "field8i", "field11j", "field13i",
                             "lockdoor2i", "field4", "FIELD4B", "field4b ", " field4b", "", "__"}) {
        EXPECT_EQ(AreaMap::FindRoom(name), -1) << '"' << name << '"';
    }
    EXPECT_EQ(AreaMap::FindRoom(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(AreaMap::FindRoom(std::string_view("field4b\0", 8)), -1);
    for (int32_t row : {-1, 256, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(RoomName(row), nullptr) << row;
        EXPECT_EQ(RoomMapIndex(row), -1) << row;
    }
}

// ---- Reading a map ----

class AreaMapTest : public ::testing::Test {
protected:
    void SetUp() override { rendertest::EnsurePools(); }

    // Map m from a model of one rectangle per mesh and the given table bytes after it.
    bool Read(int32_t m, const std::vector<Rect>& rects, const std::vector<uint8_t>& table) {
        std::vector<uint8_t> bytes = areamaptest::ModelBytes(rects);
        bytes.insert(bytes.end(), table.begin(), table.end());
        BytesReader reader(std::move(bytes));
        return map.ReadMap(m, reader.Get());
    }
    bool Read(int32_t m, const std::vector<std::string>& names) {
        std::vector<Rect> rects;
        for (size_t i = 0; i < names.size(); ++i)
            rects.push_back({float(i), 0, float(i) + 1, 1});
        BytesReader reader(MapBytes(names, rects));
        return map.ReadMap(m, reader.Get());
    }
    std::vector<std::pair<int32_t, int32_t>> Rooms(int32_t m) const {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const MapMeshRoom& e : map.MeshRooms(m))
            out.emplace_back(e.room, e.secondRoom);
        return out;
    }

    AreaMap map;
};

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(AreaMapTest, MeshNamesBecomeARoomOrAConnectionOfTwo) {
    ASSERT_TRUE(Read(2, {"field2a", "field2a/lockdoor2h", "", "nosuchroom", "nosuchroom/field2b",
                         "field2a/nosuchroom", "field2a/field2b/field2c", "field4b/"}));
    EXPECT_EQ(Rooms(2), (Pairs{{28, -1},
                               {28, 196},
                               {-1, -1},
                               {-1, -1},
                               {-1, 29},
                               {28, -1},
                               {28, -1},  // the part after the first "/" is "field2b/field2c"
                               {59, -1}}));
    EXPECT_EQ(map.Model(2)->meshCount, 8);
    EXPECT_TRUE(map.MeshRooms(1).empty());
}

TEST_F(AreaMapTest, LengthsOfNoNameAreFollowedAtOnceByTheNextEntry) {
    std::vector<uint8_t> table;
    areamaptest::AppendS32(&table, -1);
    areamaptest::AppendS32(&table, int32_t(0x80000000u));
    areamaptest::AppendS32(&table, 0);
    areamaptest::AppendName(&table, "field4b");
    // A name stored with its terminator ends there.
    areamaptest::AppendS32(&table, 10);
    for (char c : std::string("field4c\0zz", 10))
        table.push_back(uint8_t(c));
    ASSERT_TRUE(
        Read(0, {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}, table));
    EXPECT_EQ(Rooms(0), (Pairs{{-1, -1}, {-1, -1}, {-1, -1}, {59, -1}, {60, -1}}));
}

struct DamagedTable {
    const char* what;
    std::vector<uint8_t> table;
    Pairs rooms;
};

std::vector<uint8_t> Table(std::initializer_list<std::pair<int32_t, std::string>> entries) {
    std::vector<uint8_t> out;
    for (const auto& [length, text] : entries) {
        areamaptest::AppendS32(&out, length);
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

TEST_F(AreaMapTest, ALengthPastTheEndOfTheEntryEndsTheTableWithoutReadingPastIt) {
    const std::vector<Rect> three = {{0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}};
    const DamagedTable cases[] = {
        {"no table", {}, {{-1, -1}, {-1, -1}, {-1, -1}}},
        {"cut inside a length", {0x07, 0x00}, {{-1, -1}, {-1, -1}, {-1, -1}}},
        {"cut after the first name", Table({{7, "field4a"}}), {{58, -1}, {-1, -1}, {-1, -1}}},
        // The second length claims one byte more than is left: that name is not read, and
        // what follows it cannot be taken for the third entry.
        {"one byte too long",
         Table({{7, "field4a"}, {19, "field4b"}, {7, "field4c"}}),
         {{58, -1}, {-1, -1}, {-1, -1}}},
        // Even a whole name, terminator included, inside the bytes that are left is not
        // taken when its length says it runs on past them.
        {"a length past the end over a terminated name",
         Table({{7, "field4a"}, {100, std::string("field4b\0", 8)}}),
         {{58, -1}, {-1, -1}, {-1, -1}}},
        {"the largest length",
         Table({{7, "field4a"}, {INT32_MAX, "field4b"}}),
         {{58, -1}, {-1, -1}, {-1, -1}}},
        {"exactly the bytes left",
         Table({{7, "field4a"}, {7, "field4b"}, {7, "field4c"}}),
         {{58, -1}, {59, -1}, {60, -1}}},
    };
    for (const DamagedTable& c : cases) {
        // A damaged table still gives the model; only the names are missing.
        ASSERT_TRUE(Read(3, three, c.table)) << c.what;
        EXPECT_EQ(Rooms(3), c.rooms) << c.what;
        EXPECT_EQ(map.Model(3)->meshCount, 3) << c.what;
    }
}

TEST_F(AreaMapTest, AMalformedModelLeavesTheMapEmpty) {
    ASSERT_TRUE(Read(4, {"field5a", "field5b"}));
    std::vector<uint8_t> bytes = MapBytes({"field5a", "field5b"}, {{0, 0, 1, 1}, {0, 0, 1, 1}});
    bytes[3] = 'X';  // "QVFX"
    BytesReader damaged(bytes);
    EXPECT_FALSE(map.ReadMap(4, damaged.Get()));
    EXPECT_EQ(map.Model(4)->meshCount, 0);
    EXPECT_TRUE(map.MeshRooms(4).empty());
    // Cut inside the first mesh's vertices.
    BytesReader cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200));
    EXPECT_FALSE(map.ReadMap(4, cut.Get()));

    BytesReader fine(MapBytes({"field5a"}, {{0, 0, 1, 1}}));
    for (int32_t m : {-1, 6}) {
        EXPECT_FALSE(map.ReadMap(m, fine.Get())) << m;
        EXPECT_EQ(map.Model(m), nullptr) << m;
        EXPECT_TRUE(map.MeshRooms(m).empty()) << m;
    }
}

TEST_F(AreaMapTest, TheCentreIsTheMiddleOfTheFirstShapeMirroredInXAndTenTimesLarger) {
    qvf::Model model;
    model.materials = {qvf::Material{"", {}}, qvf::Material{"", {}}};
    // Mesh 0: a rectangle x 1..3, y 2..6 in its first shape; the second shape, far away,
    // does not count.
    model.meshes.push_back(qvf::Mesh{
        {areamaptest::RectShape({1, 2, 3, 6}), areamaptest::RectShape({50, 50, 60, 60})}});
    // Mesh 1: an empty first shape; its second shape does not count either.
    model.meshes.push_back(qvf::Mesh{{qvf::Shape{}, areamaptest::RectShape({50, 50, 60, 60})}});
    // Mesh 2: a triangle (x -4, 0.5, 2; y -1, 3, -3).
    qvf::Shape triangle;
    triangle.vertices = {{{-4, -1, 7}, {0, 0, 1}, {0, 0}, {1, 1, 1, 1}},
                         {{0.5f, 3, 7}, {0, 0, 1}, {0, 0}, {1, 1, 1, 1}},
                         {{2, -3, 7}, {0, 0, 1}, {0, 0}, {1, 1, 1, 1}}};
    model.meshes.push_back(qvf::Mesh{{triangle, qvf::Shape{}}});
    std::vector<uint8_t> bytes = qvf::Write(model);
    BytesReader reader(bytes);
    ASSERT_TRUE(map.ReadMap(5, reader.Get()));
    const std::span<const MapMeshRoom> rooms = map.MeshRooms(5);
    ASSERT_EQ(rooms.size(), 3u);
    EXPECT_FLOAT_EQ(rooms[0].centreX, -20.0f);
    EXPECT_FLOAT_EQ(rooms[0].centreY, 40.0f);
    EXPECT_FLOAT_EQ(rooms[1].centreX, 0.0f);
    EXPECT_FLOAT_EQ(rooms[1].centreY, 0.0f);
    EXPECT_FLOAT_EQ(rooms[2].centreX, 10.0f);  // -x spans -2 .. 4
    EXPECT_FLOAT_EQ(rooms[2].centreY, 0.0f);

    // A model without materials has meshes without shapes: centre 0.
    qvf::Model bare;
    bare.meshes = {qvf::Mesh{}, qvf::Mesh{}};
    BytesReader bareReader(qvf::Write(bare));
    ASSERT_TRUE(map.ReadMap(5, bareReader.Get()));
    ASSERT_EQ(map.MeshRooms(5).size(), 2u);
    EXPECT_EQ(map.MeshRooms(5)[1].centreX, 0.0f);
    EXPECT_EQ(map.MeshRooms(5)[1].centreY, 0.0f);
}

// ---- The current room ----

TEST_F(AreaMapTest, EnteringARoomFlagsItAndItsMapAndMovesToItsOwnMesh) {
    // The connection comes first and is passed over; of two meshes of the room the first
    // counts.
    BytesReader reader(MapBytes({"field2a/field2b", "field2b", "field2a", "field2a"},
                                {{0, 0, 1, 1}, {2, 0, 4, 2}, {5, 1, 7, 3}, {9, 9, 10, 10}}));
    ASSERT_TRUE(map.ReadMap(2, reader.Get()));
    EXPECT_EQ(map.CurrentRoom(), -1);
    EXPECT_EQ(map.CurrentMapIndex(), -1);

    map.SetCurrentRoom(28);
    EXPECT_EQ(map.CurrentRoom(), 28);
    EXPECT_EQ(map.CurrentMapIndex(), 2);
    EXPECT_TRUE(map.IsRoomFlagged(28));
    EXPECT_FALSE(map.IsRoomFlagged(29));
    EXPECT_TRUE(map.IsMapVisited(2));
    EXPECT_FLOAT_EQ(map.CurrentPosition().x, -60.0f);
    EXPECT_FLOAT_EQ(map.CurrentPosition().y, 20.0f);

    map.SetCurrentRoom(29);
    EXPECT_FLOAT_EQ(map.CurrentPosition().x, -30.0f);
    EXPECT_FLOAT_EQ(map.CurrentPosition().y, 10.0f);
    EXPECT_TRUE(map.IsRoomFlagged(28));
}

TEST_F(AreaMapTest, ARoomWithoutAMeshIsStillFlaggedAndKeepsThePosition) {
    BytesReader reader(MapBytes({"field4b", "field4c/field4d"}, {{2, 0, 4, 2}, {0, 0, 1, 1}}));
    ASSERT_TRUE(map.ReadMap(2, reader.Get()));
    map.SetCurrentRoom(59);
    const MapPosition before = map.CurrentPosition();
    ASSERT_FLOAT_EQ(before.x, -30.0f);

    // field4c has only a connection on map 2; field4d's map 3 is not loaded at all.
    for (int32_t room : {60, 61}) {
        map.SetCurrentRoom(room);
        EXPECT_EQ(map.CurrentRoom(), room);
        EXPECT_TRUE(map.IsRoomFlagged(room)) << room;
        EXPECT_TRUE(map.IsMapVisited(RoomMapIndex(room))) << room;
        EXPECT_EQ(map.CurrentPosition().x, before.x) << room;
        EXPECT_EQ(map.CurrentPosition().y, before.y) << room;
    }
    EXPECT_EQ(map.CurrentMapIndex(), 3);
}

TEST_F(AreaMapTest, NoRoomOrARoomPastTheTableLeavesNoCurrentRoomAndFlagsNothing) {
    map.SetCurrentRoom(59);
    for (int32_t room : {-1, 256, INT32_MIN, INT32_MAX}) {
        map.SetCurrentRoom(room);
        EXPECT_EQ(map.CurrentRoom(), -1) << room;
        EXPECT_EQ(map.CurrentMapIndex(), -1) << room;
    }
    int flagged = 0;
    for (uint8_t f : map.RoomFlags())
        flagged += f != 0;
    EXPECT_EQ(flagged, 1);
    for (int32_t m = 0; m < AreaMap::kMapCount; ++m)
        EXPECT_EQ(map.IsMapVisited(m), m == 2) << m;
}

// ---- Room flags ----

TEST_F(AreaMapTest, ReadFlagsTakesTheSavedBytesAndVisitsTheirMaps) {
    map.SetCurrentRoom(0);  // map 0 visited, room 0 flagged
    std::vector<uint8_t> saved(256, 0);
    saved[59] = 1;          // map 2
    saved[61] = 7;          // map 3, any non-zero byte counts and is kept as it is
    saved[200] = 1;         // map 2
    saved.push_back(0xAB);  // what follows in the save
    BytesReader reader(saved);
    ASSERT_TRUE(map.ReadFlags(reader.Get()));
    EXPECT_EQ(reader.Get().GetCursor(), 256u);
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 256, map.RoomFlags().begin()));
    EXPECT_FALSE(map.IsRoomFlagged(0));
    // Visited maps are only ever added to: map 0 stays visited.
    const bool visited[AreaMap::kMapCount] = {true, false, true, true, false, false};
    for (int32_t m = 0; m < AreaMap::kMapCount; ++m)
        EXPECT_EQ(map.IsMapVisited(m), visited[m]) << m;

    // A stream that ends early changes nothing.
    BytesReader shortReader(std::vector<uint8_t>(255, 1));
    EXPECT_FALSE(map.ReadFlags(shortReader.Get()));
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 256, map.RoomFlags().begin()));
    EXPECT_FALSE(map.IsMapVisited(1));
}

TEST_F(AreaMapTest, ScriptFlagsStayInsideTheTableAndVisitNoMap) {
    struct FlagCase {
        int32_t room;
        bool flagged;
        bool accepted;
    };
    const FlagCase cases[] = {{0, true, true},          {255, true, true},       {196, true, true},
                              {196, false, true},       {-1, true, false},       {256, true, false},
                              {INT32_MIN, true, false}, {INT32_MAX, true, false}};
    for (const FlagCase& c : cases) {
        EXPECT_EQ(map.SetRoomFlag(c.room, c.flagged), c.accepted) << c.room;
        if (c.accepted)
            EXPECT_EQ(map.IsRoomFlagged(c.room), c.flagged) << c.room;
        else
            EXPECT_FALSE(map.IsRoomFlagged(c.room)) << c.room;
    }
    int flagged = 0;
    for (uint8_t f : map.RoomFlags())
        flagged += f != 0;
    EXPECT_EQ(flagged, 2);
    for (int32_t m = 0; m < AreaMap::kMapCount; ++m)
        EXPECT_FALSE(map.IsMapVisited(m)) << m;
}

TEST_F(AreaMapTest, ANewSessionClearsTheRoomsButOnlyTheBootLoadClearsTheVisitedMaps) {
    BytesReader reader(MapBytes({"field4b"}, {{2, 0, 4, 2}}));
    ASSERT_TRUE(map.ReadMap(2, reader.Get()));
    map.SetCurrentRoom(59);
    map.ResetRooms();
    EXPECT_EQ(map.CurrentRoom(), -1);
    EXPECT_EQ(map.CurrentPosition().x, 0.0f);
    EXPECT_EQ(map.CurrentPosition().y, 0.0f);
    EXPECT_FALSE(map.IsRoomFlagged(59));
    EXPECT_TRUE(map.IsMapVisited(2));

    map.SetCurrentRoom(59);
    TlLoaderQueue queue;  // no worker: the nodes wait
    map.QueueLoad(queue);
    EXPECT_EQ(map.CurrentRoom(), -1);
    EXPECT_FALSE(map.IsRoomFlagged(59));
    EXPECT_FALSE(map.IsMapVisited(2));
    EXPECT_EQ(map.CurrentPosition().x, 0.0f);
    queue.Clear();
}

// ---- Loading from the archive ----

class FinishNode : public TlLoaderNode {
public:
    explicit FinishNode(std::vector<int32_t>* log) : log_(log) {}
    void Execute() override { log_->push_back(-100); }

private:
    std::vector<int32_t>* log_;
};

TEST_F(AreaMapTest, TheBootBatchLoadsEveryMapInTheArchiveAndLeavesMissingOnesEmpty) {
    rendertest::ResourceFolder folder;
    ArchiveWriter writer;
    // map0 and map2 are there (map2 through a model with a texture the package lacks);
    // map3 is malformed; the others are missing.
    ASSERT_TRUE(writer.Add(u"map0.qvf",
                           MapBytes({"field0a", "field0a/field0b"}, {{0, 0, 2, 1}, {2, 0, 3, 1}})));
    qvf::Model textured;
    textured.materials = {qvf::Material{"maptile.tga", {}}};
    textured.meshes = {qvf::Mesh{{areamaptest::RectShape({4, 0, 8, 2})}}};
    textured.meshNames = {"field4b"};
    ASSERT_TRUE(writer.Add(u"map2.qvf", qvf::Write(textured)));
    ASSERT_TRUE(writer.Add(u"map3.qvf", std::vector<uint8_t>{'Q', 'V', 'F'}));
    std::vector<uint8_t> image;
    ASSERT_TRUE(writer.Build(&image));
    folder.Write("004", image);

    TlLoaderQueue queue;
    std::vector<int32_t> log;
    map.QueueLoad(queue, new FinishNode(&log));
    int steps = 0;
    while (!queue.Step())
        ++steps;
    EXPECT_EQ(steps, 6);  // six maps, then the finish node
    EXPECT_EQ(log, (std::vector<int32_t>{-100}));
    EXPECT_EQ(queue.GetLastResult(), 0);

    EXPECT_EQ(Rooms(0), (Pairs{{0, -1}, {0, 1}}));
    EXPECT_EQ(Rooms(2), (Pairs{{59, -1}}));
    EXPECT_EQ(map.Model(2)->materialCount, 1);
    for (int32_t m : {1, 3, 4, 5}) {
        EXPECT_EQ(map.Model(m)->meshCount, 0) << m;
        EXPECT_TRUE(map.MeshRooms(m).empty()) << m;
    }
    map.SetCurrentRoom(59);
    EXPECT_FLOAT_EQ(map.CurrentPosition().x, -60.0f);
    EXPECT_FLOAT_EQ(map.CurrentPosition().y, 10.0f);

    map.Release();
    for (int32_t m = 0; m < AreaMap::kMapCount; ++m) {
        EXPECT_EQ(map.Model(m)->meshCount, 0) << m;
        EXPECT_TRUE(map.MeshRooms(m).empty()) << m;
    }
    map.Release();  // twice is harmless
}

}  // namespace
