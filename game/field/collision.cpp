/*
 * Loads path records and walls and carries actors along them. A load fills local arrays first,
 * then Replace swaps them in and raises the generation, which voids path indices kept from before.
 * Move and MoveAlong pick a starting record through StartIndex or FindPath; their step functions
 * clip the step at the record's end and call themselves for the remainder on a linked record. A
 * chain ends in one Finish call, which hands the result to the mover.
 */
#include "game/field/collision.h"

#include <cmath>
#include <utility>

#include "game/field/byte_reader.h"

namespace {

Vector3 Add(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 Sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Scale(const Vector3& v, float k) {
    return {v.x * k, v.y * k, v.z * k};
}

Vector3 Divide(const Vector3& v, float k) {
    return {v.x / k, v.y / k, v.z / k};
}

float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const Vector3& v) {
    return std::sqrt(Dot(v, v));
}

float HorizontalDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Unit length; a zero vector stays zero.
Vector3 NormalizedOrZero(Vector3 v) {
    v.Normalize({0.0f, 0.0f, 0.0f});
    return v;
}

}  // namespace

bool IsZero(const Vector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool Equals(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// along is the projection onto A-B times its length, so comparing it with 0 and lengthSq places
// the point without a division. Between the ends, the cross product over the length is the
// distance: A (0, 0), B (4, 0) and point (2, 3) give 12 / 4 = 3.
float SegmentDistanceXZ(const Vector3& a, const Vector3& b, const Vector3& point) {
    const float ex = b.x - a.x;
    const float ez = b.z - a.z;
    const float px = point.x - a.x;
    const float pz = point.z - a.z;
    const float lengthSq = ex * ex + ez * ez;
    const float along = px * ex + pz * ez;
    if (lengthSq == 0.0f || along < 0.0f)
        return std::sqrt(px * px + pz * pz);
    if (along > lengthSq)
        return HorizontalDistance(point, b);
    return std::fabs(ex * pz - ez * px) / std::sqrt(lengthSq);
}

float SegmentDistance(const Vector3& a, const Vector3& b, const Vector3& point) {
    const Vector3 e = Sub(b, a);
    const Vector3 p = Sub(point, a);
    const float lengthSq = Dot(e, e);
    const float along = Dot(p, e);
    if (lengthSq == 0.0f || along < 0.0f)
        return Length(p);
    if (along > lengthSq)
        return Length(Sub(point, b));
    const Vector3 cross{e.y * p.z - e.z * p.y, e.z * p.x - e.x * p.z, e.x * p.y - e.y * p.x};
    return Length(cross) / std::sqrt(lengthSq);
}

bool CollisionRecord::Read(ByteReader& in) {
    uint8_t flagBytes[3] = {};
    // The order is the file's: each end is followed by its link index and link point, and the y
    // maximum precedes the minimum. Reading stops at the first failure and leaves the record
    // partly filled, so the caller must drop it.
    bool ok = in.Vec3(&a) && in.S32(&previous) && in.Vec3(&linkA) && in.Vec3(&b) && in.S32(&next) &&
              in.Vec3(&linkB) && in.Bytes(flagBytes, 3) && in.Skip(1) && in.F32(&cameraXMin) &&
              in.F32(&cameraXMax) && in.F32(&cameraYMax) && in.F32(&cameraYMin);
    for (int i = 0; i < 3; ++i)
        flags[i] = flagBytes[i];
    return ok;
}

void CollisionMover::CollideRecord(const CollisionWall& wall, int32_t index,
                                   const Vector3& position, Vector3& step) {
    (void)index;
    const Vector3 target = Add(position, step);
    const float radius = GetRadius();
    const float height = GetHeight();
    if (wall.IsLedge()) {
        if (wall.a.y > target.y && SegmentDistanceXZ(wall.a, wall.b, target) < 0.1f)
            OnFlatContact(wall.a.y);
        return;
    }
    const float bottom = std::fmin(wall.a.y, wall.b.y);
    const float top = std::fmax(wall.a.y, wall.b.y);
    // The post is ignored when the actor's head is below it or its feet are no more than 0.1 under
    // its top: with a top of 5, feet at 4.95 pass over.
    if (target.y + height < bottom || top - 0.1f <= target.y)
        return;
    // The post stands at A; B only lends its height.
    const float d = HorizontalDistance(target, wall.a);
    if (!(radius > d))
        return;
    Vector3 away{target.x - wall.a.x, 0.0f, target.z - wall.a.z};
    // Dead centre on the post there is no outward direction, so the actor is pushed back against
    // its step; with no horizontal step either, nothing changes.
    if (IsZero(away)) {
        away = {-step.x, 0.0f, -step.z};
        if (IsZero(away))
            return;
    }
    away = NormalizedOrZero(away);
    // Places the actor one radius from the post: radius 1 and distance 0.6 push it out by 0.4. The
    // caller gets the new step, so the next wall tests the corrected one.
    const Vector3 pushed = Add(target, Scale(away, radius - d));
    step = Sub(pushed, position);
}

bool ReadCollisionSections(ByteReader& in, std::vector<CollisionRecord>* records,
                           std::vector<CollisionWall>* walls) {
    uint32_t count = 0;
    if (!in.U32(&count))
        return false;
    const int32_t recordCount = int32_t(count);
    std::vector<CollisionRecord> newRecords;
    if (recordCount > 0) {
        // Checked before the resize, so a huge count fails here instead of allocating memory for
        // records the file cannot hold.
        if (!in.Fits(uint64_t(recordCount), CollisionRecord::kFileBytes))
            return false;
        newRecords.resize(size_t(recordCount));
        for (CollisionRecord& record : newRecords) {
            if (!record.Read(in))
                return false;
        }
    }
    if (!in.U32(&count))
        return false;
    const int32_t wallCount = int32_t(count);
    std::vector<CollisionWall> newWalls;
    if (wallCount > 0) {
        if (!in.Fits(uint64_t(wallCount), CollisionWall::kFileBytes))
            return false;
        newWalls.resize(size_t(wallCount));
        for (CollisionWall& wall : newWalls) {
            if (!in.Vec3(&wall.a) || !in.Vec3(&wall.b))
                return false;
        }
    }
    *records = std::move(newRecords);
    *walls = std::move(newWalls);
    return true;
}

// On failure the previous field's records, walls and generation stay in place.
bool CollisionManager::Read(ByteReader& in) {
    std::vector<CollisionRecord> records;
    std::vector<CollisionWall> walls;
    if (!ReadCollisionSections(in, &records, &walls))
        return false;
    Replace(std::move(records), std::move(walls));
    return true;
}

void CollisionManager::Clear() {
    records_.clear();
    walls_.clear();
    ++generation_;
}

void CollisionManager::Replace(std::vector<CollisionRecord> records,
                               std::vector<CollisionWall> walls) {
    records_ = std::move(records);
    walls_ = std::move(walls);
    ++generation_;
}

void CollisionManager::AddWall(const Vector3& a, const Vector3& b) {
    // The generation stays, since path indices point at records and those do not move.
    walls_.push_back({a, b});
}

const CollisionRecord* CollisionManager::Record(int32_t index) const {
    if (index < 0 || index >= RecordCount())
        return nullptr;
    return &records_[size_t(index)];
}

int32_t CollisionManager::ValidLink(int32_t index) const {
    return index >= 0 && index < RecordCount() ? index : -1;
}

int32_t CollisionManager::StartIndex(int32_t pathIndex, const CollisionMover& mover) const {
    if (mover.pathGeneration != generation_)
        return -1;
    return ValidLink(pathIndex);
}

int32_t CollisionManager::FindPath(const Vector3& position) const {
    // The lift lets an actor that sank up to 0.1 below the ground still find its path.
    const Vector3 probe{position.x, position.y + 0.1f, position.z};
    // Shrinks with each accepted record, so a later one must be no farther away and also have a
    // smaller gap. A record at distance 0.2 and gap 3 keeps out a later one at 0.5 and gap 1; in
    // the reverse order the one with gap 1 wins.
    float bestDistance = 1.0f;
    float bestGap = kHighestFloat;
    int32_t result = -1;
    for (int32_t i = 0; i < RecordCount(); ++i) {
        const CollisionRecord& r = records_[size_t(i)];
        const float d = SegmentDistanceXZ(r.a, r.b, probe);
        if (!(d <= bestDistance))
            continue;
        const Vector3 e = Sub(r.b, r.a);
        // For a record whose points coincide f is 0 / 0: NaN fails both end tests, the gap
        // becomes NaN and fails "gap >= 0", so such a record is never chosen.
        const float f = Dot(Sub(probe, r.a), e) / Dot(e, e);
        Vector3 nearest;
        if (f <= 0.0f)
            nearest = r.a;
        else if (f >= 1.0f)
            nearest = r.b;
        else
            nearest = Add(r.a, Scale(e, f));
        const float gap = probe.y - nearest.y;
        if (gap >= 0.0f && gap < bestGap) {
            bestDistance = d;
            bestGap = gap;
            result = i;
        }
    }
    return result;
}

void CollisionManager::Finish(const Vector3& q, int32_t c, bool grounded,
                              CollisionMover& mover) const {
    // Set before the callbacks, so the mover can read its path in them. With c = -1 every record
    // is reported to OnWallContact.
    mover.pathIndex = c;
    mover.pathGeneration = generation_;
    mover.SetPosition(q, c, grounded);
    for (int32_t i = 0; i < RecordCount(); ++i) {
        if (i != c)
            mover.OnWallContact(records_[size_t(i)], i, q);
    }
}

void CollisionManager::Move(const Vector3& position, Vector3 step, int32_t pathIndex,
                            CollisionMover& mover, bool free) const {
    MoveStep(position, step, StartIndex(pathIndex, mover), mover, free, 0);
}

void CollisionManager::MoveStep(const Vector3& p, Vector3 s, int32_t c, CollisionMover& mover,
                                bool free, int32_t depth) const {
    Vector3 q = p;
    bool grounded = false;
    float overshoot = -1.0f;
    float fraction = 1.0f;
    if (c == -1)
        c = FindPath(p);
    // Off the paths only a free move advances, unhindered by walls; otherwise the actor stays put,
    // though Finish still reports to it.
    if (c == -1) {
        if (free)
            q = Add(p, s);
        Finish(q, c, grounded, mover);
        return;
    }
    const CollisionRecord& r = records_[size_t(c)];
    Vector3 u = Sub(r.b, r.a);
    u.Normalize({1.0f, 0.0f, 0.0f});
    const float pathLength = HorizontalDistance(r.a, r.b);

    Vector3 m{0.0f, 0.0f, 0.0f};
    const Vector3* end = nullptr;
    const Vector3* link = nullptr;
    int32_t n = -1;
    if (!IsZero(s)) {
        const Vector3 h = NormalizedOrZero({s.x, 0.0f, s.z});
        // k is the cosine of the angle between step and path. Within about 78 degrees of either
        // path direction the step aims at that end; otherwise it crosses the path and has no end
        // to clip at.
        const float k = Dot(h, u);
        Vector3 t{0.0f, 0.0f, 0.0f};
        if (k > 0.2f) {
            t = {r.b.x - p.x, 0.0f, r.b.z - p.z};
            end = &r.b;
            n = ValidLink(r.next);
            link = &r.linkB;
        } else if (k < -0.2f) {
            t = {r.a.x - p.x, 0.0f, r.a.z - p.z};
            end = &r.a;
            n = ValidLink(r.previous);
            link = &r.linkA;
        }
        // Aiming from the actor at the end, not parallel to the path, brings one that stands
        // beside the line back to it. An actor already at the end keeps its own direction.
        if (!IsZero(t))
            m = Scale(NormalizedOrZero(t), std::sqrt(s.x * s.x + s.z * s.z));
        else
            m = {s.x, 0.0f, s.z};
    }
    // Walls come before the clip, so a step they lengthen is still cut at the end.
    for (int32_t i = 0; i < WallCount(); ++i)
        mover.CollideRecord(walls_[size_t(i)], i, p, m);
    if (!IsZero(m)) {
        const float stepLength = std::sqrt(m.x * m.x + m.z * m.z);
        if (end) {
            const float toEnd = HorizontalDistance(p, *end);
            if (stepLength > toEnd) {
                // A step of 5 with 3 left to the end gives overshoot 2 and fraction 0.6.
                overshoot = stepLength - toEnd;
                m = Scale(Divide(m, Length(m)), toEnd);
                fraction = Length(m) / stepLength;
                if (n != -1)
                    s.y = s.y * fraction;
            }
        }
    }
    q = {p.x + m.x, p.y + s.y, p.z + m.z};
    if (pathLength > 0.0f) {
        // t is 1 at A and 0 at B. With heights 0 and 4, a point a quarter of the length from B
        // gets t = 0.25 and ground 3.
        const float t = HorizontalDistance(q, r.b) / pathLength;
        const float ground = (1.0f - t) * r.b.y + t * r.a.y;
        // Lifts an actor below the ground and pulls down one less than a step height above it, so
        // walking downhill does not turn into a fall.
        if (ground > q.y - mover.GetStepHeight()) {
            q.y = ground;
            grounded = true;
        }
    }
    if (overshoot > 0.0f) {
        // A chain of continuations visits at most every record once; a file whose links
        // form a cycle of zero-length records ends the move here instead of recursing on.
        if (n != -1 && Equals(*end, *link) && depth < RecordCount()) {
            // The horizontal rest comes from the step before wall corrections, so the linked
            // record turns it anew and tests the walls again. free is off here: past the first
            // record, the actor halts at a dead end instead of leaving the path.
            MoveStep(q, Scale(s, 1.0f - fraction), n, mover, false, depth + 1);
            return;
        }
        // At a dead end a free move leaves the path: the whole horizontal step replaces the
        // clipped and wall-corrected one, and the mover is told it has no path.
        if (free) {
            c = -1;
            q = Add(p, s);
        }
    }
    Finish(q, c, grounded, mover);
}

void CollisionManager::MoveAlong(const Vector3& position, Vector3 step, int32_t pathIndex,
                                 CollisionMover& mover) const {
    MoveAlongStep(position, step, StartIndex(pathIndex, mover), mover, 0);
}

void CollisionManager::MoveAlongStep(const Vector3& p, Vector3 s, int32_t c, CollisionMover& mover,
                                     int32_t depth) const {
    if (c == -1)
        c = FindPath(p);
    // Unlike Move, this takes the full step when no record is found.
    if (c == -1) {
        Finish(Add(p, s), c, false, mover);
        return;
    }
    const CollisionRecord& r = records_[size_t(c)];
    Vector3 u = Sub(r.b, r.a);
    u.Normalize({1.0f, 0.0f, 0.0f});
    Vector3 m{0.0f, 0.0f, 0.0f};
    const Vector3* end = nullptr;
    const Vector3* link = nullptr;
    int32_t n = -1;
    float overshoot = -1.0f;
    float fraction = 1.0f;
    if (!IsZero(s)) {
        const float k = Dot(NormalizedOrZero(s), u);
        Vector3 t{0.0f, 0.0f, 0.0f};
        if (k > 0.2f) {
            t = Sub(r.b, p);
            end = &r.b;
            n = ValidLink(r.next);
            link = &r.linkB;
        } else if (k < -0.2f) {
            t = Sub(r.a, p);
            end = &r.a;
            n = ValidLink(r.previous);
            link = &r.linkA;
        }
        m = IsZero(t) ? s : Scale(NormalizedOrZero(t), Length(s));
    }
    if (!IsZero(m) && end) {
        const float stepLength = Length(m);
        const float toEnd = Length(Sub(p, *end));
        if (toEnd < stepLength) {
            m = Scale(Divide(m, stepLength), toEnd);
            overshoot = stepLength - toEnd;
            fraction = Length(m) / stepLength;
        }
    }
    const Vector3 q = Add(p, m);
    // Without a matching link the move stops at the record's end, since m is already clipped.
    if (n != -1 && overshoot > 0.0f && Equals(*end, *link) && depth < RecordCount()) {
        MoveAlongStep(q, Scale(s, 1.0f - fraction), n, mover, depth + 1);
        return;
    }
    Finish(q, c, false, mover);
}
