/*
 * Runs the collision manager on small hand-made sets of records and walls and checks where a mover
 * ends up. Replace, or Read for raw bytes, fills the manager; Move and MoveAlong then report back
 * through the mover's callbacks, which RecordingMover stores for the checks. A start index counts
 * only while the mover's pathGeneration matches the manager's, so the tests copy Generation()
 * after Replace and before the first move. The search and distance functions are also tested on
 * their own.
 */
#include "game/field/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/field/byte_reader.h"

namespace {

// Keeps the last reported position, path and grounded flag, but counts the position reports and
// appends each contact. Nothing is cleared between moves, so a mover used twice holds the sums of
// both.
class RecordingMover : public CollisionMover {
public:
    void SetPosition(const Vector3& p, int32_t index, bool isGrounded) override {
        position = p;
        path = index;
        grounded = isGrounded;
        ++positions;
    }
    void OnFlatContact(float height) override { ledges.push_back(height); }
    void OnWallContact(const CollisionRecord&, int32_t index, const Vector3&) override {
        contacts.push_back(index);
    }
    float GetRadius() const override { return radius; }
    float GetStepHeight() const override { return stepHeight; }

    Vector3 position{0, 0, 0};
    // Differs from -1, which is a real answer meaning no record, so a move that reports nothing
    // cannot pass for one that found no path.
    int32_t path = -2;
    bool grounded = false;
    int positions = 0;
    std::vector<float> ledges;
    std::vector<int32_t> contacts;
    float radius = 1.0f;
    float stepHeight = 0.0f;
};

// Copies the end point into the link point for each side that has a neighbour, because a link is
// followed only when the two are exactly equal. With -1 the link point keeps the record's default.
CollisionRecord Segment(Vector3 a, Vector3 b, int32_t previous = -1, int32_t next = -1) {
    CollisionRecord r;
    r.a = a;
    r.b = b;
    r.previous = previous;
    r.next = next;
    if (previous != -1)
        r.linkA = a;
    if (next != -1)
        r.linkB = b;
    return r;
}

// Allows a few units in the last place, which computed lengths such as 5 + sqrt(4.25) need. Around
// an expected 0 this leaves almost no slack.
void ExpectPoint(const Vector3& actual, const Vector3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(CollisionMove, TheWalkingMoveAlongPathsAndWalls) {
    const CollisionRecord straight = Segment({0, 0, 0}, {10, 0, 0});
    CollisionRecord offLink = Segment({0, 0, 0}, {10, 0, 0}, -1, 1);
    // Segment has already set linkB to B, so this single bit is all that separates the case from
    // one where the link is followed.
    offLink.linkB.x = std::nextafter(10.0f, 11.0f);  // one bit away from B
    struct Case {
        const char* name;
        std::vector<CollisionRecord> records;
        std::vector<CollisionWall> walls;
        Vector3 p, s;
        // -1 makes Move search for the record under the mover; other values name the record it
        // stands on.
        int32_t start;
        // Decides what happens where no record carries the mover on: true takes the whole step and
        // gives up the path, false stops at the end or stays put.
        bool free;
        float stepHeight;
        Vector3 expected;
        int32_t expectedPath;
        bool expectedGrounded;
    };
    // Along a path the step keeps its horizontal length but takes the record's direction: (2, 0,
    // 0.5) becomes sqrt(4.25), about 2.06, towards B. What is left at an end goes on to the linked
    // record, so 8 + 5 uses 2 up to B at 10 and 3 beyond it, giving 13. Posts push out to the
    // radius of 1: one at z 1.5 moves a target at z 1 back to 0.5. A target exactly on a post has
    // no direction to be pushed in, so the step's reverse is used.
    const Case cases[] = {
        {"across the path moves by the raw step",
         {straight},
         {},
         {5, 0, 0},
         {0, 0, 1},
         -1,
         false,
         0,
         {5, 0, 1},
         0,
         false},
        {"along the path turns the step towards B",
         {straight},
         {},
         {5, 0, 0},
         {2, 0, 0.5f},
         0,
         false,
         0,
         {5 + std::sqrt(4.25f), 0, 0},
         0,
         false},
        {"beyond B without a next record stops at B",
         {straight},
         {},
         {8, 0, 0},
         {5, 0, 0},
         -1,
         false,
         0,
         {10, 0, 0},
         0,
         false},
        {"beyond B with free takes the whole step",
         {straight},
         {},
         {8, 0, 0},
         {5, 0, 0},
         -1,
         true,
         0,
         {13, 0, 0},
         -1,
         false},
        {"beyond B onto the linked record",
         {Segment({0, 0, 0}, {10, 0, 0}, -1, 1), Segment({10, 0, 0}, {20, 0, 0}, 0, -1)},
         {},
         {8, 0, 0},
         {5, 0, 0},
         0,
         false,
         0,
         {13, 0, 0},
         1,
         false},
        {"a link point one bit off B stops at B",
         {offLink, Segment({10, 0, 0}, {20, 0, 0})},
         {},
         {8, 0, 0},
         {5, 0, 0},
         0,
         false,
         0,
         {10, 0, 0},
         0,
         false},
        {"a link outside the records is not followed",
         {Segment({0, 0, 0}, {10, 0, 0}, -1, 7)},
         {},
         {8, 0, 0},
         {5, 0, 0},
         0,
         false,
         0,
         {10, 0, 0},
         0,
         false},
        {"towards A onto the previous record",
         {Segment({-10, 0, 0}, {0, 0, 0}, -1, 1), Segment({0, 0, 0}, {10, 0, 0}, 0, -1)},
         {},
         {2, 0, 0},
         {-5, 0, 0},
         1,
         false,
         0,
         {-3, 0, 0},
         0,
         false},
        {"feet within the step height snap to the ground",
         {straight},
         {},
         {5, 0.3f, 0},
         {1, 0, 0},
         0,
         false,
         0.5f,
         {6, 0, 0},
         0,
         true},
        {"with step height 0 feet above the ground stay",
         {straight},
         {},
         {5, 0.3f, 0},
         {1, 0, 0},
         0,
         false,
         0,
         {6, 0.3f, 0},
         0,
         false},
        {"feet below the ground snap up",
         {straight},
         {},
         {5, -0.2f, 0},
         {1, 0, 0},
         0,
         false,
         0,
         {6, 0, 0},
         0,
         true},
        // The step keeps its horizontal length; the height comes from the ground under it.
        {"ground follows a slope",
         {Segment({0, 0, 0}, {10, 5, 0})},
         {},
         {4, 2, 0},
         {1, 0, 0},
         0,
         false,
         1,
         {5, 2.5f, 0},
         0,
         true},
        {"no path and not free stays put",
         {},
         {},
         {5, 0, 0},
         {1, 0, 0},
         -1,
         false,
         0,
         {5, 0, 0},
         -1,
         false},
        {"no path and free moves freely",
         {},
         {},
         {5, 0, 0},
         {1, 2, 3},
         -1,
         true,
         0,
         {6, 2, 3},
         -1,
         false},
        {"a target on a post is pushed back against the step",
         {straight},
         {{{5, 0, 1}, {5, 10, 1}}},
         {5, 0, 0},
         {0, 0, 1},
         0,
         false,
         0,
         {5, 0, 0},
         0,
         false},
        {"a post below the feet does nothing",
         {straight},
         {{{5, -5, 1}, {5, -2, 1}}},
         {5, 0, 0},
         {0, 0, 1},
         0,
         false,
         0,
         {5, 0, 1},
         0,
         false},
        {"a post beside the target pushes out by the radius",
         {straight},
         {{{5, 0, 1.5f}, {5, 10, 1.5f}}},
         {5, 0, 0},
         {0, 0, 1},
         0,
         false,
         0,
         {5, 0, 0.5f},
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionManager manager;
        manager.Replace(c.records, c.walls);
        RecordingMover mover;
        mover.stepHeight = c.stepHeight;
        // Has to follow Replace, which changes the generation; with an old value the start index
        // would be ignored and searched for again.
        mover.pathGeneration = manager.Generation();
        manager.Move(c.p, c.s, c.start, mover, c.free);
        // A move reports one final position, even when it crosses a link or is pushed by a wall.
        EXPECT_EQ(mover.positions, 1);
        ExpectPoint(mover.position, c.expected);
        EXPECT_EQ(mover.path, c.expectedPath);
        // pathIndex comes from the base class and is where Move itself keeps the record for the
        // next call, so it has to agree with the index passed to SetPosition.
        EXPECT_EQ(mover.pathIndex, c.expectedPath);
        EXPECT_EQ(mover.grounded, c.expectedGrounded);
        // Every record but the current one is offered as a wall contact.
        EXPECT_EQ(mover.contacts.size(), c.records.size() - (c.expectedPath >= 0 ? 1u : 0u));
    }
}

TEST(CollisionMove, FlatLedgesReportOnlyWhenAboveTheTarget) {
    // The path is raised together with the feet, so only the height relative to the ledge at 1.0
    // changes: 0.5 is below it and reports, 1.0 is level with it and does not.
    for (const float feet : {0.5f, 1.0f}) {
        SCOPED_TRACE(feet);
        CollisionManager manager;
        // A wall whose two ends have the same height acts as a ledge. It runs right above the
        // path, so the target at x 6 lies within its length.
        manager.Replace({Segment({0, feet, 0}, {10, feet, 0})}, {{{0, 1, 0}, {10, 1, 0}}});
        RecordingMover mover;
        mover.pathGeneration = manager.Generation();
        mover.stepHeight = 0;
        manager.Move({5, feet, 0}, {1, 0, 0}, 0, mover, false);
        if (feet < 1.0f)
            EXPECT_EQ(mover.ledges, std::vector<float>{1.0f});
        else
            EXPECT_TRUE(mover.ledges.empty());  // exactly at the mover's height
    }
}

// Zero-length records linked in a circle would carry an overshoot on for ever.
TEST(CollisionMove, ACycleOfZeroLengthRecordsEndsTheMove) {
    CollisionManager manager;
    // Each record names the other on both sides and every point is the origin, so the exact link
    // test passes each time while no length is ever used up. Only a bound on the steps can end
    // this.
    manager.Replace({Segment({0, 0, 0}, {0, 0, 0}, 1, 1), Segment({0, 0, 0}, {0, 0, 0}, 0, 0)}, {});
    RecordingMover mover;
    mover.pathGeneration = manager.Generation();
    manager.Move({0, 0, 0}, {1, 0, 0}, 0, mover, false);
    EXPECT_EQ(mover.positions, 1);
    ExpectPoint(mover.position, {0, 0, 0});
    // MoveAlong follows links too and needs its own bound; the count going from 1 to 2 shows that
    // it returned and reported once.
    manager.MoveAlong({0, 0, 0}, {1, 0, 0}, 0, mover);
    EXPECT_EQ(mover.positions, 2);
}

TEST(CollisionMove, PathIndicesOutsideTheRecordsOrFromAnotherFieldAreSearchedAgain) {
    CollisionManager manager;
    // The two paths lie 50 apart in z, so a search near z 0 can find only record 0, and a result
    // of 1 would mean that a bad index had been used.
    manager.Replace({Segment({0, 0, 0}, {10, 0, 0}), Segment({0, 0, 50}, {10, 0, 50})}, {});
    RecordingMover mover;
    mover.pathGeneration = manager.Generation();
    manager.Move({5, 0, 0}, {1, 0, 0}, 99, mover, false);
    EXPECT_EQ(mover.path, 0);
    manager.Move({5, 0, 0}, {1, 0, 0}, -5, mover, false);
    EXPECT_EQ(mover.path, 0);
    // The next field: the index 1 the mover kept names another record there.
    mover.pathIndex = 1;
    // The records are the same as before and index 1 is within range, so the changed generation is
    // the only sign that the index is out of date.
    manager.Replace({Segment({0, 0, 0}, {10, 0, 0}), Segment({0, 0, 50}, {10, 0, 50})}, {});
    manager.Move({5, 0, 0}, {1, 0, 0}, mover.pathIndex, mover, false);
    EXPECT_EQ(mover.path, 0);
    // The move also stores the new generation in the mover, so that the index it has just found is
    // accepted next time.
    EXPECT_EQ(mover.pathGeneration, manager.Generation());
}

TEST(CollisionMoveAlong, MovesInThreeDimensionsAndContinuesOnExactLinks) {
    CollisionManager manager;
    // Both records are vertical and have no horizontal length, so a move that measured only x and
    // z could not advance on them.
    manager.Replace({Segment({0, 0, 0}, {0, 10, 0}, -1, 1), Segment({0, 10, 0}, {0, 20, 0}, 0, -1)},
                    {});
    RecordingMover mover;
    mover.pathGeneration = manager.Generation();
    // Two of the five units reach B at height 10 and the other three continue on record 1, ending
    // at 13.
    manager.MoveAlong({0, 8, 0}, {0, 5, 0}, 0, mover);
    ExpectPoint(mover.position, {0, 13, 0});
    EXPECT_EQ(mover.path, 1);
    EXPECT_FALSE(mover.grounded);
    // Sideways (|k| <= 0.2) the raw step applies, off the line.
    manager.MoveAlong({0, 15, 0}, {1, 0, 0}, 1, mover);
    ExpectPoint(mover.position, {1, 15, 0});
}

TEST(CollisionFindPath, NearestRecordAtOrBelowTheProbeAndNeverADegenerateOne) {
    CollisionManager manager;
    manager.Replace({Segment({0, 0, 0}, {0, 0, 0}), Segment({-5, -1, 0}, {5, -1, 0}),
                     Segment({-5, 3, 0}, {5, 3, 0}), Segment({-5, -0.5f, 0}, {5, -0.5f, 0}),
                     Segment({-5, -0.2f, 0.5f}, {5, -0.2f, 0.5f})},
                    {});
    // Record 0 sits exactly at the point but has no length; record 2 is above; record 3 is
    // nearer in height than record 1; record 4 is nearer still but farther horizontally than
    // the best so far.
    EXPECT_EQ(manager.FindPath({0, 0, 0}), 3);
    // The closest record is number 4 at z 0.5, still 1.1 away; the others are 1.6 away.
    EXPECT_EQ(manager.FindPath({0, 0, 1.6f}), -1);  // beyond 1.0 horizontally
    CollisionManager degenerate;
    degenerate.Replace({Segment({0, 0, 0}, {0, 0, 0})}, {});
    EXPECT_EQ(degenerate.FindPath({0, 0, 0}), -1);
}

TEST(CollisionSegments, DistancesToTheEndsAndThePerpendicular) {
    struct Case {
        Vector3 a, b, p;
        float xz, xyz;
    };
    // The first point is 3 above the line and 4 beside it: leaving out the height gives 4, while
    // the full distance is sqrt(9 + 16) = 5. The last two rows have a squared length of 0, the
    // vertical one only in xz, so the distance has to be taken to an end point instead of dividing
    // by that length.
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {5, 3, 4}, 4, 5},    // perpendicular
        {{0, 0, 0}, {10, 0, 0}, {-3, 0, 4}, 5, 5},   // before A
        {{0, 0, 0}, {10, 0, 0}, {13, 0, -4}, 5, 5},  // beyond B
        {{1, 1, 1}, {1, 1, 1}, {1, 4, 5}, 4, 5},     // length 0
        {{0, 0, 0}, {0, 10, 0}, {3, 5, 4}, 5, 5},    // vertical: no horizontal extent
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(SegmentDistanceXZ(c.a, c.b, c.p), c.xz);
        EXPECT_FLOAT_EQ(SegmentDistance(c.a, c.b, c.p), c.xyz);
    }
}

// Lays out a record count, the record bytes, a wall count and the wall bytes. The counts and byte
// sizes are separate arguments so that a case can claim more entries than it supplies.
std::vector<uint8_t> CollisionBytes(uint32_t records, uint32_t walls, size_t recordBytes,
                                    size_t wallBytes) {
    std::vector<uint8_t> out;
    // Writes the lowest byte first, whatever the byte order of the machine running the test.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    u32(records);
    out.insert(out.end(), recordBytes, 0);
    u32(walls);
    out.insert(out.end(), wallBytes, 0);
    return out;
}

TEST(CollisionRead, CountsMustFitTheBytesLeft) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // A record takes 76 bytes and a wall 24. Two records need 152, so with 151 supplied they eat
    // into the wall count and leave three of its four bytes. The huge count has to be checked
    // without overflow: 0x7FFFFFFF * 76 wraps to -76 in 32 signed bits and would seem to fit.
    // Counts with the top bit set are negative and read as zero entries.
    const Case cases[] = {
        {"one record, one wall", CollisionBytes(1, 1, 76, 24), true},
        {"negative counts are none", CollisionBytes(0xFFFFFFFF, 0x80000000u, 0, 0), true},
        {"a record short", CollisionBytes(2, 0, 151, 0), false},
        {"a huge record count", CollisionBytes(0x7FFFFFFF, 0, 76, 0), false},
        {"a wall short", CollisionBytes(0, 1, 0, 23), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionManager manager;
        // Starts with one record, so that a refused read, which leaves it alone, can be told from
        // an accepted one with no records.
        manager.Replace({Segment({0, 0, 0}, {1, 0, 0})}, {});
        ByteReader in(c.bytes.data(), c.bytes.size());
        // Has to run before the record count is checked. Of the accepted inputs, the full one is 4
        // + 76 + 4 + 24 = 108 bytes and the one with negative counts is 8, so the size test of 100
        // below tells one record from none.
        EXPECT_EQ(manager.Read(in), c.ok);
        // A refused read keeps the previous field's records.
        EXPECT_EQ(manager.RecordCount(), c.ok ? (c.bytes.size() > 100 ? 1 : 0) : 1);
    }
}

}  // namespace
