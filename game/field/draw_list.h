#pragma once

// The actors' draw list, rebuilt every frame: actors append their draw nodes during the
// update, the screen sorts the list by key (largest first) and draws it in two passes, every
// shadow first and then every body. Each operation holds the list's lock.

#include <mutex>

#include "game/actors/tl_list.h"

class CameraManager;
class RenderContext;
class TextureImage;

// A draw-list entry; each actor embeds its node and keeps it alive while listed.
class DrawListNode {
public:
    DrawListNode() = default;
    virtual ~DrawListNode() = default;

    // The body (second pass).
    virtual void Draw(RenderContext& context, CameraManager& camera) = 0;
    // The ground shadow (first pass); none by default.
    virtual void DrawShadow(RenderContext& context, TextureImage* shadowTexture) {
        (void)context;
        (void)shadowTexture;
    }
    // As a rule the owner's position z minus its draw priority.
    virtual float GetSortKey() const = 0;
    // 1 when this key is below the other's, -1 when above, 0 otherwise.
    int Compare(const DrawListNode& other) const {
        const float mine = GetSortKey();
        const float theirs = other.GetSortKey();
        if (mine < theirs)
            return 1;
        if (mine > theirs)
            return -1;
        return 0;
    }
};

// The locked pooled list of draw nodes (at most 256 a frame; further adds are dropped).
class DrawList : public TlList<DrawListNode*> {
public:
    DrawList() = default;

    // False when the pool is exhausted (the node is not listed).
    bool Add(DrawListNode* node);
    void Clear();
    // Descending by key; of two equal keys the later-added node comes first. A recursive
    // merge sort over the next links, relinking in place without extra memory.
    void Sort();
    // Alpha blending, textures on with an identity UV matrix; then every shadow, then every
    // body, in list order.
    void Draw(RenderContext& context, CameraManager& camera, TextureImage* shadowTexture);

    // When false the operations run without the lock (the screen's set-up decides).
    void SetUseLock(bool useLock) { useLock_ = useLock; }
    bool IsBusy() const { return busy_; }

private:
    class Guard;

    std::mutex lock_;
    bool useLock_ = true;
    bool busy_ = false;
};
