/*
 * Checks DrawList's sort order, its fixed pool and its two draw passes, using nodes that carry a
 * constant key and a number. Each test calls InitPool before the first Add, and the sort tests
 * read the result back by walking from First() to End(). The list refers to the caller's nodes by
 * pointer, so they must stay at one address while it is in use. The draw test runs on the GL
 * fixture because drawing takes a render context.
 */
#include "game/field/draw_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "game/field/camera.h"
#include "render/render_context.h"
#include "tests/render/render_fixture.h"

namespace {

// Only nodes built with a log may be drawn: both draw methods write through log_, which is null by
// default. The sorting tests never draw, so they leave it out.
class KeyNode : public DrawListNode {
public:
    KeyNode(float key, int id, std::vector<std::string>* log = nullptr)
        : key_(key), id_(id), log_(log) {}
    void Draw(RenderContext&, CameraManager&) override {
        log_->push_back("body" + std::to_string(id_));
    }
    void DrawShadow(RenderContext&, TextureImage*) override {
        log_->push_back("shadow" + std::to_string(id_));
    }
    float GetSortKey() const override { return key_; }
    int Id() const { return id_; }

private:
    float key_;
    int id_;
    std::vector<std::string>* log_;
};

// The cast is valid only while each element in the list is a KeyNode.
std::vector<int> Order(DrawList& list) {
    std::vector<int> ids;
    for (auto* node = list.First(); node != list.End(); node = node->next)
        ids.push_back(static_cast<KeyNode*>(node->element)->Id());
    return ids;
}

// The previous links must mirror the next links after the sort.
void ExpectConsistentLinks(DrawList& list) {
    // End() is a sentinel that closes the ring, so the first node's prev is End() itself. For an
    // empty list the loop is skipped and End()->prev must again be End().
    auto* previous = list.End();
    for (auto* node = list.First(); node != list.End(); node = node->next) {
        ASSERT_EQ(node->prev, previous);
        previous = node;
    }
    EXPECT_EQ(list.End()->prev, previous);
}

TEST(DrawListSort, KeysDescendAndEqualKeysComeInReverseInsertionOrder) {
    struct Case {
        const char* name;
        std::vector<float> keys;
        std::vector<int> expected;
    };
    // Keys 5, 9, 1 belong to ids 0, 1, 2; descending they read 9, 5, 1, hence ids 1, 0, 2.
    const Case cases[] = {
        {"5, 9, 1", {5, 9, 1}, {1, 0, 2}},
        {"two equal keys", {3, 3}, {1, 0}},
        {"one node", {4}, {0}},
        {"three equal between others", {1, 2, 2, 2, 0}, {3, 2, 1, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        list.InitPool();
        std::vector<KeyNode> nodes;
        for (size_t i = 0; i < c.keys.size(); ++i)
            nodes.emplace_back(c.keys[i], int(i));
        // Adding waits until the vector has all its nodes, because a later emplace_back could
        // reallocate it and leave the list with dangling pointers.
        for (KeyNode& node : nodes)
            list.Add(&node);
        list.Sort();
        EXPECT_EQ(Order(list), c.expected);
        ExpectConsistentLinks(list);
    }
}

// The merge sort equals a stable sort, by descending key, of the reversed insertion order.
TEST(DrawListSort, MatchesAStableSortOfTheReversedInsertionOrder) {
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        // The count ranges from 0 to 256, so it can reach both an empty list and a full pool.
        const int count = int(random() % 257);
        std::vector<KeyNode> nodes;
        nodes.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            nodes.emplace_back(float(random() % 8), i);  // few keys: many ties
        DrawList list;
        list.InitPool();
        for (KeyNode& node : nodes)
            ASSERT_TRUE(list.Add(&node));
        list.Sort();
        std::vector<const KeyNode*> expected;
        // The backward walk sets the order of ties. Keys 2, 2, 1 give the reversed ids 2, 1, 0,
        // which the stable sort turns into 1, 0, 2.
        for (int i = count - 1; i >= 0; --i)
            expected.push_back(&nodes[size_t(i)]);
        std::stable_sort(expected.begin(), expected.end(), [](const KeyNode* a, const KeyNode* b) {
            return a->GetSortKey() > b->GetSortKey();
        });
        std::vector<int> ids;
        for (const KeyNode* node : expected)
            ids.push_back(node->Id());
        ASSERT_EQ(Order(list), ids) << "round " << round;
        ExpectConsistentLinks(list);
    }
}

TEST(DrawListAdd, The257thNodeOfAFrameIsDropped) {
    DrawList list;
    list.InitPool();
    std::vector<KeyNode> nodes;
    for (int i = 0; i < 257; ++i)
        nodes.emplace_back(0.0f, i);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(list.Add(&nodes[size_t(i)]));
    EXPECT_FALSE(list.Add(&nodes[256]));
    EXPECT_EQ(list.Count(), 256);
    // Clear makes the pool's entries available again, so the node refused above now fits.
    list.Clear();
    EXPECT_TRUE(list.Add(&nodes[256]));
    EXPECT_FALSE(list.IsBusy());
}

class DrawListDraw : public rendertest::GlTest {};

TEST_F(DrawListDraw, EveryShadowIsDrawnBeforeAnyBody) {
    DrawList list;
    list.InitPool();
    std::vector<std::string> log;
    KeyNode near(1.0f, 0, &log), far(9.0f, 1, &log);
    list.Add(&near);
    list.Add(&far);
    list.Sort();
    CameraManager camera;
    list.Draw(GetRenderContext(), camera, nullptr);
    // Node 1 has key 9 against 1, so it leads in both passes although it was added second.
    EXPECT_EQ(log, (std::vector<std::string>{"shadow1", "shadow0", "body1", "body0"}));
    EXPECT_EQ(GetRenderContext().useTexture, 1);
}

}  // namespace
