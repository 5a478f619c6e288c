// The six demo area maps as the build packs them: every name they use is a room of the
// game's table on that same map, they load through the boot nodes, and the map page of the
// demo's first room shows it highlighted in the middle (llvmpipe).

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/area_map/area_map.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/model.h"
#include "render/render_context.h"
#include "runtime/archive.h"
#include "runtime/file_base.h"
#include "runtime/loader_queue.h"
#include "tests/render/render_fixture.h"

namespace {

// The names after the model, read here byte by byte.
std::vector<std::string> NameTable(const std::vector<uint8_t>& file) {
    // ReadBytes moves the offset past the model, which is where the table begins. The table is
    // read as one entry per mesh, a four-byte length followed by that many bytes.
    ModelData model;
    size_t at = 0;
    if (!model.ReadBytes(file.data(), file.size(), &at))
        return {};
    std::vector<std::string> names;
    for (int i = 0; i < model.meshCount && at + 4 <= file.size(); ++i) {
        // Little-endian, put together in unsigned arithmetic so that a high top byte does not
        // shift into the sign of an int.
        const int32_t n = int32_t(uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 |
                                  uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24);
        at += 4;
        // A length of zero or less, or one that runs past the end, counts as an empty name, which
        // keeps the list in step with the meshes. The subtraction cannot wrap, because the loop
        // condition has already shown that the four length bytes lie inside the file.
        if (n <= 0 || size_t(n) > file.size() - at) {
            names.emplace_back();
            continue;
        }
        names.emplace_back(reinterpret_cast<const char*>(file.data() + at), size_t(n));
        at += size_t(n);
    }
    model.Release();
    return names;
}

class DemoAreaMapsTest : public rendertest::GlTest {
protected:
    void SetUp() override {
        rendertest::Environment();
        GlTest::SetUp();
        // A skip in the base SetUp returns to this function and does not end it, so it has to be
        // asked for here.
        if (IsSkipped())
            return;
        const std::string demo = std::string(MORVESSA_TEST_BINARY_DIR) + "/demo/resource/004";
        const std::vector<uint8_t> archive = rendertest::ReadFileBytes(demo);
        ASSERT_FALSE(archive.empty()) << "the demo data is not built: " << demo;
        // Puts the built archive into the test's folder, from which Entry reads it as
        // resource/004.
        rendertest::Environment().folder->Write("004", archive);
    }
    void TearDown() override { map.Release(); }

    std::vector<uint8_t> Entry(int32_t m) {
        char16_t name[] = u"map0.qvf";
        // Replaces the digit in map0.qvf, which works for the single digits 0 to 9.
        name[3] = char16_t(u'0' + m);
        TlFileReader reader;
        std::vector<uint8_t> bytes;
        // The bytes are copied out before the reader is closed. A failed read leaves the vector
        // empty.
        if (reader.ReadArchiveEntry(u"resource/004", name, GetMemoryPool(MemoryPool::Temp), 128))
            bytes.assign(reader.GetData(), reader.GetData() + reader.GetSize());
        reader.Close(true);
        return bytes;
    }

    AreaMap map;
};

TEST_F(DemoAreaMapsTest, EveryMeshNamesRoomsOfItsOwnMap) {
    for (int32_t m = 0; m < AreaMap::kMapCount; ++m) {
        const std::vector<std::string> names = NameTable(Entry(m));
        ASSERT_FALSE(names.empty()) << "map" << m;
        std::set<int32_t> rooms;
        for (const std::string& name : names) {
            if (name.empty())
                continue;  // shown always (a frame)
            // Without a slash, substr(0, npos) is the whole name and the second part is empty. A
            // name such as field4b/field4c has both halves checked.
            const size_t slash = name.find('/');
            for (const std::string& part :
                 {name.substr(0, slash),
                  slash == std::string::npos ? "" : name.substr(slash + 1)}) {
                if (part.empty())
                    continue;
                const int32_t room = AreaMap::FindRoom(part);
                ASSERT_NE(room, -1) << "map" << m << ": \"" << part << "\" is not a room";
                EXPECT_EQ(RoomMapIndex(room), m) << "map" << m << ": " << part;
                // Passages between two rooms are left out of the count, so the minimum below is
                // one of rooms with a mesh of their own.
                if (slash == std::string::npos)
                    rooms.insert(room);
            }
        }
        EXPECT_GE(rooms.size(), m == 0 ? 4u : 3u) << "map" << m;
    }
}

TEST_F(DemoAreaMapsTest, TheFirstRoomShowsHighlightedInTheMiddleOfItsMapPage) {
    TlLoaderQueue queue;
    map.QueueLoad(queue);
    // Steps the queue here until it reports that it is done, so the maps are loaded before the
    // checks below.
    while (!queue.Step()) {
    }
    for (int32_t m = 0; m < AreaMap::kMapCount; ++m)
        EXPECT_GT(map.Model(m)->meshCount, 0) << m;

    // The demo starts in field4b; its neighbour field4a is not entered yet.
    const int32_t first = AreaMap::FindRoom("field4b");
    map.SetCurrentRoom(first);
    ASSERT_EQ(map.CurrentMapIndex(), 2);
    const MapPosition at = map.CurrentPosition();
    const float room[4] = {0.85f, 0.8f, 0.65f, 1.0f};  // the rooms' colour in map2.json

    CGraphic& device = CGraphic::GetInstance();
    device.SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight, 400, 240, 1, 1);
    glapi::Viewport(0, 0, rendertest::kSurfaceWidth, rendertest::kSurfaceHeight);
    glapi::ClearColor(0, 0, 0, 1);
    glapi::Clear(GL_COLOR_BUFFER_BIT);
    RenderContext& context = GetRenderContext();
    context.Reset();
    context.SetScreen(0);
    UseSimpleShader();
    context.UploadCameraMatrices();
    device.SetDepthState(GL_ALWAYS, false, false);
    context.model.SetIdentity();
    // Moves the current room's middle to (146, 150). A room centred on (6, 1) in map units is
    // scaled to (60, -10), and a position of (-60, 10) cancels that.
    context.Translate({at.x + 146, at.y + 150, 0});
    context.Scale({10, -10, 1});
    context.UploadModelMatrix();
    map.Draw(context, map.CurrentMapIndex());
    // Waits for the drawing to complete before pixels are probed.
    glapi::Finish();

    // Screen units are doubled into surface pixels, and y is turned over because GL counts rows
    // from the bottom: y = 150 probes row kSurfaceHeight - 301.
    auto expectAt = [this](float x, float y, testsupport::GlContext::Rgba colour) {
        std::string message;
        EXPECT_TRUE(Gl().Probe(int(2 * x), rendertest::kSurfaceHeight - 1 - int(2 * y), colour, 8,
                               &message))
            << message << " at (" << x << ", " << y << ")";
    };
    // Rounds to the nearest byte: 0.85 gives 216.75, hence 217.
    auto byte = [](float c) { return int(c * 255.0f + 0.5f); };
    expectAt(146, 150, {byte(room[0]), byte(room[1]), byte(room[2]), 255});
    // 4 map units to the left lies field4a, not entered: nothing there.
    expectAt(146 - 45, 150, {0, 0, 0, 255});
}

}  // namespace
