// The item dialog behind the in-game screen's item-menu link.

#include "game/inventory/item_menu_part.h"

#include <gtest/gtest.h>

#include <memory>

#include "runtime/loader_queue.h"
#include "tests/game/area_map/area_map_fixture.h"
#include "tests/game/inventory/item_dialog_fixture.h"

namespace {

// The part is built in SetUp after the base fixture's own SetUp, because its constructor takes the
// fixture's links and drawer; the unique_ptr allows that late construction.
class ItemMenuPartTest : public itemtest::ItemDialogTest {
protected:
    void SetUp() override {
        ItemDialogTest::SetUp();
        held = std::make_unique<ItemMenuPart>(links, drawer);
    }
    std::unique_ptr<ItemMenuPart> held;
    ItemMenuPart& part() { return *held; }
};

TEST_F(ItemMenuPartTest, TheGameSaveKeepsTheContentsAndRefusesSlotIdsOfOtherThings) {
    part().Dialog().AddItem(4);
    // Ids map to flags by range: key items start at 16, so 20 sets key flag 4, and documents start
    // at 48, so 70 sets document flag 22.
    part().Dialog().GetItem(20, false);
    part().Dialog().GetItem(70, false);
    GameSaveData saved;
    part().StoreSave(saved);
    EXPECT_EQ(saved.itemSlots, (std::array<int32_t, 8>{4, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(saved.keyItemFlags[4], 1);
    EXPECT_EQ(saved.documentFlags[22], 1);

    ItemMenuPart other(links, drawer);
    // Only -1 and ids 0 to 15 may sit in a slot. 15 is the last one kept; 16 and 112 lie above the
    // range and -7 below it, so they read back as -1.
    saved.itemSlots = {4, 16, -7, 15, 112, -1, 2, 0x7FFFFFFF};
    other.RestoreSave(saved);
    GameSaveData stored;
    other.StoreSave(stored);
    EXPECT_EQ(stored.itemSlots, (std::array<int32_t, 8>{4, -1, -1, 15, -1, -1, 2, -1}));
    EXPECT_TRUE(other.Dialog().IsHaveItem(20));
    EXPECT_TRUE(other.Dialog().IsHaveItem(70));
}

TEST_F(ItemMenuPartTest, TheRoomMarkerGoesToTheAreaMapsCurrentPosition) {
    // field1a's own mesh, centred at model (-2, 3): the page position (20, 30).
    areamaptest::BytesReader reader(areamaptest::MapBytes({"field1a"}, {{-3, 2, -1, 4}}));
    ASSERT_TRUE(areaMap.ReadMap(1, reader.Get()));
    const int32_t room = AreaMap::FindRoom("field1a");
    areaMap.SetCurrentRoom(room);
    part().PlaceRoomMarker(room);
    // Model x changes sign on the page: -2 becomes 20, while y 3 becomes 30.
    EXPECT_EQ(part().Dialog().MapOffset().x, 20.0f);
    EXPECT_EQ(part().Dialog().MapOffset().y, 30.0f);
    EXPECT_EQ(part().Dialog().MapIndex(), 1);
    // The offset is already at the target, yet the move still starts a pan.
    part().MoveRoomMarker(room);
    EXPECT_TRUE(part().Dialog().IsPanning());
    EXPECT_EQ(part().Dialog().PanTarget().x, 20.0f);
}

TEST_F(ItemMenuPartTest, ItsTexturesJoinTheScreensBatch) {
    std::vector<TlLoaderNode*> batch;
    part().AppendResources(batch);
    ASSERT_EQ(batch.size(), 6u);
    EXPECT_EQ(batch[0]->GetType(), TlLoaderNode::kTypePackage);
    EXPECT_EQ(batch[2]->GetType(), TlLoaderNode::kTypeClose);
    EXPECT_EQ(batch[3]->GetType(), TlLoaderNode::kTypePackage);
    EXPECT_EQ(batch[5]->GetType(), TlLoaderNode::kTypeClose);
    // No loader queue receives these nodes, so the test deletes them itself.
    for (TlLoaderNode* node : batch)
        delete node;
    part().ReleaseResources();
}

}  // namespace
