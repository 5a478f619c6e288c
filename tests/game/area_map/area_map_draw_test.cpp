// The area map drawn on llvmpipe the way the item menu's map page draws it (translate by the
// pan offset plus (146, 150), scale (10, -10)), then probed mesh by mesh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/area_map/area_map.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "tests/game/area_map/area_map_fixture.h"
#include "tests/render/render_fixture.h"

namespace {

using Rgba = testsupport::GlContext::Rgba;

// Black is the clear colour, so it means that no mesh was drawn there. Grey is a mesh that shows,
// white the room the player is in.
constexpr Rgba kNone{0, 0, 0, 255};
constexpr Rgba kGrey{128, 128, 128, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// Six meshes of 2 x 2 units in two rows; their names and their middles in model units.
struct FixtureMesh {
    const char* name;
    float x, y;
};
// The middles are 3 units apart and the meshes 2 wide, so a gap of one unit keeps a probe in one
// mesh from touching its neighbour.
constexpr FixtureMesh kMeshes[] = {
    {"field2a", 1, 1},             // room 28
    {"field2b", 4, 1},             // room 29
    {"field2a/lockdoor2h", 1, 4},  // rooms 28 and 196
    {"", 4, 4},                    // no name: always shown
    {"nosuchroom", 7, 1},          // not in the table: always shown
    {"nosuchroom/field2b", 7, 4},  // shown with room 29 alone
};
constexpr int kMeshCount = int(std::size(kMeshes));

class AreaMapDrawTest : public rendertest::GlTest {
protected:
    void SetUp() override {
        rendertest::Environment();
        GlTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked
        // before the map is loaded without a GL context.
        if (IsSkipped())
            return;
        std::vector<std::string> names;
        std::vector<areamaptest::Rect> rects;
        for (const FixtureMesh& m : kMeshes) {
            names.push_back(m.name);
            rects.push_back({m.x - 1, m.y - 1, m.x + 1, m.y + 1});
        }
        // The reader owns the bytes and lives until the end of SetUp; the map is drawn long after
        // both are gone.
        areamaptest::BytesReader reader(areamaptest::MapBytes(names, rects));
        ASSERT_TRUE(map.ReadMap(2, reader.Get()));
    }
    void TearDown() override { map.Release(); }

    // One map-page frame with the pan offset given.
    void Draw(float offsetX, float offsetY, int32_t mapIndex = 2) {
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
        // Just the colour buffer was cleared, so the depth test lets everything pass and old depth
        // values cannot hide a mesh.
        device.SetDepthState(GL_ALWAYS, false, false);
        context.model.SetIdentity();
        // The scale applies to a model point first, then the translation: (1, 1) becomes (10, -10)
        // and lands at (156, 140). The minus turns the model's upward y into the page's downward
        // one.
        context.Translate({offsetX + 146, offsetY + 150, 0});
        context.Scale({10, -10, 1});
        context.UploadModelMatrix();
        map.Draw(context, mapIndex);
        // The drawing has to be complete before the probes read the pixels.
        glapi::Finish();
    }

    // The colour at a point of the page, in its units (y down).
    void ExpectAt(float x, float y, Rgba colour, const std::string& what) {
        std::string message;
        // A page unit is two pixels, and GL counts rows from the bottom, so y is turned over: page
        // y 140 is row 280 from the top.
        EXPECT_TRUE(Gl().Probe(int(2 * x), rendertest::kSurfaceHeight - 1 - int(2 * y), colour, 8,
                               &message))
            << what << ": " << message;
    }
    // Taking the array by reference fixes its length, so a list with too few or too many colours
    // does not compile. The points assume a pan of zero.
    void ExpectMeshes(const Rgba (&colours)[kMeshCount], const std::string& what) {
        for (int i = 0; i < kMeshCount; ++i) {
            ExpectAt(146 + 10 * kMeshes[i].x, 150 - 10 * kMeshes[i].y, colours[i],
                     what + ", mesh " + std::to_string(i) + " \"" + kMeshes[i].name + "\"");
        }
    }

    AreaMap map;
};

struct VisibilityCase {
    const char* what;
    std::vector<int32_t> entered;  // through SetCurrentRoom, in order
    std::vector<int32_t> flagged;  // through SetRoomFlag
    Rgba colours[kMeshCount];
};

// The mesh named after both a room and a door stays grey even while its room is the current one;
// white is for the room's own mesh. A name the table lacks does not hold its mesh back, so the
// last one depends on room 29 alone. A room that has been left stays on the map in grey.
TEST_F(AreaMapDrawTest, ARoomShowsOnceEnteredAndAConnectionOnceBothOfItsRoomsAre) {
    const VisibilityCase cases[] = {
        {"nothing flagged", {}, {}, {kNone, kNone, kNone, kGrey, kGrey, kNone}},
        {"in field2a", {28}, {}, {kWhite, kNone, kNone, kGrey, kGrey, kNone}},
        {"in field2a, door flagged", {28}, {196}, {kWhite, kNone, kGrey, kGrey, kGrey, kNone}},
        {"door flagged alone", {}, {196}, {kNone, kNone, kNone, kGrey, kGrey, kNone}},
        {"field2b and the door flagged, no room entered",
         {},
         {29, 196},
         {kNone, kGrey, kNone, kGrey, kGrey, kGrey}},
        {"field2a, then field2b, door flagged",
         {28, 29},
         {196},
         {kGrey, kWhite, kGrey, kGrey, kGrey, kGrey}},
    };
    for (const VisibilityCase& c : cases) {
        // The cases share one map, so the rooms of the case before have to be forgotten.
        map.ResetRooms();
        // The order counts: the room entered last is the white one.
        for (int32_t room : c.entered)
            map.SetCurrentRoom(room);
        for (int32_t room : c.flagged)
            map.SetRoomFlag(room, true);
        Draw(0, 0);
        ExpectMeshes(c.colours, c.what);
    }
}

TEST_F(AreaMapDrawTest, PanningToThePositionPutsTheCurrentRoomInTheMiddleOfThePage) {
    map.SetCurrentRoom(29);
    // The middle of field2b, (4, 1), is drawn 40 right of and 10 above the page's middle, so the
    // pan has to be (-40, 10) to bring it there.
    const MapPosition at = map.CurrentPosition();
    Draw(at.x, at.y);
    ExpectAt(146, 150, kWhite, "field2b");
    // The neighbours in the row are 3 model units away, which is 30 on the page.
    ExpectAt(146 - 30, 150, kNone, "left of field2b (field2a, not entered)");
    ExpectAt(146 + 30, 150, kGrey, "right of field2b (an unknown room)");
}

TEST_F(AreaMapDrawTest, AMapThatIsNotThereDrawsNothing) {
    // Entering a room means map 2 would show it in white, so a fall-back to the loaded map would
    // be noticed.
    map.SetCurrentRoom(28);
    // Only map 2 was loaded. These indices lie below it, above it and under zero, and the page has
    // to stay black for each.
    for (int32_t index : {-1, 0, 6}) {
        Draw(0, 0, index);
        const Rgba none[kMeshCount] = {kNone, kNone, kNone, kNone, kNone, kNone};
        ExpectMeshes(none, "map " + std::to_string(index));
    }
}

}  // namespace
