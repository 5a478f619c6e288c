/*
 * Checks that two projects hold the same cell maps, cells, packs and effect files, walking both in
 * step and matching items by position, so the same items in another order count as a difference.
 * Sizes are asserted before the elements are visited, which keeps the indexing into the second
 * project in range. Animation records pass through a filter that drops the presence bits on both
 * sides. The layout and the frame spans are not compared, because a project read from an older
 * layout comes back from the writer as kV4.
 */
#pragma once

// Field-by-field comparison of two decoded projects, for round trips through the baker. The
// presence bits of the records are left out (a writer sets them from the defaults it
// writes); everything a player reads is compared.

#include <gtest/gtest.h>

#include "render/sprite/ssbp_data.h"

namespace spritetest {

// Takes the record by value, so clearing bits leaves the project's own record as it was. Of the
// flags just the hidden and the two flip bits survive; the other fields stay untouched and still
// count in the comparison.
inline ss::PartFrame WithoutPresenceBits(ss::PartFrame r) {
    r.flags &= ss::kFlagHidden | ss::kFlagFlipH | ss::kFlagFlipV;
    return r;
}

// A failed ASSERT returns from this function alone: the items after it go unchecked, and the
// calling test carries on. An EXPECT records the mismatch and goes on to the next field.
inline void ExpectSameProject(const ss::Project& a, const ss::Project& b) {
    ASSERT_EQ(a.cellMaps.size(), b.cellMaps.size());
    for (size_t i = 0; i < a.cellMaps.size(); ++i) {
        EXPECT_EQ(a.cellMaps[i].present, b.cellMaps[i].present);
        EXPECT_EQ(a.cellMaps[i].name, b.cellMaps[i].name);
        EXPECT_EQ(a.cellMaps[i].imagePath, b.cellMaps[i].imagePath);
        EXPECT_EQ(a.cellMaps[i].wrapMode, b.cellMaps[i].wrapMode);
        EXPECT_EQ(a.cellMaps[i].filterMode, b.cellMaps[i].filterMode);
    }
    ASSERT_EQ(a.cells.size(), b.cells.size());
    for (size_t i = 0; i < a.cells.size(); ++i) {
        const ss::Cell& x = a.cells[i];
        const ss::Cell& y = b.cells[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.cellMap, y.cellMap);
        EXPECT_EQ(x.x, y.x);
        EXPECT_EQ(x.y, y.y);
        EXPECT_EQ(x.width, y.width);
        EXPECT_EQ(x.height, y.height);
        EXPECT_EQ(x.pivotX, y.pivotX);
        EXPECT_EQ(x.pivotY, y.pivotY);
        EXPECT_EQ(x.u2, y.u2);
    }
    ASSERT_EQ(a.packs.size(), b.packs.size());
    for (size_t k = 0; k < a.packs.size(); ++k) {
        const ss::AnimePack& x = a.packs[k];
        const ss::AnimePack& y = b.packs[k];
        EXPECT_EQ(x.name, y.name);
        ASSERT_EQ(x.parts.size(), y.parts.size());
        for (size_t i = 0; i < x.parts.size(); ++i) {
            EXPECT_EQ(x.parts[i].name, y.parts[i].name);
            EXPECT_EQ(x.parts[i].parent, y.parts[i].parent);
            EXPECT_EQ(x.parts[i].type, y.parts[i].type);
            EXPECT_EQ(x.parts[i].blend, y.parts[i].blend);
            EXPECT_EQ(x.parts[i].refname, y.parts[i].refname);
            EXPECT_EQ(x.parts[i].effectFileName, y.parts[i].effectFileName);
        }
        ASSERT_EQ(x.animations.size(), y.animations.size());
        for (size_t i = 0; i < x.animations.size(); ++i) {
            const ss::Animation& p = x.animations[i];
            const ss::Animation& q = y.animations[i];
            // Adds the pack and animation name to each failure up to the end of this pass, since
            // the line number alone would not tell which animation differs.
            SCOPED_TRACE(x.name + "/" + p.name);
            EXPECT_EQ(p.name, q.name);
            EXPECT_EQ(p.numFrames, q.numFrames);
            EXPECT_EQ(p.fps, q.fps);
            EXPECT_EQ(p.drawOrder, q.drawOrder);
            ASSERT_EQ(p.records.size(), q.records.size());
            for (size_t r = 0; r < p.records.size(); ++r) {
                // Stops at the first differing record, as one shifted record could otherwise bring
                // a failure for each one after it.
                ASSERT_EQ(WithoutPresenceBits(p.records[r]), WithoutPresenceBits(q.records[r]))
                    << "record " << r;
            }
            EXPECT_EQ(p.userData, q.userData);
            EXPECT_EQ(p.labels, q.labels);
        }
    }
    // Effect nodes are matched by position as well, and their parent and cell indexes are compared
    // as plain numbers, so a renumbered but equivalent tree would fail.
    ASSERT_EQ(a.effectFiles.size(), b.effectFiles.size());
    for (size_t i = 0; i < a.effectFiles.size(); ++i) {
        const ss::EffectFile& x = a.effectFiles[i];
        const ss::EffectFile& y = b.effectFiles[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.fps, y.fps);
        EXPECT_EQ(x.lockRandSeed, y.lockRandSeed);
        ASSERT_EQ(x.nodes.size(), y.nodes.size());
        for (size_t n = 0; n < x.nodes.size(); ++n) {
            EXPECT_EQ(x.nodes[n].parentIndex, y.nodes[n].parentIndex);
            EXPECT_EQ(x.nodes[n].cellIndex, y.nodes[n].cellIndex);
            ASSERT_EQ(x.nodes[n].behaviours.size(), y.nodes[n].behaviours.size());
            // Behaviours must come in the same order, each with the same type and the same words.
            for (size_t b = 0; b < x.nodes[n].behaviours.size(); ++b) {
                EXPECT_EQ(x.nodes[n].behaviours[b].type, y.nodes[n].behaviours[b].type);
                EXPECT_EQ(x.nodes[n].behaviours[b].words, y.nodes[n].behaviours[b].words);
            }
        }
    }
}

}  // namespace spritetest
