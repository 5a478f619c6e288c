/*
 * Checks the field writer and the game's field reader against each other by sending JSON rooms
 * through both. ParseRoomSource splits a source into a model and a field, WriteField turns the
 * field into bytes, and ParseFieldFile reads those bytes back with the counts LayoutOf takes from
 * the model. One inline room is compared value by value, and the demo rooms on disk only have to
 * pass the same path. Faulty sources must stop at the first step with an error that names the
 * place.
 */
#include "tools/fieldbuild/field_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/field/field_file.h"

namespace {

// The reader gets its counts from the model, so bytes and layout must come from the same room.
// vertexCounts is one flat list, mesh after mesh and shape after shape; for kRoom it begins 6, 3,
// 0.
FieldModelLayout LayoutOf(const qvf::Model& model) {
    FieldModelLayout layout;
    layout.materialCount = int32_t(model.materials.size());
    layout.meshCount = int32_t(model.meshes.size());
    for (const qvf::Mesh& mesh : model.meshes) {
        for (const qvf::Shape& shape : mesh.shapes)
            layout.vertexCounts.push_back(int32_t(shape.vertices.size()));
    }
    return layout;
}

// The hall lists its shape of material 1 before the one of material 0, so the material order
// expected below cannot simply be the source order.
const char* kRoom = R"({
  "materials": [
    {"name": "floor", "texture": "stone.tga", "baked_lit": true, "wrap": "clamp",
     "filter": "nearest", "scroll": {"u_period": -90, "v_step": 3},
     "cycle": {"period": 60, "colour": [1, 2, 3, 4]}, "ambient": [9, 8, 7, 6]},
    {"name": "glass", "additive": true, "layer_mask": 2}
  ],
  "meshes": [
    {"name": "hall", "shapes": [
      {"material": 1, "triangles": [{"corners": [[0, 0, 0], [1, 0, 0], [0, 1, 0]]}],
       "base": [0.5, 0.5, 0.5, 1], "layers": {"3": [0.1, 0.2, 0.3, 0.4]}},
      {"material": 0, "quads": [{"corners": [[0, 0, 0], [0, 0, 1], [1, 0, 1], [1, 0, 0]],
                                  "colour": [1, 0, 0, 1]}]}
    ]},
    {"name": "front", "depth_write": false, "draw_type": 2}
  ],
  "lights": [{"kind": "local", "position": [1, 2, 3], "range": 40, "falloff": 0.5,
              "rotation": [0, 90, 0], "colour1": [0.5, 0.25, 0]}],
  "post_effect": {"glow_strength": 10, "contrast": [0.5, 0.25, 0.125]},
  "paths": [{"a": [0, 0, 0], "b": [10, 0, 0], "next": 1, "camera": {"x_min": -4, "y_max": 8}},
            {"a": [10, 0, 0], "b": [20, 0, 0], "previous": 0, "link_a": [10, 0, 1]}],
  "walls": [{"a": [5, 0, 0], "b": [5, 10, 0]}],
  "objects": [{"name": "door", "mesh": 0, "check": "CheckDoor", "event": "OpenDoor",
               "arguments": ["one", "two"], "colour": [255, 0, 0, 128]}]
})";

TEST(FieldBuild, ARoomSourceRoundTripsThroughTheFieldReader) {
    fieldbuild::Room room;
    std::string error;
    ASSERT_TRUE(fieldbuild::ParseRoomSource(kRoom, &room, &error)) << error;
    ASSERT_EQ(room.model.materials.size(), 2u);
    // The model's material is named after the texture; the source's own name, "floor", does not
    // appear here.
    EXPECT_EQ(room.model.materials[0].name, "stone.tga");
    ASSERT_EQ(room.model.meshes.size(), 2u);
    // Shape 0 is the quad although the source lists it second, because shapes are sorted by
    // material.
    EXPECT_EQ(room.model.meshes[0].shapes[0].vertices.size(), 6u);  // the quad's two faces
    EXPECT_EQ(room.model.meshes[0].shapes[1].vertices.size(), 3u);
    // No normal is given, so it follows from the corner order: the edges (0,0,1) and (1,0,1) from
    // the first corner have the cross product (0,1,0), which points up.
    EXPECT_FLOAT_EQ(room.model.meshes[0].shapes[0].vertices[0].normal[1], 1.0f);
    // "front" has no shapes in the source but still gets one, with no vertices.
    EXPECT_TRUE(room.model.meshes[1].shapes[0].vertices.empty());

    const std::vector<uint8_t> bytes = fieldbuild::WriteField(room.field);
    FieldFile f;
    ASSERT_TRUE(ParseFieldFile(bytes.data(), bytes.size(), LayoutOf(room.model), &f, &error))
        << error;
    // Words in the source become numbers in the file: "clamp" reads back as 2, "nearest" as 0.
    EXPECT_EQ(f.materials[0].wrapMode, 2);
    EXPECT_EQ(f.materials[0].filterMode, 0);
    EXPECT_EQ(f.materials[0].uScrollPeriod, -90);
    EXPECT_EQ(f.materials[0].vScrollStep, 3);
    // Cycle colours are written as 0..255 in the source and read back as fractions, while the
    // ambient values stay whole numbers.
    EXPECT_EQ(f.materials[0].cycleColour[3], 4.0f / 255.0f);
    EXPECT_EQ(f.materials[0].ambient[0], 9);
    EXPECT_TRUE(f.materials[1].additive);
    EXPECT_EQ(f.materials[1].layerMask, 2);
    EXPECT_FALSE(f.meshes[1].depthWrite);
    EXPECT_EQ(f.meshes[1].drawType, 2);
    EXPECT_EQ(f.lights[0].kind, 5);
    EXPECT_FLOAT_EQ(f.lights[0].rotation.y, 1.5707964f);  // degrees in the source
    EXPECT_EQ(f.postEffect[7], 10);
    // A linked end joins at itself unless the source says otherwise.
    EXPECT_EQ(f.paths[0].linkB.x, 10.0f);
    EXPECT_EQ(f.paths[1].linkA.z, 1.0f);
    EXPECT_EQ(f.paths[0].cameraXMin, -4.0f);
    EXPECT_EQ(f.paths[0].cameraYMax, 8.0f);
    EXPECT_EQ(f.walls[0].b.y, 10.0f);
    EXPECT_STREQ(f.objects[0].eventHook, "OpenDoor");
    EXPECT_STREQ(f.objects[0].arguments[1].data(), "two");
    EXPECT_EQ(f.objects[0].colour[3], 128.0f / 255.0f);
    // Base colours and the one layer in use, per vertex in model order: material 0 first.
    EXPECT_EQ(f.layerMask, 0x08);
    // Six vertices of the quad and three of the triangle, with four floats each. The mask 0x08 is
    // bit 3, for layer "3".
    ASSERT_EQ(f.baseColours.size(), 9u * 4);
    EXPECT_EQ(f.baseColours[0], 1.0f);      // material 0 keeps the default white
    // Vertex 6 is the first one of material 1, so its colour starts at float 24.
    EXPECT_EQ(f.baseColours[6 * 4], 0.5f);  // material 1
    EXPECT_EQ(f.layers[3][0], 0.0f);        // material 0 is not in layer 3
    // Float 26 is the third component of that vertex, 0.3 in the source's layer colour.
    EXPECT_FLOAT_EQ(f.layers[3][6 * 4 + 2], 0.3f);
}

TEST(FieldBuild, FaultySourcesNameWhatIsWrong) {
    struct Case {
        const char* source;
        const char* message;
    };
    // Each message is only a part of the full error text, enough to pin the place or the reason.
    // The long object name has 34 bytes against a limit of 31, and the link to record 3 comes from
    // a list with a single path.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {R"({"lights": [{"colour": [1, 1, 1]}]})", "lights[0]: unknown key \"colour\""},
        {R"({"objects": [{"name": "a_name_that_is_far_too_long_for_it"}]})",
         "objects[0].name: is longer than 31 bytes"},
        {R"({"meshes": [{"shapes": [{"material": 0}]}]})", "meshes[0].shapes[0].material"},
        {R"({"materials": [{}], "meshes": [{"shapes": [{"material": 0}, {"material": 0}]}]})",
         "repeats material 0"},
        {R"({"paths": [{"next": 3}]})", "paths[0]: links to record 3"},
        {R"({"materials": [{"wrap": "sideways"}]})", "materials[0].wrap"},
        {R"({"materials": [{}], "meshes": [{"shapes": [{"material": 0, "quads": [{"corners": [[0, 0, 0]]}]}]}]})",
         "needs 4 points"},
        {R"({"objects": [{"colour": [256, 0, 0, 0]}]})", "objects[0].colour: is outside 0..255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        fieldbuild::Room room;
        std::string error;
        EXPECT_FALSE(fieldbuild::ParseRoomSource(c.source, &room, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A file that cannot be opened gives an empty string, so the caller sees it only through what the
// parser makes of that text.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FieldBuild, TheDemoSourcesBuild) {
    const std::filesystem::path fields =
        std::filesystem::path(MORVESSA_TEST_SOURCE_DIR) / "assets" / "fields";
    int rooms = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fields / "rooms")) {
        SCOPED_TRACE(entry.path().string());
        fieldbuild::Room room;
        std::string error;
        ASSERT_TRUE(fieldbuild::ParseRoomSource(ReadText(entry.path()), &room, &error)) << error;
        const std::vector<uint8_t> bytes = fieldbuild::WriteField(room.field);
        FieldFile f;
        EXPECT_TRUE(ParseFieldFile(bytes.data(), bytes.size(), LayoutOf(room.model), &f, &error))
            << error;
        ++rooms;
    }
    // With an empty folder the loop would check nothing and still pass, so at least one room must
    // have been seen.
    EXPECT_GE(rooms, 1);
    // The common source fills a bare model without a field, so there is nothing to write and read
    // back; names and meshes must pair up one to one.
    qvf::Model common;
    std::string error;
    ASSERT_TRUE(
        fieldbuild::ParseCommonSource(ReadText(fields / "fieldcommon.json"), &common, &error))
        << error;
    EXPECT_EQ(common.meshNames.size(), common.meshes.size());
}

}  // namespace
