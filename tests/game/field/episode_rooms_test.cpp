// The demo episode's rooms as the build packs them: each loads through the field's loader
// nodes with its own texture package, as the script command LoadField loads it, and its
// scenery fills the upper screen wherever the camera may look along its paths.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

namespace fs = std::filesystem;

std::vector<std::string> EpisodeRooms() {
    std::vector<std::string> rooms;
    const fs::path folder = fs::path(MORVESSA_TEST_SOURCE_DIR) / "assets/fields/rooms";
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() == ".json")
            rooms.push_back(e.path().stem().string());
    }
    std::sort(rooms.begin(), rooms.end());
    return rooms;
}

class EpisodeRoomsTest : public rendertest::GlTest {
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
    }

    // Loads the room as a field change does: the field name doubles as the package name.
    bool Load(ActionField* field, const std::string& room) {
        lights.SetDefault();
        field->Init(nullptr, &camera, &lights);
        TlLoaderQueue queue;
        queue.Append(new ActionFieldCommonLoader(field));
        queue.Append(new ActionFieldLoader(field, room.c_str(), room.c_str()));
        while (!queue.Step()) {
        }
        return queue.GetLastResult() == 0;
    }

    // One upper-screen frame with the camera where the player's camera would be.
    void Draw(ActionField* field, float x, float y) {
        // A colour no room paints: where it shows, the scenery has a hole.
        fieldtest::DrawFieldScene(*field, camera, lights, {x, y, 0}, {x, y + 6, -66}, {1, 0, 1});
    }

    CameraManager camera;
    LightSet lights;
};

TEST_F(EpisodeRoomsTest, EachRoomLoadsWithItsOwnPackageAndFillsTheView) {
    const std::vector<std::string> rooms = EpisodeRooms();
    ASSERT_GE(rooms.size(), 4u);
    for (const std::string& room : rooms) {
        ActionField field;
        ASSERT_TRUE(Load(&field, room)) << room;
        EXPECT_GT(field.Model().meshCount, 0) << room;
        EXPECT_FALSE(field.Model().materials[0].texture.IsEmpty()) << room << ": no floor texture";
        // The room lit as its script lights it on arrival.
        field.UpdateLight(0x01, false);
        const CollisionManager& collision = field.Collision();
        ASSERT_GT(collision.RecordCount(), 0) << room;
        // The camera at both ends of every path's bounds and between them.
        for (int32_t r = 0; r < collision.RecordCount(); ++r) {
            const CollisionRecord& record = collision.Records()[size_t(r)];
            if (record.cameraXMin == record.cameraXMax)
                continue;
            for (float t : {0.0f, 0.5f, 1.0f}) {
                const float x = record.cameraXMin + (record.cameraXMax - record.cameraXMin) * t;
                Draw(&field, x, record.cameraYMin);
                int holes = 0;
                for (int gy = 1; gy < 10; ++gy) {
                    for (int gx = 1; gx < 16; ++gx) {
                        const testsupport::GlContext::Rgba p =
                            Gl().Pixel(gx * rendertest::kSurfaceWidth / 16,
                                       gy * rendertest::kSurfaceHeight / 10);
                        holes += p.r > 250 && p.g < 5 && p.b > 250 ? 1 : 0;
                    }
                }
                if (holes > 0) {
                    const std::string png = std::string(MORVESSA_TEST_BINARY_DIR) + "/episode_" +
                                            room + "_" + std::to_string(r) + ".png";
                    Gl().WritePng(png);
                    ADD_FAILURE() << room << ": " << holes << " of 135 points show nothing with "
                                  << "the camera at x " << x << " (path " << r << "); see " << png;
                }
            }
        }
    }
}

}  // namespace
