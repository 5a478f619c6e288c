/*
 * Runs field objects through a real field instead of building them alone. The fixture loads a
 * small common model, each test then adopts a room whose objects are written to bytes and read
 * back, and the checks look at the objects before and after field updates. The common model goes
 * in before the objects, whose model names are matched against its mesh names. Hooks, sprites and
 * the camera are test doubles that record or script what the objects ask of them, while the draw
 * list shows what an update would draw.
 */
#include "game/actors/objects/field_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/field/action_field.h"
#include "game/field/draw_list.h"
#include "tests/game/support/actor_fakes.h"
#include "tests/render/render_env.h"
#include "tools/fieldbuild/field_writer.h"
#include "tools/qvf/qvf_writer.h"

namespace {

using actortest::ListeningCamera;
using actortest::RecordingHooks;
using actortest::ScriptedSpriteSource;

// The three vertices lie at x = 0, 1 and 2 on one line, so the shape covers no area. That is
// enough here, because the tests read object state and draw list entries, not pixels.
qvf::Shape Triangle() {
    qvf::Shape s;
    for (int i = 0; i < 3; ++i)
        s.vertices.push_back({{float(i), 0, 0}, {0, 1, 0}, {0, 0}, {1, 1, 1, 1}});
    return s;
}

// Fills in only the name and the model; hooks and arguments keep their defaults until a test sets
// them. An empty model leaves the object without a mesh or sprite of its own.
fieldbuild::Object Placed(const char* name, const char* model = "") {
    fieldbuild::Object o;
    o.name = name;
    o.model = model;
    return o;
}

// GoogleTest builds a new fixture for each test, so recorded hook calls, played sounds and adopted
// objects do not carry over from one test to the next.
class FieldObjectTest : public ::testing::Test {
protected:
    // The pools come first, before any model is read. A failed ASSERT in SetUp also keeps the test
    // body from running, so no test works on a field without its common model.
    void SetUp() override {
        rendertest::EnsurePools();
        qvf::Model common;
        common.materials = {{"", {}}};
        // Three equal meshes, told apart only by the names below. A name's place in that list is
        // its mesh index, so "crate" is 0, "ikey" 1 and "lamp" 2.
        common.meshes.assign(3, qvf::Mesh{{Triangle()}});
        common.meshNames = {"crate", "ikey", "lamp"};
        const std::vector<uint8_t> bytes = qvf::Write(common);
        ASSERT_TRUE(field.AdoptCommonModel(bytes.data(), bytes.size()));
        drawList.InitPool();
    }

    // A room of one material and one mesh holding the objects.
    void Adopt(const std::vector<fieldbuild::Object>& objects) {
        qvf::Model model;
        model.materials = {{"", {}}};
        model.meshes = {qvf::Mesh{{Triangle()}}};
        const std::vector<uint8_t> bytes = qvf::Write(model);
        // The room model is read before the field file, whose one mesh and one material describe
        // that model.
        ASSERT_TRUE(field.Model().ReadBytes(bytes.data(), bytes.size()));
        fieldbuild::Field f;
        fieldbuild::Material plain;
        plain.name = "plain";
        f.materials = {plain};
        f.meshes = {fieldbuild::Mesh{"room", true, 0}};
        // One colour of four values for each vertex of Triangle, 12 values in all. A change to the
        // vertex count there has to be matched here.
        for (int v = 0; v < 3; ++v)
            f.baseColours.insert(f.baseColours.end(), {1, 1, 1, 1});
        f.objects = objects;
        const std::vector<uint8_t> file = fieldbuild::WriteField(f);
        std::string error;
        ASSERT_TRUE(field.AdoptFieldFile(file.data(), file.size(), &error)) << error;
    }

    // The index follows the order of the list given to Adopt, so Object(0) is the first object
    // placed.
    FieldObject& Object(size_t i) { return field.Objects()[i]; }

    ActionField field;
    DrawList drawList;
    ListeningCamera camera;
    RecordingHooks hooks;
};

// Records lie one after another in the file, so a misread count would shift all that follows. The
// count of -1 is kept as read but treated as no arguments, and the second record proves that
// reading went on at the right byte.
TEST_F(FieldObjectTest, ANegativeArgumentCountReadsNoneAndTheNextRecordFollows) {
    fieldbuild::Object first = Placed("first");
    // Writes a count that disagrees with the empty argument list, which the writer would not
    // produce by itself.
    first.argumentCountOverride = -1;
    fieldbuild::Object second = Placed("second");
    second.eventHook = "OnSecond";
    second.arguments = {"a", "b"};
    Adopt({first, second});
    ASSERT_EQ(field.Objects().size(), 2u);
    EXPECT_EQ(Object(0).ArgumentCount(), -1);
    EXPECT_TRUE(Object(0).Arguments().empty());
    EXPECT_STREQ(Object(1).Name(), "second");
    EXPECT_STREQ(Object(1).EventHook(), "OnSecond");
    ASSERT_EQ(Object(1).Arguments().size(), 2u);
    EXPECT_STREQ(Object(1).Arguments()[1].data(), "b");
}

// The hook receives the object's name, the text "Player" and then the object's own arguments, cut
// after the eighth. Twelve arguments therefore arrive as arg0 to arg7, ten texts in total.
TEST_F(FieldObjectTest, AnEventHookGetsTheNamePlayerAndAtMostEightArguments) {
    fieldbuild::Object many = Placed("door");
    many.eventHook = "OpenDoor";
    for (int i = 0; i < 12; ++i)
        many.arguments.push_back("arg" + std::to_string(i));
    fieldbuild::Object two = Placed("box");
    two.eventHook = "OpenBox";
    two.arguments = {"x", "y"};
    Adopt({many, two, Placed("nothing")});
    Object(0).StartEventHook(hooks);
    Object(1).StartEventHook(hooks);
    Object(2).StartEventHook(hooks);  // no hook: nothing starts
    ASSERT_EQ(hooks.calls.size(), 2u);
    // The flag tells a started hook from one called for its answer; the check hook test expects
    // false here.
    EXPECT_TRUE(hooks.calls[0].started);
    EXPECT_EQ(hooks.calls[0].function, "OpenDoor");
    std::vector<std::string> expected = {"door", "Player"};
    for (int i = 0; i < 8; ++i)
        expected.push_back("arg" + std::to_string(i));
    EXPECT_EQ(hooks.calls[0].arguments, expected);
    EXPECT_EQ(hooks.calls[1].arguments, (std::vector<std::string>{"box", "Player", "x", "y"}));
}

// Unlike an event hook, a check hook gets only the object's name and "Player", and its answer is
// needed at once as a number.
TEST_F(FieldObjectTest, ACheckHookGetsTwoTextsAndItsResultIsReadAsADecimal) {
    fieldbuild::Object o = Placed("chest");
    o.checkHook = "CheckChest";
    Adopt({o, Placed("plain")});
    struct Case {
        const char* result;
        int32_t value;
    };
    // Leading space and a sign are accepted, and reading stops at the first character that is no
    // digit, so " -12x" gives -12. Text without a leading number gives 0.
    const Case cases[] = {{" -12x", -12}, {"", 0}, {"abc", 0}, {"+7", 7}, {"1", 1}, {"12", 12}};
    for (const Case& c : cases) {
        hooks.results["CheckChest"] = c.result;
        EXPECT_EQ(Object(0).CallCheckHook(hooks), c.value) << c.result;
    }
    EXPECT_FALSE(hooks.calls.back().started);
    EXPECT_EQ(hooks.calls.back().arguments, (std::vector<std::string>{"chest", "Player"}));
    // An object without a check hook answers 0 without reaching the hooks at all, so the number of
    // recorded calls must not move.
    const size_t before = hooks.calls.size();
    EXPECT_EQ(Object(1).CallCheckHook(hooks), 0);
    EXPECT_EQ(hooks.calls.size(), before);
}

TEST_F(FieldObjectTest, ColourFadesArriveOnTheirLastFrameOrAtOnce) {
    Adopt({Placed("lamp")});
    FieldObject& o = Object(0);
    const float red[4] = {1, 0, 0, 0.5f};
    // A fade of zero frames sets the colour within the call, with no update needed.
    o.SetColorTo(red, 0);
    EXPECT_EQ(o.Colour()[1], 0.0f);
    EXPECT_EQ(o.ColourFramesLeft(), 0);
    const float blue[4] = {0, 0, 1, 1};
    o.SetColorTo(blue, 10);
    // Nine of the ten frames. An even fade from 1 to 0 would leave red at about 0.1 here, so the
    // bound of 0.05 catches a fade that arrives a frame early.
    for (int i = 0; i < 9; ++i)
        field.Update(drawList, camera);
    EXPECT_GT(o.Colour()[0], 0.05f);
    field.Update(drawList, camera);
    EXPECT_NEAR(o.Colour()[0], 0.0f, 1e-6f);
    EXPECT_NEAR(o.Colour()[2], 1.0f, 1e-6f);
    EXPECT_NEAR(o.Colour()[3], 1.0f, 1e-6f);
    // An eleventh update must leave the colour on its target and not step past it.
    field.Update(drawList, camera);
    EXPECT_NEAR(o.Colour()[2], 1.0f, 1e-6f);
}

// Disabling an object stops its lighting and drawing, but its movement and rotation still advance
// with each field update.
TEST_F(FieldObjectTest, MovesTurnsAndFadesRunWhileDisabled) {
    Adopt({Placed("cart")});
    FieldObject& o = Object(0);
    o.SetEnable(false);
    o.SetMoveTarget(0.5f, {1.5f, 0, 0});
    // The whole turn of 1 about z is spread over four frames, one more than the move needs, so it
    // is still running when the move ends.
    o.AddRotation({0, 0, 1}, 4);
    // 0.5 and 0.5, then the remaining 0.5 equals the speed and snaps.
    field.Update(drawList, camera);
    EXPECT_FLOAT_EQ(o.Position().x, 0.5f);
    field.Update(drawList, camera);
    EXPECT_FLOAT_EQ(o.Position().x, 1.0f);
    EXPECT_TRUE(o.IsMoving());
    field.Update(drawList, camera);
    // Compared exactly, because the last step sets the target itself instead of adding the speed
    // once more.
    EXPECT_EQ(o.Position().x, 1.5f);
    EXPECT_FALSE(o.IsMoving());
    EXPECT_TRUE(o.IsStopped());
    field.Update(drawList, camera);
    EXPECT_FLOAT_EQ(o.Rotation().z, 1.0f);
    EXPECT_EQ(o.RotationFramesLeft(), 0);
    // A disabled object takes no light and lists nothing.
    EXPECT_EQ(o.LightColour()[0], 1.0f);
    EXPECT_TRUE(drawList.Empty());
    // With zero frames the turn is added at once to the current rotation: 1 + 1 = 2.
    o.AddRotation({0, 0, 1}, 0);
    EXPECT_FLOAT_EQ(o.Rotation().z, 2.0f);
}

TEST_F(FieldObjectTest, TheSymbolBlinksTwicePerHundredFrames) {
    struct Case {
        float phase;
        int32_t cell;
    };
    // The values fit nine cells, 0 to 8, played in the first eighth of each half of the phase, at
    // 72 cells per unit. So 0.12 * 72 = 8.64 gives cell 8, 0.125 is back at 0, and 0.52, which is
    // 0.02 into the second half, gives 1.
    const Case cases[] = {{0.0f, 0}, {0.014f, 1}, {0.1f, 7},  {0.12f, 8}, {0.125f, 0},
                          {0.4f, 0}, {0.5f, 0},   {0.51f, 0}, {0.52f, 1}, {0.999f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FieldObject::SymbolCell(c.phase), c.cell) << c.phase;
    Adopt({Placed("sym", "itemsymbol")});
    FieldObject& o = Object(0);
    ASSERT_TRUE(o.IsItemSymbol());
    int blinks = 0;
    int previous = FieldObject::SymbolCell(o.SymbolPhase());
    for (int i = 0; i < 100; ++i) {
        field.Update(drawList, camera);
        const int cell = FieldObject::SymbolCell(o.SymbolPhase());
        // Counts only the change from cell 0 to another, so a blink that lasts several frames
        // counts once. The cell read before the loop lets a blink on the first update count too.
        blinks += (previous == 0 && cell != 0) ? 1 : 0;
        previous = cell;
        EXPECT_GE(o.SymbolPhase(), 0.0f);
        EXPECT_LT(o.SymbolPhase(), 1.0f);
    }
    EXPECT_EQ(blinks, 2);
}

// The model name alone selects what an object is: a name found in the common model takes that
// mesh, "itemsymbol" is a symbol without being there, and a name matching nothing has mesh index
// -1.
TEST_F(FieldObjectTest, ModelNamesDecideCommonMeshesSymbolsAndFootsteps) {
    Adopt({Placed("a", "crate"), Placed("b", "ikey"), Placed("c", "itemsymbol"),
           Placed("d", "ene_001"), Placed("e", "unknown")});
    EXPECT_TRUE(Object(0).UsesCommonModel());
    EXPECT_EQ(Object(0).MeshIndex(), 0);
    EXPECT_FALSE(Object(0).IsItemSymbol());
    EXPECT_TRUE(Object(1).UsesCommonModel());
    EXPECT_TRUE(Object(1).IsItemSymbol());  // a common prop whose name starts with "i"
    EXPECT_FALSE(Object(2).UsesCommonModel());
    EXPECT_TRUE(Object(2).IsItemSymbol());
    EXPECT_FALSE(Object(4).UsesCommonModel());
    EXPECT_EQ(Object(4).MeshIndex(), -1);
    // The common item symbol flashes towards dark grey as its phase wraps.
    const std::array<float, 4> atWrap = Object(1).DrawnColour();
    EXPECT_NEAR(atWrap[0], 0.2f, 1e-6f);
    EXPECT_NEAR(atWrap[3], 1.0f, 1e-6f);
    // Footsteps: the object named for its own sound plays 22, the others the field's.
    ScriptedSpriteSource sprites;
    // Keys are the sprite project and the animation name, and the value is the animation's length
    // in frames.
    sprites.frames["ene_001/0100_walk"] = 4;
    sprites.frames["crate/0100_walk"] = 4;
    field.AttachSpriteAnimation("ene_001", sprites, nullptr);
    field.AttachSpriteAnimation("crate", sprites, nullptr);
    field.SetFootstepKind(36);
    Object(3).PlayAnime("0100_walk", 0);
    Object(0).PlayAnime("0100_walk", 0);
    field.Update(drawList, camera);
    EXPECT_EQ(camera.Count(22), 1);
    EXPECT_EQ(camera.Count(36), 1);
}

// Sprites go to objects whose model name matches in full: "cha_00" does not reach "cha_001". Once
// attached, the sprite drives the shadow and the draw list entry, but only while the object is
// enabled.
TEST_F(FieldObjectTest, AnAttachedSpriteAdvancesCastsAShadowAndIsListedWhileActive) {
    Adopt({Placed("girl", "cha_00"), Placed("other", "cha_001"), Placed("ghost", "ene_010")});
    ScriptedSpriteSource sprites;
    sprites.missing = {"ene_010"};
    field.AttachSpriteAnimation("cha_00", sprites, nullptr);
    field.AttachSpriteAnimation("ene_010", sprites, nullptr);
    ASSERT_NE(Object(0).Sprite(), nullptr);
    EXPECT_EQ(Object(1).Sprite(), nullptr);
    EXPECT_EQ(Object(2).Sprite(), nullptr);  // the source has no such project
    EXPECT_EQ(Object(0).ShadowScale(), 10.0f);
    EXPECT_EQ(Object(2).ShadowScale(), 0.0f);
    Object(0).PlayAnime("0000_idle", 0);
    field.Update(drawList, camera);
    EXPECT_EQ(Object(0).Sprite()->CurrentFrame(), 1.0f);
    EXPECT_EQ(drawList.Count(), 1);
    // Emptied by hand, so that the check after the next update speaks for the disabled object
    // alone.
    drawList.Clear();
    Object(0).SetEnable(false);
    field.Update(drawList, camera);
    EXPECT_EQ(Object(0).Sprite()->CurrentFrame(), 1.0f);
    EXPECT_TRUE(drawList.Empty());
    // The sort key is z minus the draw priority.
    Object(0).SetPosition({0, 0, 4});
    Object(0).SetDrawPriority(1.5f);
    Object(0).SetEnable(true);
    field.Update(drawList, camera);
    ASSERT_EQ(drawList.Count(), 1);
    // 4 - 1.5 = 2.5.
    EXPECT_FLOAT_EQ(drawList.First()->element->GetSortKey(), 2.5f);
}

// The light scales the colour channels and leaves alpha alone, which is why the drawn colour falls
// to 0.2 while its fourth value stays 1.
TEST_F(FieldObjectTest, TheFieldTakesLightAboveTheObjectEachActiveFrame) {
    Adopt({Placed("lamp")});
    field.Update(drawList, camera);
    // No lights in the room: the ambient floor of 0.2.
    EXPECT_FLOAT_EQ(Object(0).LightColour()[0], 0.2f);
    EXPECT_FLOAT_EQ(Object(0).DrawnColour()[0], 0.2f);
    EXPECT_FLOAT_EQ(Object(0).DrawnColour()[3], 1.0f);
}

// A name has 32 bytes including its terminator, so 31 characters is the longest. A search text one
// character longer must fail and not match a shortened form; of two equal names the first placed
// is found.
TEST_F(FieldObjectTest, NamesAreFoundWithinTheirThirtyTwoBytes) {
    const std::string longest(31, 'n');
    Adopt({Placed(longest.c_str()), Placed("twin"), Placed("twin")});
    EXPECT_EQ(field.FindObject(longest.c_str()), &Object(0));
    EXPECT_EQ(field.FindObject((longest + "x").c_str()), nullptr);
    EXPECT_EQ(field.FindObject("twin"), &Object(1));
    EXPECT_EQ(field.FindObject("twi"), nullptr);
    EXPECT_EQ(field.FindObject("nobody"), nullptr);
}

TEST_F(FieldObjectTest, ReleaseEmptiesTheObject) {
    fieldbuild::Object o = Placed("door", "cha_00");
    o.arguments = {"x"};
    Adopt({o});
    ScriptedSpriteSource sprites;
    field.AttachSpriteAnimation("cha_00", sprites, nullptr);
    // Release empties the object but leaves it in the field's list, so it can still be read by
    // index until Clear removes it.
    Object(0).Release();
    EXPECT_FALSE(Object(0).IsEnable());
    EXPECT_EQ(Object(0).ArgumentCount(), 0);
    EXPECT_TRUE(Object(0).Arguments().empty());
    EXPECT_EQ(Object(0).Sprite(), nullptr);
    EXPECT_EQ(Object(0).GetPlayer(), nullptr);
    field.Clear();
    EXPECT_TRUE(field.Objects().empty());
}

}  // namespace
