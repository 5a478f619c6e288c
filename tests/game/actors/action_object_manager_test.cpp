/*
 * Runs an ActionObjectManager one frame at a time and reads back which objects it updated and in
 * what order. The objects write their names to a log shared through the fixture, and a test steers
 * them by a public enable flag or a callback run inside their update. New objects wait in an added
 * list and move to the active list in a later update, so several tests run one frame first to get
 * them there. The last test drives TlList alone, to pin how its node pool is searched.
 */
#include "game/actors/action_object_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/field/camera.h"
#include "game/field/draw_list.h"

namespace {

// An object that logs its updates and can act during them.
class LoggingObject : public ActionObjectBase {
public:
    LoggingObject(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    void Update(DrawList&, CameraManager&) override {
        // The name goes in before the callback runs, so an object that disables itself during its
        // update still shows up in that frame.
        log_->push_back(name_);
        if (onUpdate)
            onUpdate();
    }
    bool IsEnable() const override { return enabled; }
    void SetEnable(bool enable) override { enabled = enable; }

    bool enabled = true;
    std::function<void()> onUpdate;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class ObjectManagerTest : public ::testing::Test {
protected:
    // Add needs the nodes of these pools; the Clear test shows it returning false once Release has
    // taken them away.
    void SetUp() override { manager.InitPools(); }
    LoggingObject* Make(const std::string& name) {
        // The fixture owns the objects and the manager is handed raw pointers. Each object has its
        // own allocation, so those pointers stay valid when the vector grows.
        objects.push_back(std::make_unique<LoggingObject>(name, &log));
        return objects.back().get();
    }
    std::vector<std::string> Frame() {
        log.clear();
        manager.Update(drawList, camera);
        return log;
    }

    ActionObjectManager manager;
    DrawList drawList;
    CameraManager camera;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<LoggingObject>> objects;
};

using Names = std::vector<std::string>;

TEST_F(ObjectManagerTest, AnObjectAddedInAFrameIsFirstUpdatedInTheNextAfterTheActiveOnes) {
    LoggingObject* a = Make("a");
    LoggingObject* b = Make("b");
    ASSERT_TRUE(manager.Add(a));
    EXPECT_EQ(a->GetManager(), &manager);
    EXPECT_EQ(Frame(), Names{"a"});  // the added pass
    // a's update adds b: b waits for the next frame's added pass, after every active object.
    a->onUpdate = [&] {
        manager.Add(b);
        a->onUpdate = nullptr;
    };
    EXPECT_EQ(Frame(), Names{"a"});
    EXPECT_EQ(Frame(), (Names{"a", "b"}));
    EXPECT_EQ(Frame(), (Names{"a", "b"}));
    EXPECT_EQ(manager.ActiveCount(), 2);
    EXPECT_EQ(manager.AddedCount(), 0);
}

TEST_F(ObjectManagerTest, ADisabledObjectLeavesInTheSamePassAndKeepsTheOthersInOrder) {
    LoggingObject* a = Make("a");
    LoggingObject* b = Make("b");
    LoggingObject* c = Make("c");
    for (LoggingObject* o : {a, b, c})
        manager.Add(o);
    // Moves all three to the active list, so the removal below happens in the active pass and not
    // in the added one.
    Frame();
    a->onUpdate = [&] { a->enabled = false; };
    // a is dropped during this pass, yet b and c still get their update: taking a out does not cut
    // the walk short.
    EXPECT_EQ(Frame(), (Names{"a", "b", "c"}));
    EXPECT_EQ(a->GetManager(), nullptr);
    EXPECT_EQ(Frame(), (Names{"b", "c"}));
    EXPECT_EQ(manager.ActiveCount(), 2);
}

// An enemy added and disabled within one frame must not keep naming the manager.
TEST_F(ObjectManagerTest, TheAddedPassUnmanagesEveryObjectItDrops) {
    LoggingObject* a = Make("a");
    manager.Add(a);
    a->enabled = false;
    // An object disabled beforehand still gets this one update before the pass drops it.
    EXPECT_EQ(Frame(), Names{"a"});
    EXPECT_EQ(a->GetManager(), nullptr);
    EXPECT_EQ(manager.ActiveCount(), 0);
    EXPECT_EQ(Frame(), Names{});
}

TEST_F(ObjectManagerTest, TwoHundredFiftySixActiveObjectsRefuseTheNextUntilOneLeaves) {
    std::vector<LoggingObject*> active;
    for (int i = 0; i < 256; ++i) {
        active.push_back(Make(std::to_string(i)));
        ASSERT_TRUE(manager.Add(active.back()));
    }
    // Moves the objects out of the added list, so the refusal below comes from the active count
    // and not from a full added list.
    Frame();
    ASSERT_EQ(manager.ActiveCount(), 256);
    LoggingObject* extra = Make("extra");
    EXPECT_FALSE(manager.Add(extra));
    EXPECT_EQ(extra->GetManager(), nullptr);
    active[7]->enabled = false;
    Frame();
    EXPECT_TRUE(manager.Add(extra));
    Frame();
    EXPECT_EQ(manager.ActiveCount(), 256);
    EXPECT_EQ(log.back(), "extra");
}

// More adds than added-list nodes between two updates: the surplus is refused, and a
// refused object is not told it has a manager.
TEST_F(ObjectManagerTest, AnAddThatFindsNoFreeNodeIsRefusedWithoutSettingTheManager) {
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(manager.Add(Make(std::to_string(i))));
    LoggingObject* surplus = Make("surplus");
    EXPECT_FALSE(manager.Add(surplus));
    EXPECT_EQ(surplus->GetManager(), nullptr);
    EXPECT_EQ(Frame().size(), 256u);
}

TEST_F(ObjectManagerTest, ClearDisablesAndUnmanagesActiveAndAddedObjects) {
    LoggingObject* a = Make("a");
    LoggingObject* b = Make("b");
    manager.Add(a);
    // Puts a on the active list; b, added afterwards, is still on the added list when Clear runs.
    Frame();
    manager.Add(b);
    manager.Clear();
    for (LoggingObject* o : {a, b}) {
        EXPECT_FALSE(o->enabled);
        EXPECT_EQ(o->GetManager(), nullptr);
    }
    EXPECT_EQ(Frame(), Names{});
    manager.Release();
    EXPECT_FALSE(manager.Add(a));  // no pool after Release
}

TEST(TlListTest, TheSearchForAFreeNodeStartsAfterTheLastOneHandedOut) {
    TlList<int> list;
    EXPECT_EQ(list.AllocNode(), nullptr);  // no pool before InitPool
    list.InitPool();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list.PushBack(i));
    EXPECT_EQ(list.Cursor(), 3);
    list.Unlink(list.First());  // node 0 is free again, but the cursor moves on
    ASSERT_TRUE(list.PushBack(3));
    EXPECT_EQ(list.Cursor(), 4);
    std::vector<int> order;
    for (auto* node = list.First(); node != list.End(); node = node->next)
        order.push_back(node->element);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Cursor(), 0);
    // InitPool without a size gives 256 nodes, and Clear keeps the pool while it resets the
    // cursor.
    EXPECT_EQ(list.Capacity(), 256);
}

}  // namespace
