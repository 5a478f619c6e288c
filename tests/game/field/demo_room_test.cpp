// The demo room as the build packs it: loaded through the field's loader nodes and drawn
// with the field program on llvmpipe, then probed.

#include <gtest/gtest.h>

#include <string>

#include "game/field/action_field.h"
#include "game/field/camera.h"
#include "game/field/field_loaders.h"
#include "game/field/light_set.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "runtime/loader_queue.h"
#include "tests/game/field/field_scene.h"
#include "tests/render/render_fixture.h"

namespace {

class DemoRoomTest : public rendertest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped())
            return;
        const std::string demo = std::string(MORVESSA_TEST_BINARY_DIR) + "/demo/resource/";
        for (const char* archive : {"002", "004"}) {
            const std::vector<uint8_t> bytes = rendertest::ReadFileBytes(demo + archive);
            ASSERT_FALSE(bytes.empty()) << "the demo data is not built: " << demo << archive;
            rendertest::Environment().folder->Write(archive, bytes);
        }
        lights.SetDefault();
        field.Init(nullptr, &camera, &lights);
        TlLoaderQueue queue;
        queue.Append(new ActionFieldCommonLoader(&field));
        queue.Append(new ActionFieldLoader(&field, "demo_hall", "common"));
        while (!queue.Step()) {
        }
        ASSERT_EQ(queue.GetLastResult(), 0);
    }

    // One upper-screen frame of the field, drawn over the whole surface.
    void Draw() { fieldtest::DrawFieldScene(field, camera, lights, {0, 10, 0}, {0, 16, -66}); }

    // The surface pixel of a world point (the upper screen spans the whole surface).
    void PixelOf(const Vector3& world, int* x, int* y) {
        Vector3 screen{0, 0, 0};
        camera.WorldToScreen(world, &screen);
        *x = int(screen.x * 2.0f);
        *y = int((240.0f - screen.y) * 2.0f);
    }

    CameraManager camera;
    LightSet lights;
    ActionField field;
};

TEST_F(DemoRoomTest, TheRoomLoadsWithEverySection) {
    EXPECT_EQ(field.Model().meshCount, 4);
    EXPECT_EQ(field.Materials().size(), 4u);
    EXPECT_EQ(field.Collision().RecordCount(), 2);
    EXPECT_EQ(field.Collision().WallCount(), 2);
    ASSERT_EQ(field.Objects().size(), 4u);
    EXPECT_TRUE(field.Objects()[2].UsesCommonModel());  // the crate
    EXPECT_EQ(field.FindCommonMesh("lantern"), 1);
    EXPECT_TRUE(lights.used[0]);
    EXPECT_FALSE(lights.used[1]);
    EXPECT_EQ(field.AmbientLights().size(), 2u);
    EXPECT_TRUE(field.HasLayer(0));
    EXPECT_FALSE(field.Model().materials[0].texture.IsEmpty());  // checker from "common"
    // A walk along the paths carries over from the first record to the second.
    struct Walker : CollisionMover {
        void SetPosition(const Vector3& p, int32_t index, bool) override {
            at = p;
            path = index;
        }
        Vector3 at{0, 0, 0};
        int32_t path = -1;
    } walker;
    field.Collision().Move({-5, 0, 0}, {10, 0, 0}, -1, walker, false);
    EXPECT_EQ(walker.path, 1);
    EXPECT_FLOAT_EQ(walker.at.x, 5.0f);
}

TEST_F(DemoRoomTest, TheBackWallShowsItsBakedColourAndTheLampLayerBrightensIt) {
    Draw();
    int x = 0, y = 0;
    PixelOf({-10, 20, 10}, &x, &y);
    std::string message;
    // Untextured plaster: the base colour (0.5, 0.25, 0.75) times the white model colour.
    EXPECT_TRUE(Gl().Probe(x, y, {128, 64, 191, 255}, 3, &message)) << message;
    field.UpdateLight(0x01, false);
    Draw();
    EXPECT_TRUE(Gl().Probe(x, y, {191, 128, 191, 255}, 3, &message)) << message;
    // The table, a field-model mesh placed as an object: plaster under its own base colour.
    PixelOf({18, 4, -3}, &x, &y);
    EXPECT_TRUE(Gl().Probe(x, y, {115, 77, 51, 255}, 3, &message)) << message;
    // The floor in front: the dark checker, lit by its baked colour, never the clear colour.
    PixelOf({-10, 0, -5}, &x, &y);
    const testsupport::GlContext::Rgba floor = Gl().Pixel(x, y);
    EXPECT_GT(floor.r + floor.g + floor.b, 20);
    EXPECT_LT(floor.r, 100);
}

// Objects whose mesh index the room's model does not have draw nothing (and read nothing).
TEST_F(DemoRoomTest, ObjectsWithMeshIndicesOutsideTheModelAreSkipped) {
    int x = 0, y = 0;
    PixelOf({18, 4, -3}, &x, &y);
    for (const int32_t mesh : {4, 99, -5}) {
        field.Objects()[1].SetMeshIndex(mesh);  // the table
        Draw();
        const testsupport::GlContext::Rgba behind = Gl().Pixel(x, y);
        EXPECT_NE(behind.r, 115) << mesh;  // the wall or floor shows where the table stood
    }
}

}  // namespace
