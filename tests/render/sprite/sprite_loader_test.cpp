// Sprite projects registered by loader nodes on the real task worker while the game thread
// keeps looking the projects up, as the in-game screen does while it draws.
#include <gtest/gtest.h>

#include "render/sprite/resource_manager.h"
#include "render/sprite/sprite_bridge.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/loader_queue.h"
#include "tests/render/render_env.h"
#include "tests/render/sprite/sprite_fixture.h"
#include "tests/support/worker_fixture.h"
#include "tools/pack/archive_writer.h"

namespace {

class SpriteLoaderWorker : public testsupport::TaskWorkerTestBase {};

TEST_F(SpriteLoaderWorker, ProjectsArriveWhileTheGameThreadLooks) {
    InitializeTrigTables();
    rendertest::ResourceFolder folder;
    ArchiveWriter sprites;
    for (const char16_t* name : {u"a.ssbp", u"b.ssbp", u"c.ssbp"})
        sprites.Add(std::u16string(name), spritetest::Bake(spritetest::kWalkSource));
    std::vector<uint8_t> image;
    ASSERT_TRUE(sprites.Build(&image));
    folder.Write("004", image);
    ArchiveWriter textures;
    ASSERT_TRUE(textures.Build(&image));
    folder.Write("002", image);

    ss::ResourceManager manager;
    char names[3][32] = {};
    TlLoaderQueue queue;
    queue.PushBatch({new SSResourceLoader(&manager, "chara/a.ssbp", "chara.ctpk", names[0], 32),
                     new SSResourceLoader(&manager, "chara/b.ssbp", "chara.ctpk", names[1], 32),
                     new SSResourceLoader(&manager, "chara/none.ssbp", "chara.ctpk"),
                     new SSResourceLoader(&manager, "chara/c.ssbp", "chara.ctpk", names[2], 32)});
    // The game thread reads the table while the worker fills it.
    ASSERT_TRUE(testsupport::WaitFor([&] {
        (void)manager.Count();
        if (auto project = manager.Find("a")) {
            EXPECT_EQ(project->data.packs.size(), 1u);
        }
        return queue.IsEmpty();
    }));
    WaitForWorker();
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "b");
    EXPECT_STREQ(names[2], "c");
    EXPECT_EQ(manager.Count(), 3u);
    EXPECT_EQ(queue.GetLastResult(), 0);
    manager.ReleaseAll();
    CArchiveDirectionManager::GetInstance().Release();
}

}  // namespace
