#pragma once

// Actors walk along the field's paths: straight segments from A to B, each linked to a
// previous record beyond A and a next record beyond B. A move turns the actor's step
// towards the end it heads for, clips it there and carries the rest over to the linked
// record when the link point equals that end exactly, snaps the actor to the segment's
// ground and lets every wall correct the step. Walls are vertical posts that push actors
// out, or flat ledges (A.y = B.y) that report a height above the actor.
//
// Everything read from a field file is checked: counts against the bytes left, path and
// link indices against the record array (an index outside it counts as none), and a chain
// of continuations ends after as many records as the field has, so no file can make a move
// loop or recurse without bound.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/matrix.h"

class ByteReader;
struct CollisionRecord;
struct CollisionWall;

// The path records and walls of a field file at the reader's cursor: u32 count and 76-byte
// records, u32 count and 24-byte walls. False (outputs untouched) when a count does not
// fit the bytes left.
bool ReadCollisionSections(ByteReader& in, std::vector<CollisionRecord>* records,
                           std::vector<CollisionWall>* walls);

inline constexpr float kLowestFloat = -3.4028235e38f;
inline constexpr float kHighestFloat = 3.4028235e38f;

struct CollisionRecord {
    static constexpr size_t kFileBytes = 76;

    Vector3 a{0, 0, 0};
    Vector3 b{0, 0, 0};
    int32_t previous = -1;
    int32_t next = -1;
    Vector3 linkA{0, 0, 0};
    Vector3 linkB{0, 0, 0};
    int32_t flags[3] = {0, 0, 0};
    float cameraXMin = 0;
    float cameraXMax = 0;
    float cameraYMax = 0;
    float cameraYMin = 0;

    // One 76-byte record at the reader's cursor.
    bool Read(ByteReader& in);
};

struct CollisionWall {
    static constexpr size_t kFileBytes = 24;

    Vector3 a{0, 0, 0};
    Vector3 b{0, 0, 0};

    bool IsLedge() const { return a.y == b.y; }
};

// A moving actor's side of the collision: it supplies its size and receives its position.
class CollisionMover {
public:
    CollisionMover() = default;
    virtual ~CollisionMover() = default;

    // The actor stores all three; grounded stops its fall.
    virtual void SetPosition(const Vector3& position, int32_t pathIndex, bool grounded) = 0;
    // A flat ledge lies just above the actor.
    virtual void OnFlatContact(float height) { (void)height; }
    // Tests one wall against the step and corrects the step (see the source).
    virtual void CollideRecord(const CollisionWall& wall, int32_t index, const Vector3& position,
                               Vector3& step);
    // After each move, once for every path record other than the current one.
    virtual void OnWallContact(const CollisionRecord& record, int32_t index,
                               const Vector3& position) {
        (void)record;
        (void)index;
        (void)position;
    }
    virtual float GetRadius() const { return 1.0f; }
    virtual float GetHeight() const { return 1.0f; }
    virtual float GetStepHeight() const { return 0.0f; }

    // The path the actor walks on, -1 for none; written by every move before SetPosition.
    int32_t pathIndex = -1;
    // The field load the path index belongs to: an index kept from an earlier field is
    // taken as none.
    uint32_t pathGeneration = 0;
};

class CollisionManager {
public:
    CollisionManager() = default;
    virtual ~CollisionManager() = default;
    CollisionManager(const CollisionManager&) = delete;
    CollisionManager& operator=(const CollisionManager&) = delete;

    // u32 record count, the 76-byte records, u32 wall count, the 24-byte walls; they replace
    // the previous field's. False (and nothing kept) when a count does not fit the bytes
    // left.
    bool Read(ByteReader& in);
    // Forgets records and walls (a new field's generation starts).
    void Clear();
    // Appends a wall (script walls last until the next field is read).
    void AddWall(const Vector3& a, const Vector3& b);

    // The record within 1.0 horizontally whose nearest point lies at or below the probe
    // (p.y + 0.1), preferring the smallest height gap; -1 when none.
    int32_t FindPath(const Vector3& position) const;
    // The walking move.
    void Move(const Vector3& position, Vector3 step, int32_t pathIndex, CollisionMover& mover,
              bool free) const;
    // The three-dimensional move along a path, without walls, ground or free movement.
    void MoveAlong(const Vector3& position, Vector3 step, int32_t pathIndex,
                   CollisionMover& mover) const;

    int32_t RecordCount() const { return int32_t(records_.size()); }
    int32_t WallCount() const { return int32_t(walls_.size()); }
    const std::vector<CollisionRecord>& Records() const { return records_; }
    const std::vector<CollisionWall>& Walls() const { return walls_; }
    // A record by index, or null outside the array.
    const CollisionRecord* Record(int32_t index) const;
    uint32_t Generation() const { return generation_; }

    // Replaces records and walls with already checked ones (a new generation starts).
    void Replace(std::vector<CollisionRecord> records, std::vector<CollisionWall> walls);
    void SetRecords(std::vector<CollisionRecord> records) {
        Replace(std::move(records), std::move(walls_));
    }

private:
    void MoveStep(const Vector3& p, Vector3 s, int32_t c, CollisionMover& mover, bool free,
                  int32_t depth) const;
    void MoveAlongStep(const Vector3& p, Vector3 s, int32_t c, CollisionMover& mover,
                       int32_t depth) const;
    // The path index the move starts from: -1 for an index outside the records or one kept
    // from another field.
    int32_t StartIndex(int32_t pathIndex, const CollisionMover& mover) const;
    int32_t ValidLink(int32_t index) const;
    void Finish(const Vector3& q, int32_t c, bool grounded, CollisionMover& mover) const;

    std::vector<CollisionRecord> records_;
    std::vector<CollisionWall> walls_;
    uint32_t generation_ = 1;
};

// Horizontal (x, z) distance from point to the segment A-B: to A for a segment of length 0
// or a point that projects before A, to B beyond B, else the perpendicular distance.
float SegmentDistanceXZ(const Vector3& a, const Vector3& b, const Vector3& point);
// The same in three dimensions.
float SegmentDistance(const Vector3& a, const Vector3& b, const Vector3& point);

bool IsZero(const Vector3& v);
bool Equals(const Vector3& a, const Vector3& b);
