// The members every screen shares that their own layers define: the debug-item chain of a
// screen, and the area maps and save-data record the screen system holds by declaration.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/loader_queue.h"
#include "ui/debug_screen_item.h"
#include "ui/held_object.h"
#include "ui/screen_base.h"
#include "ui/screen_load_finish_loader.h"
#include "ui/screen_system.h"

using Log = std::vector<std::string>;

// The ui library never links the game or the menus, so this test binary defines the two
// records itself, with just what the screen system uses of them.
class AreaMap {
public:
    explicit AreaMap(Log* log) : log_(log) {}
    ~AreaMap() { log_->push_back("AreaMap.delete"); }

private:
    Log* log_;
};

class CommonData {
public:
    explicit CommonData(Log* log) : log_(log) {}
    ~CommonData() { log_->push_back("CommonData.delete"); }
    void Reset() { log_->push_back("CommonData.Reset"); }

private:
    Log* log_;
};

namespace {

class LoggingItem : public DebugScreenItem {
public:
    LoggingItem(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
    ~LoggingItem() override { log_->push_back(name_ + ".delete"); }
    // As a container does: its children go first.
    void ReleaseChildren() override {
        log_->push_back(name_ + ".ReleaseChildren");
        for (DebugScreenItem* child : children) {
            child->ReleaseChildren();
            delete child;
        }
        children.clear();
    }
    std::vector<DebugScreenItem*> children;

private:
    Log* log_;
    std::string name_;
};

// A screen that keeps the default Unload.
class PlainScreen : public ScreenBase {
public:
    using ScreenBase::ScreenBase;
    ~PlainScreen() override { log->push_back("screen.delete"); }
    void Update() override { alive = 0; }
    Log* log = nullptr;
};

TEST(ScreenMembersTest, TheDefaultUnloadReleasesTheDebugChainInTheClosingPass) {
    ScreenSystem system;
    system.Init(nullptr);
    Log log;
    TlLoaderQueue queue;
    auto* screen = new PlainScreen(&system);
    screen->log = &log;
    auto* container = new LoggingItem(&log, "C");
    container->children = {new LoggingItem(&log, "c1"), new LoggingItem(&log, "c2")};
    screen->AddDebugItem(new LoggingItem(&log, "A"));
    screen->AddDebugItem(new LoggingItem(&log, "B"));
    screen->AddDebugItem(container);
    ASSERT_NE(screen->GetDebugItems(), nullptr);
    // A finish node still queued keeps the screen object, not its items.
    queue.Append(new ScreenLoadFinishLoader(screen));
    system.PushScreen(screen);
    system.Update();
    EXPECT_EQ(log, (Log{"A.ReleaseChildren", "A.delete", "B.ReleaseChildren", "B.delete",
                        "C.ReleaseChildren", "c1.ReleaseChildren", "c1.delete",
                        "c2.ReleaseChildren", "c2.delete", "C.delete"}));
    EXPECT_EQ(screen->GetDebugItems(), nullptr);
    EXPECT_EQ(system.GetDeferredCount(), 1);

    log.clear();
    queue.Step();
    system.Update();
    EXPECT_EQ(log, (Log{"screen.delete"}));
}

TEST(ScreenMembersTest, AScreenDeletedWithItsChainStillGivesTheItemsBack) {
    Log log;
    ScreenSystem system;
    auto* screen = new PlainScreen(&system);
    screen->log = &log;
    screen->AddDebugItem(new LoggingItem(&log, "A"));
    delete screen;
    EXPECT_EQ(log, (Log{"screen.delete", "A.ReleaseChildren", "A.delete"}));
}

TEST(ScreenMembersTest, HeldObjectsDeleteWhatTheyHoldExactlyOnce) {
    Log log;
    {
        HeldObject<AreaMap> empty;
        EXPECT_FALSE(empty);
        EXPECT_EQ(empty.Get(), nullptr);
        empty.Reset();  // harmless

        HeldObject<AreaMap> first(std::make_unique<AreaMap>(&log));
        ASSERT_TRUE(first);
        AreaMap* map = first.Get();
        HeldObject<AreaMap> second = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_EQ(second.Get(), map);
        EXPECT_TRUE(log.empty());
        second = HeldObject<AreaMap>(std::make_unique<AreaMap>(&log));
        EXPECT_EQ(log, (Log{"AreaMap.delete"}));
    }
    EXPECT_EQ(log, (Log{"AreaMap.delete", "AreaMap.delete"}));
}

TEST(ScreenMembersTest, InitResetsTheSaveDataOnceItIsSet) {
    Log log;
    {
        ScreenSystem system;
        EXPECT_EQ(system.GetAreaMap(), nullptr);
        EXPECT_EQ(system.GetSaveData(), nullptr);
        system.Init(nullptr);  // nothing to reset yet

        system.SetAreaMap(std::make_unique<AreaMap>(&log));
        system.SetSaveData(std::make_unique<CommonData>(&log));
        EXPECT_NE(system.GetAreaMap(), nullptr);
        EXPECT_NE(system.GetSaveData(), nullptr);
        EXPECT_TRUE(log.empty());
        system.Init(nullptr);
        EXPECT_EQ(log, (Log{"CommonData.Reset"}));
    }
    // At exit the members go with the system.
    EXPECT_EQ(log, (Log{"CommonData.Reset", "CommonData.delete", "AreaMap.delete"}));
}

}  // namespace
