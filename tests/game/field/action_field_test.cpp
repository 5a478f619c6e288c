/*
 * Builds small room models and field files in memory, adopts them into an ActionField and checks
 * the lighting, samplers, object search and animation that result. The model must be read before
 * the field file, since the file's materials are matched against it. UpdateLight then writes
 * vertex colours back into the model, while LightAt computes the light at a point from the same
 * layer masks and the cross-fade. The load tests take the whole path from archives on disk through
 * the loader queue, including the retries when something can't be read.
 */
#include "game/field/action_field.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/field/camera.h"
#include "game/field/draw_list.h"
#include "game/field/field_loaders.h"
#include "game/field/light_set.h"
#include "platform/headless/headless_clock.h"
#include "runtime/loader_queue.h"
#include "tests/render/render_env.h"
#include "tools/fieldbuild/field_writer.h"
#include "tools/qvf/qvf_writer.h"

namespace {

// The three vertices share one colour, so a lighting test may look at whichever vertex it likes.
// Their positions lie on a line, since no test here depends on the area.
qvf::Shape Triangle(float r, float g, float b, float a) {
    qvf::Shape s;
    for (int i = 0; i < 3; ++i)
        s.vertices.push_back({{float(i), 0, 0}, {0, 1, 0}, {0, 0}, {r, g, b, a}});
    return s;
}

// Two materials (baked-lit "wall", plain "glass"), one mesh of a triangle each.
qvf::Model RoomModel() {
    qvf::Model model;
    model.materials = {{"wall.tga", {}}, {"", {}}};
    // The first shape has a different factor in red and alpha, so that scaling by the model colour
    // and keeping its alpha both show in the results.
    model.meshes = {qvf::Mesh{{Triangle(0.5f, 1, 1, 0.7f), Triangle(1, 1, 1, 1)}}};
    return model;
}

fieldbuild::Field RoomField() {
    fieldbuild::Field f;
    fieldbuild::Material wall;
    wall.name = "wall";
    wall.bakedLit = true;
    wall.wrap = 1;
    wall.filter = 0;
    fieldbuild::Material glass;
    glass.name = "glass";
    glass.wrap = 7;  // unknown modes leave the sampler alone
    glass.filter = 9;
    f.materials = {wall, glass};
    f.meshes = {fieldbuild::Mesh{"hall", true, 0}};
    // Six entries, one for each vertex of the two triangles of the room model.
    for (int v = 0; v < 6; ++v)
        f.baseColours.insert(f.baseColours.end(), {0.5f, 0.5f, 0.5f, 1});
    f.layerMask = 0x03;
    for (int v = 0; v < 6; ++v) {
        // The values are chosen to leave the range: with the base of 0.5, red and green rise above
        // 1 and blue falls below 0.
        f.layers[0].insert(f.layers[0].end(), {0.3f, 0.6f, -0.8f, 0});
        f.layers[1].insert(f.layers[1].end(), {0.4f, 0, 0, 0});
    }
    return f;
}

class FieldTest : public ::testing::Test {
protected:
    void SetUp() override { rendertest::EnsurePools(); }

    // The room model in place, then the field file adopted.
    bool Adopt(const fieldbuild::Field& f, std::string* error = nullptr) {
        const std::vector<uint8_t> model = qvf::Write(RoomModel());
        // The model comes first because adopting the field file compares its materials with those
        // of the model.
        if (!field.Model().ReadBytes(model.data(), model.size()))
            return false;
        const std::vector<uint8_t> bytes = fieldbuild::WriteField(f);
        return field.AdoptFieldFile(bytes.data(), bytes.size(), error);
    }
    // Shape and material share an index in the room model, so material 0 is the baked-lit triangle
    // and 1 the plain one.
    const PrimVer3VNTCC& Vertex(int material, int v) {
        return field.Model().meshes[0].shapes[material].vertices[v];
    }

    // Declared before the field, which may be given its address in Init, so it is destroyed after
    // the field.
    LightSet lights;
    ActionField field;
};

TEST_F(FieldTest, UpdateLightWritesBaseColoursPlusClampedLayersTimesTheModelColour) {
    field.Init(nullptr, nullptr, &lights);
    ASSERT_TRUE(Adopt(RoomField()));
    EXPECT_EQ(field.TotalVertexCount(), 6);
    // After loading: mask 0, base colours only.
    EXPECT_FLOAT_EQ(Vertex(0, 1).r, 0.25f);
    // Base times model colour: 0.5 * 1 = 0.5 in green, where red has 0.5 * 0.5 = 0.25. Alpha is
    // not lit and stays at the model's 0.7.
    EXPECT_FLOAT_EQ(Vertex(0, 1).g, 0.5f);
    EXPECT_FLOAT_EQ(Vertex(0, 1).a, 0.7f);
    EXPECT_EQ(field.UpdateLight(0x03, false), 0x03u);
    // r: 0.5 + 0.3 + 0.4 clamps to 1; g: 0.5 + 0.6 clamps to 1; b: 0.5 - 0.8 clamps to 0.
    EXPECT_FLOAT_EQ(Vertex(0, 2).r, 0.5f);
    // The sum is clamped before it is multiplied: red gives min(1.2, 1) * 0.5 = 0.5, where
    // clamping afterwards would give 0.6.
    EXPECT_FLOAT_EQ(Vertex(0, 2).g, 1.0f);
    EXPECT_FLOAT_EQ(Vertex(0, 2).b, 0.0f);
    EXPECT_FLOAT_EQ(Vertex(0, 2).a, 0.7f);
    EXPECT_EQ(field.MainLayerMask(), 0x03u);
    // The sub colour takes layer 1 only; the main colour stays.
    field.UpdateLight(0x02, true);
    // Layer 1 adds 0.4 in red only: (0.5 + 0.4) * 0.5 = 0.45, while blue stays at its base of 0.5
    // * 1.
    EXPECT_FLOAT_EQ(Vertex(0, 0).r2, 0.45f);
    EXPECT_FLOAT_EQ(Vertex(0, 0).b2, 0.5f);
    EXPECT_FLOAT_EQ(Vertex(0, 0).r, 0.5f);
    EXPECT_EQ(field.SubLayerMask(), 0x02u);
    // A material that is not baked-lit keeps its model colours.
    EXPECT_EQ(Vertex(1, 0).r, 1.0f);
    EXPECT_EQ(Vertex(1, 0).b2, 1.0f);
    // Without layers every mask gives the base colours.
    fieldbuild::Field plain = RoomField();
    plain.layerMask = 0;
    ASSERT_TRUE(Adopt(plain));
    // The mask asks for eight layers that the file does not hold, and they add nothing.
    field.UpdateLight(0xFF, false);
    EXPECT_FLOAT_EQ(Vertex(0, 0).r, 0.25f);
}

TEST_F(FieldTest, ARefusedFieldFileLeavesNothingOfTheEarlierOne) {
    ASSERT_TRUE(Adopt(RoomField()));
    fieldbuild::Field wrong = RoomField();
    wrong.materials.pop_back();  // one material short of the model
    std::string error;
    EXPECT_FALSE(Adopt(wrong, &error));
    // The message must name what did not match, not merely be set.
    EXPECT_NE(error.find("materials"), std::string::npos) << error;
    EXPECT_TRUE(field.Materials().empty());
    EXPECT_TRUE(field.BaseColours().empty());
    EXPECT_EQ(field.TotalVertexCount(), 0);
    field.UpdateLight(0xFF, false);  // nothing to light, nothing read
    // Without lights the constant base of 0.2 remains.
    EXPECT_EQ(field.LightAt({0, 0, 0})[0], 0.2f);
}

TEST_F(FieldTest, MaterialModesSetTheSamplersAndShaderLightsFillTheLightSet) {
    fieldbuild::Field f = RoomField();
    for (int i = 0; i < 7; ++i) {
        fieldbuild::Light light;
        light.kind = 3;
        // The position carries the light's number, which shows below that the slots are filled in
        // file order.
        light.position[0] = float(i);
        f.lights.push_back(light);
    }
    f.lights.push_back(fieldbuild::Light{4});
    f.lights.push_back(fieldbuild::Light{5});
    f.lights.push_back(fieldbuild::Light{9});  // stored and ignored
    lights.SetDefault();
    field.Init(nullptr, nullptr, &lights);
    ASSERT_TRUE(Adopt(f));
    const CTexture& wall = field.Model().materials[0].texture.texture;
    EXPECT_EQ(wall.colour.sampler.wrapS, GL_MIRRORED_REPEAT);
    // The second image of the texture gets the same modes as the colour image.
    EXPECT_EQ(wall.second.sampler.wrapT, GL_MIRRORED_REPEAT);
    EXPECT_EQ(wall.colour.sampler.minFilter, GL_NEAREST);
    const CTexture& glass = field.Model().materials[1].texture.texture;
    // An untouched texture supplies the default sampler values to compare with.
    const TextureImage fresh;
    EXPECT_EQ(glass.colour.sampler.wrapS, fresh.texture.colour.sampler.wrapS);
    EXPECT_EQ(glass.colour.sampler.magFilter, fresh.texture.colour.sampler.magFilter);
    for (int i = 0; i < LightSet::kFieldLightCount; ++i) {
        EXPECT_TRUE(lights.used[i]);
        EXPECT_EQ(lights.fieldPositions[i].x, float(i));  // the seventh is ignored
    }
    // Seven lights of kind 3 and three others make ten definitions kept, the unknown kind among
    // them. Only kinds 4 and 5 count as ambient lights.
    EXPECT_EQ(field.LightDefinitions().size(), 10u);
    EXPECT_EQ(field.AmbientLights().size(), 2u);
}

TEST_F(FieldTest, LightAtAddsAmbientAndLocalLightsWeightedByTheirLayers) {
    fieldbuild::Field f = RoomField();
    fieldbuild::Light ambient{4, 0, {0.1f, 0.2f, 0.3f}};
    fieldbuild::Light local{5, 0, {0.5f, 0.5f, 0.5f}};
    local.range = 10;
    local.falloff = 0.5f;
    // The second member is the layer mask: 0 means the light is on whatever the masks are, 0x02
    // ties it to layer 1.
    fieldbuild::Light layered{4, 0x02, {0.4f, 0, 0}};
    f.lights = {ambient, local, layered};
    ASSERT_TRUE(Adopt(f));
    // At distance 2, l = 0.8 and 0.8 / 0.5 is capped at 1, so the full 0.5 is added. At 7.5, l =
    // 0.25 gives half of it. At 10, l is 0, and at 12 it would be negative, so it must be held at
    // 0 or the light would darken the point.
    struct Case {
        Vector3 point;
        float red;
    };
    // Red: 0.2 base + 0.1 ambient + local (l = 1 - d / 10, then / 0.5 capped at 1) x 0.5;
    // the layered light is off (masks 0).
    const Case cases[] = {{{2, 0, 0}, 0.3f + 0.5f},
                          {{0, 7.5f, 0}, 0.3f + 0.25f},
                          {{0, 0, 10}, 0.3f},
                          {{12, 0, 0}, 0.3f}};
    for (const Case& c : cases) {
        const std::array<float, 4> light = field.LightAt(c.point);
        EXPECT_FLOAT_EQ(light[0], c.red) << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_EQ(light[3], 1.0f);
    }
    // Main mask 0x02 at cross-fade 0.25 against a sub mask without the layer: weight 0.75.
    field.UpdateLight(0x02, false);
    field.SetCrossFade(0.25f, 0, 0);
    // The point is beyond the local light's range, which leaves 0.2 + 0.1 + 0.4 * 0.75 = 0.6.
    EXPECT_FLOAT_EQ(field.LightAt({100, 0, 0})[0], 0.3f + 0.4f * 0.75f);
    // A mask of 0 has full weight regardless of the fade, and layer 0x04 is in neither the main
    // nor the sub mask.
    EXPECT_FLOAT_EQ(field.LayerWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(field.LayerWeight(0x04), 0.0f);
    // A local light of range 0 gives finite light.
    fieldbuild::Field zero = RoomField();
    fieldbuild::Light pinpoint{5, 0, {1, 1, 1}};
    pinpoint.range = 0;
    zero.lights = {pinpoint};
    ASSERT_TRUE(Adopt(zero));
    // At the light itself, distance over range would be 0 / 0, and the NaN would spread into the
    // sum. A distance of 1 is outside the range, so only the base is left there.
    EXPECT_TRUE(std::isfinite(field.LightAt({0, 0, 0})[0]));
    EXPECT_FLOAT_EQ(field.LightAt({1, 0, 0})[0], 0.2f);
}

TEST_F(FieldTest, TheCrossFadeStepsToItsTargetAndStops) {
    ASSERT_TRUE(Adopt(RoomField()));
    DrawList drawList;
    CameraManager camera;
    field.SetSubLightRate(255, 100);  // 3 frames
    // The target is 255 / 255 = 1 and the fade starts at 0, so each of the three frames moves it
    // by a third.
    EXPECT_FLOAT_EQ(field.CrossFadeStep(), 1.0f / 3.0f);
    for (int i = 0; i < 3; ++i)
        field.Update(drawList, camera);
    // An exact comparison: the fade must land on its target and the step become 0, whatever
    // rounding three additions of a third bring.
    EXPECT_EQ(field.CrossFade(), 1.0f);
    EXPECT_EQ(field.CrossFadeStep(), 0.0f);
    EXPECT_EQ(field.FrameCounter(), 3);
    field.SetSubLightRate(51, 10);  // under one frame: at once
    // 51 / 255 = 0.2 is set without waiting for an Update.
    EXPECT_FLOAT_EQ(field.CrossFade(), 0.2f);
    EXPECT_EQ(field.CrossFadeStep(), 0.0f);
}

TEST_F(FieldTest, FindCheckTargetTakesTheNearestLaterOnTiesAndThePreferredAtOnce) {
    fieldbuild::Field f = RoomField();
    auto object = [](const char* name, float x, const char* hook) {
        fieldbuild::Object o;
        o.name = name;
        o.position[0] = x;
        o.checkHook = hook;
        return o;
    };
    // Distances from the origin are 3, 3, 2, 1 and 1.5, in file order. The object at 1 has no
    // hook, so it can't be a target although it is the nearest.
    f.objects = {object("a", 3, "Check"), object("b", -3, "Check"), object("c", 2, "Check"),
                 object("d", 1, ""), object("e", 1.5f, "Check")};
    ASSERT_TRUE(Adopt(f));
    const std::span<FieldObject> objects = field.Objects();
    EXPECT_EQ(field.FindCheckTarget({0, 0, 0}, nullptr, 10), &objects[4]);  // d has no hook
    EXPECT_EQ(field.FindCheckTarget({0, 0, 0}, nullptr, 1), nullptr);
    // b ties with the earlier a and, being preferred, is returned before c and e are seen.
    EXPECT_EQ(field.FindCheckTarget({0, 0, 0}, &objects[1], 10), &objects[1]);
    // The preferred object loses to a nearer earlier one.
    field.Objects()[4].SetEnable(false);
    EXPECT_EQ(field.FindCheckTarget({0, 0, 0}, nullptr, 10), &objects[2]);
    // From x = 2.6 the first object is 0.4 away and the preferred one 0.6, so the preferred one
    // does not improve on the best found so far.
    EXPECT_EQ(field.FindCheckTarget({2.6f, 0, 0}, &objects[2], 10), &objects[0]);
}

TEST(FieldMaterialAnimation, ScrollAndCycleFollowTheFrameCounter) {
    struct Scroll {
        int32_t period, phase, step;
        int64_t frame;
        float u, v;
    };
    // The offset is ((frame + phase) mod period) / period, negated for v: (95 + 10) mod 100 = 5
    // gives 0.05. A step rounds the remainder down to a multiple: 49 becomes 25, so 0.25. A period
    // of 0 stops the scroll. In the last row the sum is 4294967294, with remainder 2 by 7; in 32
    // bits it would overflow.
    const Scroll scrolls[] = {
        {0, 5, 0, 17, 0, 0},
        {120, 0, 0, 30, 0.25f, -0.25f},
        {-120, 0, 0, 30, -0.25f, 0.25f},
        {100, 10, 0, 95, 0.05f, -0.05f},
        {100, 0, 25, 49, 0.25f, -0.25f},
        {7, 0x7FFFFFFF, 0, 0x7FFFFFFF, 2.0f / 7, -2.0f / 7},
    };
    for (const Scroll& c : scrolls) {
        FieldMaterialRecord m;
        m.uScrollPeriod = m.vScrollPeriod = c.period;
        m.uScrollPhase = m.vScrollPhase = c.phase;
        m.uScrollStep = m.vScrollStep = c.step;
        EXPECT_FLOAT_EQ(FieldUScroll(m, c.frame), c.u) << c.period << " " << c.frame;
        EXPECT_FLOAT_EQ(FieldVScroll(m, c.frame), c.v) << c.period << " " << c.frame;
    }
    struct Cycle {
        int32_t period, phase;
        int64_t frame;
        float weight;
    };
    // The weight is 1 at the start of a period, 0 at its middle and 1 again at its end. Phase 10
    // at frame 5 makes 15 of 60, a quarter, so 0.5. Periods of 0 and below give 0 and are never
    // divided by.
    const Cycle cycles[] = {{60, 0, 0, 1},  {60, 0, 30, 0}, {60, 10, 5, 0.5f},
                            {60, 0, 60, 1}, {0, 0, 30, 0},  {-5, 0, 3, 0}};
    for (const Cycle& c : cycles) {
        FieldMaterialRecord m;
        m.cyclePeriod = c.period;
        m.cyclePhase = c.phase;
        EXPECT_FLOAT_EQ(FieldCycleWeight(m, c.frame), c.weight) << c.period << " " << c.frame;
    }
}

TEST_F(FieldTest, TheCommonNameTableFollowsTheModelAndPlacesProps) {
    qvf::Model common;
    common.materials = {{"", {}}};
    common.meshes.assign(4, qvf::Mesh{{Triangle(1, 1, 1, 1)}});
    common.meshNames = {"crate", "", "lamp", "cut"};
    std::vector<uint8_t> bytes = qvf::Write(common);
    const size_t modelBytes = QvfModelSize(bytes.data(), bytes.size());
    // The name table follows the model, each entry being a four-byte length and its characters.
    // The empty name takes only the length, so 9 + 4 + 8 + 7 = 28 bytes lie after the model.
    EXPECT_EQ(modelBytes, bytes.size() - (4 + 5) - 4 - (4 + 4) - (4 + 3));
    bytes.resize(bytes.size() - 2);  // "cut" loses its last two bytes
    // The damaged table does not cost the model: names before the cut are kept, and the incomplete
    // one becomes an empty entry, so indices still match the meshes.
    ASSERT_TRUE(field.AdoptCommonModel(bytes.data(), bytes.size()));
    const auto& names = field.CommonNames();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(*names[0], "crate");
    EXPECT_FALSE(names[1].has_value());
    EXPECT_EQ(*names[2], "lamp");
    EXPECT_FALSE(names[3].has_value());
    fieldbuild::Field f = RoomField();
    fieldbuild::Object lamp;
    lamp.model = "lamp";
    fieldbuild::Object unnamed;  // an empty model name matches no null entry
    f.objects = {lamp, unnamed};
    ASSERT_TRUE(Adopt(f));
    EXPECT_TRUE(field.Objects()[0].UsesCommonModel());
    // The index counts the nameless entry too: lamp is the third mesh, not the second name.
    EXPECT_EQ(field.Objects()[0].MeshIndex(), 2);
    EXPECT_FALSE(field.Objects()[1].UsesCommonModel());
    EXPECT_EQ(field.FindCommonMesh("crate"), 0);
    // Not a model at all.
    const uint8_t junk[] = {'Q', 'V', 'F', ' ', 0, 0};
    EXPECT_FALSE(field.AdoptCommonModel(junk, sizeof junk));
    // A refused model also drops the names of the one adopted before.
    EXPECT_TRUE(field.CommonNames().empty());
}

// Loading through the loader queue from the archives, as the in-game screen does.
class FieldLoadTest : public FieldTest {
protected:
    // Writes archives 002 and 004 with the chosen parts left out. The texture is nested twice: the
    // picture lies in a package, which is itself an entry of archive 002.
    void WriteArchives(bool withPackage, bool withField) {
        // 2 x 2 pixels of three bytes make the 12 bytes of picture data.
        const std::vector<uint8_t> png =
            rendertest::MakePng(2, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(12, 9));
        ArchiveWriter package;
        package.Add(std::u16string(u"wall.dds"), png);
        std::vector<uint8_t> packageImage, textures, fields;
        package.Build(&packageImage);
        ArchiveWriter archive002;
        if (withPackage)
            archive002.Add(std::u16string(u"roompack.dat"), packageImage);
        // Keeps the archive from being empty when the package is left out, so that case tests a
        // missing entry.
        archive002.Add(std::u16string(u"unused.dat"), packageImage);
        archive002.Build(&textures);
        ArchiveWriter archive004;
        archive004.Add(std::u16string(u"room.qvf"), qvf::Write(RoomModel()));
        if (withField)
            archive004.Add(std::u16string(u"room.fld"), fieldbuild::WriteField(RoomField()));
        qvf::Model common;
        common.materials = {{"", {}}};
        common.meshes = {qvf::Mesh{{Triangle(1, 1, 1, 1)}}};
        common.meshNames = {"crate"};
        archive004.Add(std::u16string(u"fieldcommon.qvf"), qvf::Write(common));
        archive004.Build(&fields);
        folder.Write("002", textures);
        folder.Write("004", fields);
    }

    rendertest::ResourceFolder folder;
    platform::headless::HeadlessClock clock;
};

TEST_F(FieldLoadTest, TheCommonAndFieldLoadersFillTheField) {
    WriteArchives(true, true);
    TlLoaderQueue queue;
    // The loaders are handed to the queue and not deleted here.
    queue.Append(new ActionFieldCommonLoader(&field));
    queue.Append(new ActionFieldLoader(&field, "room", "roompack", &clock));
    while (!queue.Step()) {
    }
    EXPECT_EQ(queue.GetLastResult(), 0);
    EXPECT_EQ(field.CommonNames().size(), 1u);
    EXPECT_EQ(field.Model().meshCount, 1);
    EXPECT_EQ(field.Materials().size(), 2u);
    // The model asks for wall.tga and the package holds wall.dds, so the lookup must not depend on
    // the extension.
    EXPECT_FALSE(field.Model().materials[0].texture.IsEmpty());
    // No sleep means that the first attempt succeeded.
    EXPECT_EQ(clock.slept_ms(), 0);
}

TEST_F(FieldLoadTest, AFieldThatCanNotBeReadFailsTheNodeAfterBoundedRetries) {
    struct Case {
        const char* name;
        bool package, fieldFile;
        const char* fieldName;
    };
    const Case cases[] = {
        {"no field file", true, false, "room"},
        {"no texture package", false, true, "room"},
        {"no model", true, true, "nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteArchives(c.package, c.fieldFile);
        // The clock adds up over the cases, so each one measures the difference.
        const int64_t sleptBefore = clock.slept_ms();
        TlLoaderQueue queue;
        ActionFieldLoader* loader = new ActionFieldLoader(&field, c.fieldName, "roompack", &clock);
        queue.Append(loader);
        queue.Append(new ActionFieldCommonLoader(&field));  // never runs: the pass ends
        while (!queue.Step()) {
        }
        EXPECT_EQ(queue.GetLastResult(), ActionFieldLoader::kResultFieldMissing);
        // Waiting happens between attempts only, so there is one delay fewer than attempts.
        EXPECT_EQ(clock.slept_ms() - sleptBefore, (ActionFieldLoader::kMaxAttempts - 1) *
                                                      int64_t(ActionFieldLoader::kRetryDelayMs));
        // In the first case the model file itself is present, but a failed load must not leave it
        // in the field without its field file.
        EXPECT_EQ(field.Model().meshCount, 0);
        EXPECT_TRUE(field.Materials().empty());
        EXPECT_TRUE(field.CommonNames().empty());
    }
}

}  // namespace
