/*
 * Decodes the bytes of a sprite-animation file into a Project that holds its own copies of
 * everything. ReadSsbp checks the signature, takes the layouts possible for the version number and
 * runs a new Reader with each until one gets through without a Failure. The Reader follows offsets
 * from the header to cells, effects and packs, reading through FileView, which checks bounds and
 * limits the total decoded, and through Stream for data of variable length. A decoded project is
 * handed out only when its instance parts do not nest in a circle.
 */
#include "render/sprite/ssbp_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace ss {

namespace {

// What differs between the layout variants.
struct LayoutInfo {
    Layout layout;
    // Also tells the two header forms apart: 34 bytes has an effect list, 28 has none.
    uint32_t headerBytes;
    // Sizes of the records in the file, used to step through their arrays. Two of them also select
    // a form: initialBytes 80 means the short defaults with 16-bit positions, effectFileBytes 20
    // the effect record with a layout scale.
    uint32_t cellMapBytes;
    uint32_t cellBytes;
    uint32_t partBytes;
    uint32_t animationBytes;
    uint32_t initialBytes;
    uint32_t effectFileBytes;  // 0: no effect list
    bool fixedPositions;       // positions are s16 tenths of a pixel
    bool pivotIsAnchor;        // the record pivot is the whole anchor, y down
    bool legacyInstance;       // instance fields with a bit each, after the colour block
    bool wrapAndFilter;
    bool cellPivot;
    bool cellUv;
    bool partEffectName;
    bool partColourLabel;
    bool canvasSize;
    bool canvasPivot;
    bool initialEffectKeyframe;  // effect defaults and records carry curKeyframe
    bool effectKeys;             // records have the effect block (bit 26)
    bool behaviour17;            // InfiniteEmitEnabled exists
};

// The values are positional, so a new LayoutInfo field needs its value at the same place in each
// row. A flag that turns on further fields needs a record size that covers them: cellUv reads up
// to byte 44 of a cell and so goes with cellBytes 44; with 28 the reads would run into the next
// cell.
constexpr LayoutInfo kV1{Layout::kV1, 28,    12,    20,    20,    28,    80,
                         0,           true,  true,  true,  false, false, false,
                         false,       false, false, false, false, false, false};
// Differs from kV1 in having a cell pivot, with the record pivot as an offset beside it, and from
// kV2Late in lacking the effect list, the wrap and filter modes and the effect name of parts.
constexpr LayoutInfo kV2Early{Layout::kV2Early,
                              28,
                              12,
                              28,
                              20,
                              28,
                              80,
                              0,
                              true,
                              false,
                              true,
                              false,
                              true,
                              false,
                              false,
                              false,
                              false,
                              false,
                              false,
                              false,
                              false};
constexpr LayoutInfo kV2Late{Layout::kV2Late, 34,    16,   28,   24,    28,   80,    16,    true,
                             false,           true,  true, true, false, true, false, false, false,
                             false,           false, false};
constexpr LayoutInfo kV3{Layout::kV3, 34,   16,    28,    28,    32,    80,
                         16,          true, false, true,  true,  true,  false,
                         true,        true, true,  false, false, false, false};
// Differs from kV4 in having no cell UVs (cells of 28 bytes, not 44) and no curKeyframe for
// effects (defaults of 120 bytes, not 124).
constexpr LayoutInfo kV4Early{Layout::kV4Early,
                              34,
                              16,
                              28,
                              28,
                              40,
                              120,
                              20,
                              false,
                              false,
                              false,
                              true,
                              true,
                              false,
                              true,
                              true,
                              true,
                              true,
                              false,
                              true,
                              true};
constexpr LayoutInfo kV4{Layout::kV4, 34,   16,   44,   28,   40,   124,  20,   false, false, false,
                         true,        true, true, true, true, true, true, true, true,  true};

// A failure with the place it happened.
struct Failure {
    // Thrown from any depth of the decoding and caught in ReadSsbp, which then tries the next
    // layout or passes the text on to its caller.
    std::string message;
};

// Little-endian reads at absolute positions, each checked against the file.
//
// Every record, table, stream and string decoded is also charged against a budget of twice
// the file's size. A file whose tables all point at the same bytes could otherwise make the
// decoder build far more than the file holds; the converter never shares bytes between
// records, so real files stay well inside it.
class FileView {
public:
    // A file of 1000 bytes may be charged 2 x 1000 + 4096 = 6096 bytes. The constant part leaves
    // very small files some room.
    explicit FileView(std::span<const uint8_t> bytes)
        : bytes_(bytes), budget_(uint64_t(bytes.size()) * 2 + 4096) {}

    // Const, with a mutable counter, because streams and helper functions hold the view by const
    // reference. Where a size is known beforehand, callers charge it before they allocate, so that
    // a damaged count fails here and not in a huge allocation.
    void Charge(uint64_t bytes) const {
        charged_ += bytes;
        if (charged_ > budget_)
            throw Failure{"the file's tables describe more data than the file holds"};
    }

    size_t Size() const { return bytes_.size(); }
    // Compares by subtraction because at + count could wrap around. In a file of 100 bytes, 4
    // bytes at 98 fail because 4 > 100 - 98; the first test keeps that subtraction from going
    // below zero.
    bool Fits(uint64_t at, uint64_t count) const {
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    void Require(uint64_t at, uint64_t count, const std::string& what) const {
        if (!Fits(at, count)) {
            throw Failure{what + " at " + std::to_string(at) + " (" + std::to_string(count) +
                          " bytes) lies outside the file of " + std::to_string(bytes_.size()) +
                          " bytes"};
        }
    }
    uint8_t U8(uint64_t at) const {
        Require(at, 1, "byte");
        return bytes_[size_t(at)];
    }
    uint16_t U16(uint64_t at) const {
        Require(at, 2, "16-bit field");
        // Put together byte by byte, so neither the alignment of the field nor the byte order of
        // the machine matters.
        return uint16_t(bytes_[size_t(at)] | (bytes_[size_t(at) + 1] << 8));
    }
    int16_t S16(uint64_t at) const { return int16_t(U16(at)); }
    uint32_t U32(uint64_t at) const {
        Require(at, 4, "32-bit field");
        const uint8_t* p = bytes_.data() + at;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    int32_t S32(uint64_t at) const { return int32_t(U32(at)); }
    float F32(uint64_t at) const { return FiniteFloat(U32(at), at); }

    // Refuses NaN and infinity at the door, so the numbers decoded through it are finite. It is
    // static and takes the bits because Stream has already fetched them; the position only serves
    // the message.
    static float FiniteFloat(uint32_t bits, uint64_t at) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f))
            throw Failure{"non-finite number at " + std::to_string(at)};
        return f;
    }

    // An offset field: 0 is none (returned as 0), else it must lie inside the file.
    uint32_t Offset(uint64_t at, const char* what) const {
        // Read as signed, so an offset of 2^31 or more shows up as negative and is refused. An
        // offset equal to the file size is refused too, as not even one byte could be read there.
        const int32_t v = S32(at);
        if (v == 0)
            return 0;
        if (v < 0 || uint64_t(v) >= bytes_.size())
            throw Failure{std::string(what) + " offset " + std::to_string(v) + " at " +
                          std::to_string(at) + " lies outside the file"};
        return uint32_t(v);
    }
    // A NUL-terminated string; offset 0 gives the empty string.
    std::string String(uint32_t offset, const char* what) const {
        // Expects an offset below the file size, as Offset and NonNullOffset guarantee; a larger
        // one would make the length given to memchr wrap around.
        if (offset == 0)
            return {};
        const uint8_t* begin = bytes_.data() + offset;
        const void* nul = std::memchr(begin, 0, bytes_.size() - offset);
        if (!nul)
            throw Failure{std::string(what) + " at " + std::to_string(offset) +
                          " has no terminator inside the file"};
        // Charged before the copy is made and with its terminator, so "abc" costs 4 bytes. A
        // string that many records point at is charged again for each of them, since each gets its
        // own copy.
        Charge(uint64_t(static_cast<const uint8_t*>(nul) - begin) + 1);
        return std::string(reinterpret_cast<const char*>(begin),
                           static_cast<const uint8_t*>(nul) - begin);
    }
    std::string StringAt(uint64_t at, const char* what) const {
        return String(Offset(at, what), what);
    }

private:
    std::span<const uint8_t> bytes_;
    uint64_t budget_;
    mutable uint64_t charged_ = 0;
};

// A 16-bit stream: units read one after another from a start, never past the file's end.
class Stream {
public:
    // Keeps a reference to the view, so the stream must not outlive it. The streams store no
    // length: where one ends is known only after its units have been read, and the file's end is
    // the only limit checked on the way.
    Stream(const FileView& file, uint32_t begin, std::string what)
        : file_(file), pos_(begin), begin_(begin), what_(std::move(what)) {}

    uint16_t U16() {
        Need(2);
        const uint16_t v = file_.U16(pos_);
        pos_ += 2;
        return v;
    }
    int16_t S16() { return int16_t(U16()); }
    uint32_t U32() {
        Need(4);
        const uint32_t v = file_.U32(pos_);
        pos_ += 4;
        return v;
    }
    int32_t S32() { return int32_t(U32()); }
    float F32() {
        const uint64_t at = pos_;
        return FileView::FiniteFloat(U32(), at);
    }
    uint32_t Position() const { return uint32_t(pos_); }
    // Charges the units read so far (once the stream is done).
    void Finish() const { file_.Charge(pos_ - begin_); }

private:
    // Tested here before FileView tests it again, so that the message names the stream, such as
    // the frame of an animation, and not just a 16-bit field.
    void Need(uint64_t n) const {
        if (!file_.Fits(pos_, n))
            throw Failure{what_ + " runs past the end of the file"};
    }
    const FileView& file_;
    uint64_t pos_;
    uint64_t begin_;
    std::string what_;
};

// A count field: a signed 16-bit number that must not be negative.
int Count(const FileView& file, uint64_t at, const char* what) {
    // The 16-bit field also caps a count at 32767, which ArrayAt's callers depend on when they
    // compute positions in 32 bits.
    const int16_t n = file.S16(at);
    if (n < 0)
        throw Failure{std::string("negative ") + what + " count " + std::to_string(n)};
    return n;
}

// An array of count records of stride bytes at offset. An empty array's offset is not used
// (the converter points an empty effect list at the end of the file).
uint32_t ArrayAt(const FileView& file, uint64_t fieldAt, int count, uint32_t stride,
                 const char* what) {
    // Returns 0 for an empty array whatever the field holds, so a caller may use the result only
    // inside a loop over count.
    const int32_t at = file.S32(fieldAt);
    if (count == 0)
        return 0;
    if (at <= 0)
        throw Failure{std::string(what) + " are missing (offset " + std::to_string(at) + " with " +
                      std::to_string(count) + " entries)"};
    // Once this passes, at + i * stride lies inside the file and fits 32 bits: the offset is below
    // 2^31, and the largest record, 124 bytes, times 32767 adds only about 4 MB.
    file.Require(uint32_t(at), uint64_t(count) * stride, what);
    file.Charge(uint64_t(count) * stride);
    return uint32_t(at);
}

// The same for a table that may be absent altogether (offset 0).
uint32_t OptionalArrayAt(const FileView& file, uint64_t fieldAt, int count, uint32_t stride,
                         const char* what) {
    // A result of 0 can mean an absent table or an empty one, so a caller that needs the table
    // must look at its count as well.
    return file.S32(fieldAt) == 0 ? 0 : ArrayAt(file, fieldAt, count, stride, what);
}

// One attempt at decoding the file with one layout. It has a view of its own, so each attempt
// starts with nothing charged, and it keeps only a reference to the layout row, which must outlive
// it.
class Reader {
public:
    Reader(std::span<const uint8_t> bytes, const LayoutInfo& info) : file_(bytes), info_(info) {}

    // The order of the steps matters. Cells come first because effect nodes and frame records
    // check their cell numbers against project.cells. The index needs the finished packs, and the
    // legacy step needs the index. When a Failure is thrown, the project is left half filled, so
    // the caller must drop it.
    void Read(Project* out) {
        Project& project = *out;
        file_.Require(0, info_.headerBytes, "header");
        project.version = file_.U32(4);
        project.layout = info_.layout;
        project.flags = file_.U32(8);
        project.imageBaseDir = file_.StringAt(12, "image base folder");
        int numCells, numPacks, numEffects = 0;
        uint32_t effectsAt = 0;
        // The longer header puts the offset of the effect list at byte 24, which moves the cell
        // and pack counts from 24 and 26 to 28 and 30.
        if (info_.headerBytes == 34) {
            numCells = Count(file_, 28, "cell");
            numPacks = Count(file_, 30, "anime pack");
            numEffects = Count(file_, 32, "effect file");
            effectsAt = ArrayAt(file_, 24, numEffects, info_.effectFileBytes, "effect files");
        } else {
            numCells = Count(file_, 24, "cell");
            numPacks = Count(file_, 26, "anime pack");
        }
        const uint32_t cellsAt = ArrayAt(file_, 16, numCells, info_.cellBytes, "cells");
        const uint32_t packsAt = ArrayAt(file_, 20, numPacks, 16, "anime packs");

        ReadCells(project, cellsAt, numCells);
        for (int i = 0; i < numEffects; ++i)
            project.effectFiles.push_back(
                ReadEffectFile(project, effectsAt + uint32_t(i) * info_.effectFileBytes));
        for (int i = 0; i < numPacks; ++i)
            project.packs.push_back(ReadPack(project, packsAt + uint32_t(i) * 16));
        project.BuildIndex();
        // Has to wait until the last pack is read, because an instance part may name an animation
        // of a later pack.
        if (info_.legacyInstance)
            ResolveLegacyInstanceDefaults(project);
    }

private:
    void ReadCells(Project& project, uint32_t at, int count) {
        // Cells point at their map by offset, and many share one. The map is decoded for the first
        // cell that names it, and later cells find its index here. Two cells pointing at offset
        // 400 give one map; a third pointing at 460, where a record claims the same index, is
        // refused below.
        std::map<uint32_t, int16_t> mapByOffset;
        for (int i = 0; i < count; ++i) {
            const uint32_t c = at + uint32_t(i) * info_.cellBytes;
            const std::string where = "cell " + std::to_string(i);
            Cell cell;
            cell.name = file_.StringAt(c, "cell name");
            const uint32_t mapAt = file_.Offset(c + 4, "cell map");
            if (mapAt == 0)
                throw Failure{where + " has no cell map"};
            file_.Require(mapAt, info_.cellMapBytes, where + " cell map");
            const auto known = mapByOffset.find(mapAt);
            if (known != mapByOffset.end()) {
                cell.cellMap = known->second;
            } else {
                const int16_t index = file_.S16(mapAt + 8);
                // There cannot be more maps than cells: a larger index is damage.
                if (index < 0 || index >= count)
                    throw Failure{where + " names cell map index " + std::to_string(index)};
                // Maps may turn up in any order, so the list grows to the highest index seen; the
                // gaps stay entries with present false until a cell names them.
                if (size_t(index) >= project.cellMaps.size())
                    project.cellMaps.resize(size_t(index) + 1);
                CellMap& map = project.cellMaps[size_t(index)];
                if (map.present)
                    throw Failure{"two cell maps claim index " + std::to_string(index)};
                // Maps are not reached through ArrayAt, which charges for arrays, so the record is
                // charged here, once per map.
                file_.Charge(info_.cellMapBytes);
                map.present = true;
                map.index = index;
                map.name = file_.StringAt(mapAt, "cell map name");
                map.imagePath = file_.StringAt(mapAt + 4, "image path");
                if (info_.wrapAndFilter) {
                    map.wrapMode = file_.S16(mapAt + 10);
                    map.filterMode = file_.S16(mapAt + 12);
                }
                mapByOffset.emplace(mapAt, index);
                cell.cellMap = index;
            }
            cell.indexInCellMap = file_.S16(c + 8);
            cell.x = file_.S16(c + 10);
            cell.y = file_.S16(c + 12);
            cell.width = file_.U16(c + 14);
            cell.height = file_.U16(c + 16);
            // The pivot starts at byte 20 although the height ends at 18; the two bytes between
            // are not read.
            if (info_.cellPivot) {
                cell.pivotX = file_.F32(c + 20);
                cell.pivotY = file_.F32(c + 24);
            }
            if (info_.cellUv) {
                cell.u1 = file_.F32(c + 28);
                cell.v1 = file_.F32(c + 32);
                cell.u2 = file_.F32(c + 36);
                cell.v2 = file_.F32(c + 40);
            }
            project.cells.push_back(std::move(cell));
        }
    }

    EffectFile ReadEffectFile(const Project& project, uint32_t at) {
        EffectFile effect;
        effect.name = file_.StringAt(at, "effect name");
        effect.fps = file_.S16(at + 4);
        effect.isLockRandSeed = file_.S16(at + 6);
        effect.lockRandSeed = file_.S16(at + 8);
        int numNodes;
        uint32_t nodesAt;
        // The layout scale takes bytes 10 to 13 in the longer record and moves the node count and
        // the node offset back by four. Without it the scale keeps its default of 100 percent.
        if (info_.effectFileBytes == 20) {
            effect.layoutScaleX = file_.S16(at + 10);
            effect.layoutScaleY = file_.S16(at + 12);
            numNodes = Count(file_, at + 14, "effect node");
            nodesAt = ArrayAt(file_, at + 16, numNodes, 16, "effect nodes");
        } else {
            numNodes = Count(file_, at + 10, "effect node");
            nodesAt = ArrayAt(file_, at + 12, numNodes, 16, "effect nodes");
        }
        const std::string where = "effect '" + effect.name + "'";
        for (int n = 0; n < numNodes; ++n) {
            const uint32_t node = nodesAt + uint32_t(n) * 16;
            EffectNode e;
            e.arrayIndex = file_.S16(node);
            e.parentIndex = file_.S16(node + 2);
            e.type = file_.S16(node + 4);
            e.cellIndex = file_.S16(node + 6);
            e.blendType = file_.S16(node + 8);
            const std::string nodeWhere = where + " node " + std::to_string(n);
            // Node 0 must have parent -1 and a later node an earlier one as parent; node 3 may
            // name 0, 1 or 2. This gives one root, rules out circles and lets a single pass in
            // order meet a parent before its children.
            if (e.parentIndex >= n || e.parentIndex < -1 || (n > 0 && e.parentIndex < 0))
                throw Failure{nodeWhere + " has parent " + std::to_string(e.parentIndex)};
            if (e.type < kNodeRoot || e.type > kNodeParticle)
                throw Failure{nodeWhere + " has type " + std::to_string(e.type)};
            // -1 stands for no cell. The upper limit needs the complete cell list, which is why
            // effects are read after the cells.
            if (e.cellIndex < -1 || e.cellIndex >= int(project.cells.size()))
                throw Failure{nodeWhere + " names cell " + std::to_string(e.cellIndex)};
            const int numBehaviours = Count(file_, node + 10, "behaviour");
            const uint32_t table = ArrayAt(file_, node + 12, numBehaviours, 4, "behaviours");
            for (int b = 0; b < numBehaviours; ++b) {
                const uint32_t streamAt = file_.Offset(table + uint32_t(b) * 4, "behaviour");
                if (streamAt == 0)
                    throw Failure{nodeWhere + " behaviour " + std::to_string(b) + " is missing"};
                Stream s(file_, streamAt, nodeWhere + " behaviour " + std::to_string(b));
                Behaviour behaviour;
                behaviour.span.begin = streamAt;
                behaviour.type = s.S32();
                // Must come before the type is used as an index into kBehaviourFieldCount. Type 17
                // is refused for a layout that does not have it, which also helps to reject a
                // wrong layout.
                if (behaviour.type < 0 || behaviour.type >= kBehaviourTypeCount ||
                    (behaviour.type == kBehaviourInfiniteEmit && !info_.behaviour17)) {
                    throw Failure{nodeWhere + " has behaviour type " +
                                  std::to_string(behaviour.type)};
                }
                // The stream does not store its number of fields; the type alone decides it. A
                // basic behaviour has 11 fields, so one that starts at 1000 ends at 1000 + 4 + 11
                // x 4 = 1048.
                const int fields = kBehaviourFieldCount[size_t(behaviour.type)];
                for (int f = 0; f < fields; ++f)
                    behaviour.words.push_back(s.U32());
                behaviour.span.end = s.Position();
                s.Finish();
                // The fields were read as raw words, past the check that Stream::F32 makes, so the
                // float ones are tested now that the type is known.
                CheckBehaviour(behaviour, nodeWhere);
                e.behaviours.push_back(std::move(behaviour));
            }
            effect.nodes.push_back(std::move(e));
        }
        return effect;
    }

    // Float fields of behaviours must be finite, as everywhere else.
    static void CheckBehaviour(const Behaviour& b, const std::string& where) {
        // Tells which fields of a type are floats. A new type with integer fields has to be listed
        // here, because the default treats its fields as floats: an integer -1 has the bits of a
        // NaN and would make the file fail.
        auto isFloat = [&](size_t i) {
            switch (b.type) {
                case kBehaviourBasic:
                    return i == 5 || i == 6 || i == 9 || i == 10;
                case kBehaviourSeed:
                case kBehaviourDelay:
                case kBehaviourInitColour:
                case kBehaviourTransColour:
                case kBehaviourInfiniteEmit:
                    return false;
                default:
                    return true;
            }
        };
        for (size_t i = 0; i < b.words.size(); ++i) {
            if (isFloat(i) && !std::isfinite(b.Float(i)))
                throw Failure{where + " has a non-finite behaviour value"};
        }
    }

    AnimePack ReadPack(const Project& project, uint32_t at) {
        AnimePack pack;
        pack.name = file_.StringAt(at, "pack name");
        // The counts are stored behind the two offsets but are read first, because ArrayAt needs
        // them to check the arrays.
        const int numParts = Count(file_, at + 12, "part");
        const int numAnimations = Count(file_, at + 14, "animation");
        const uint32_t partsAt = ArrayAt(file_, at + 4, numParts, info_.partBytes, "parts");
        const uint32_t animsAt =
            ArrayAt(file_, at + 8, numAnimations, info_.animationBytes, "animations");
        const std::string where = "pack '" + pack.name + "'";
        for (int i = 0; i < numParts; ++i) {
            const uint32_t p = partsAt + uint32_t(i) * info_.partBytes;
            Part part;
            part.name = file_.StringAt(p, "part name");
            part.index = file_.S16(p + 4);
            part.parent = file_.S16(p + 6);
            part.type = file_.S16(p + 8);
            part.boundsType = file_.S16(p + 10);
            part.blend = file_.S16(p + 12);
            part.refname = file_.StringAt(p + 16, "instance name");
            if (info_.partEffectName)
                part.effectFileName = file_.StringAt(p + 20, "effect name");
            if (info_.partColourLabel)
                part.colourLabel = file_.StringAt(p + 24, "colour label");
            const std::string partWhere = where + " part " + std::to_string(i);
            // Frame records, defaults and parents refer to a part by its position in this list, so
            // a stored index that differs from the position would make them point at the wrong
            // part.
            if (part.index != i)
                throw Failure{partWhere + " carries index " + std::to_string(part.index)};
            // Parents come first, which is what lets the player build the tree in one pass.
            if (part.parent >= i || part.parent < -1 || (i > 0 && part.parent < 0))
                throw Failure{partWhere + " has parent " + std::to_string(part.parent)};
            // Types the player does not know draw nothing, as the converter's null parts.
            if (part.type < kPartNull || part.type > kPartEffect)
                part.type = kPartNull;
            // An unknown blend falls back to mix and does not reject the file, as with unknown
            // part types above.
            if (part.blend < kBlendMix || part.blend > kBlendSubtract)
                part.blend = kBlendMix;
            pack.parts.push_back(std::move(part));
        }
        // Animations come after the parts because ReadAnimation takes the number of defaults and
        // of records per frame from pack.parts.
        for (int i = 0; i < numAnimations; ++i) {
            pack.animations.push_back(
                ReadAnimation(project, pack, animsAt + uint32_t(i) * info_.animationBytes, where));
        }
        return pack;
    }

    // Takes 2 bytes of the stream in the older layouts and 4 in the newer ones. A stored -125
    // becomes -12.5 pixels.
    float Position(Stream& s) { return info_.fixedPositions ? float(s.S16()) / 10.0f : s.F32(); }

    void ReadDefaults(PartFrame& d, uint32_t at) {
        // The first four bytes are not read; ReadAnimation sets partIndex from the position in the
        // array.
        d.flags = file_.U32(at + 4);
        d.cellIndex = file_.S16(at + 8);
        // The short form has no instance or effect values, so those keep the defaults of their
        // structs: start and end frame 0, one loop, speed 1.
        if (info_.initialBytes == 80) {
            d.posX = float(file_.S16(at + 10)) / 10.0f;
            d.posY = float(file_.S16(at + 12)) / 10.0f;
            d.posZ = float(file_.S16(at + 14)) / 10.0f;
            d.opacity = file_.U16(at + 16);
            // The pointers stand in the order of the file, so reordering them would swap values
            // without any error. Fifteen floats from byte 20 end at 20 + 15 x 4 = 80, the size of
            // the record.
            float* floats[] = {&d.pivotX,   &d.pivotY,   &d.rotX,          &d.rotY,
                               &d.rotZ,     &d.scaleX,   &d.scaleY,        &d.sizeX,
                               &d.sizeY,    &d.uvMoveX,  &d.uvMoveY,       &d.uvRotation,
                               &d.uvScaleX, &d.uvScaleY, &d.boundingRadius};
            for (size_t k = 0; k < std::size(floats); ++k)
                *floats[k] = file_.F32(at + 20 + 4 * k);
            if (info_.pivotIsAnchor)
                AnchorToPivot(d);
            return;
        }
        d.opacity = file_.U16(at + 10);
        // Again in file order, now with the positions as floats in front. Eighteen floats from
        // byte 12 end at 12 + 18 x 4 = 84, where the instance values begin.
        float* floats[] = {&d.posX,     &d.posY,     &d.posZ,          &d.pivotX,  &d.pivotY,
                           &d.rotX,     &d.rotY,     &d.rotZ,          &d.scaleX,  &d.scaleY,
                           &d.sizeX,    &d.sizeY,    &d.uvMoveX,       &d.uvMoveY, &d.uvRotation,
                           &d.uvScaleX, &d.uvScaleY, &d.boundingRadius};
        for (size_t k = 0; k < std::size(floats); ++k)
            *floats[k] = file_.F32(at + 12 + 4 * k);
        d.instance.curKeyframe = file_.S32(at + 84);
        d.instance.startFrame = file_.S32(at + 88);
        d.instance.endFrame = file_.S32(at + 92);
        d.instance.loopNum = file_.S32(at + 96);
        d.instance.speed = file_.F32(at + 100);
        d.instance.loopFlags = file_.S32(at + 104);
        // curKeyframe, where the layout has it, pushes the other three effect fields back by four
        // bytes.
        if (info_.initialEffectKeyframe) {
            d.effect.curKeyframe = file_.S32(at + 108);
            d.effect.startTime = file_.S32(at + 112);
            d.effect.speed = file_.F32(at + 116);
            d.effect.loopFlags = file_.S32(at + 120);
        } else {
            d.effect.startTime = file_.S32(at + 108);
            d.effect.speed = file_.F32(at + 112);
            d.effect.loopFlags = file_.S32(at + 116);
        }
    }

    // The oldest files store the whole anchor (0..1 from the top-left corner, y down) where
    // later ones store the pivot offset from the centre (y up) beside a cell pivot; cells of
    // those files have no pivot, so the anchor becomes the part's pivot alone.
    static void AnchorToPivot(PartFrame& r) {
        // The centre (0.5, 0.5) becomes (0, 0), and the top-left corner (0, 0) becomes (-0.5,
        // 0.5). Only y changes sign, because it pointed down before and points up afterwards.
        r.pivotX = r.pivotX - 0.5f;
        r.pivotY = 0.5f - r.pivotY;
    }

    // Builds complete records: each starts as a copy of the part's defaults, and ReadRecord then
    // overwrites the fields that the frame's stream carries. The defaults must therefore be read
    // before the frames. Zero frames are accepted and give empty record and draw order lists.
    Animation ReadAnimation(const Project& project, const AnimePack& pack, uint32_t at,
                            const std::string& packWhere) {
        Animation anim;
        anim.name = file_.StringAt(at, "animation name");
        const std::string where = packWhere + " animation '" + anim.name + "'";
        const int numParts = int(pack.parts.size());
        anim.numFrames = file_.S16(at + 20);
        anim.fps = file_.S16(at + 22);
        const int numLabels = Count(file_, at + 24, "label");
        if (anim.numFrames < 0)
            throw Failure{where + " has " + std::to_string(anim.numFrames) + " frames"};
        if (anim.fps < 0)
            throw Failure{where + " has frame rate " + std::to_string(anim.fps)};
        if (info_.canvasSize) {
            anim.canvasWidth = file_.S16(at + 26);
            anim.canvasHeight = file_.S16(at + 28);
        }
        if (info_.canvasPivot) {
            anim.canvasPivotX = file_.F32(at + 32);
            anim.canvasPivotY = file_.F32(at + 36);
        }
        const uint32_t defaultsAt =
            ArrayAt(file_, at + 4, numParts, info_.initialBytes, "animation defaults");
        anim.defaults.resize(size_t(numParts));
        for (int p = 0; p < numParts; ++p) {
            PartFrame& d = anim.defaults[size_t(p)];
            d.partIndex = int16_t(p);
            ReadDefaults(d, defaultsAt + uint32_t(p) * info_.initialBytes);
            CheckCell(project, d.cellIndex, where + " defaults");
        }

        const uint32_t framesAt = ArrayAt(file_, at + 8, anim.numFrames, 4, "frame table");
        anim.frameTableOffset = framesAt;
        // Each record takes at least six bytes of its stream: charge that before building
        // the records, and the rest of each stream as it is read.
        const uint64_t minimumStream = uint64_t(numParts) * 6;
        // The six bytes are the part number (2) and the flag word (4). With 10 parts and 100
        // frames, 6000 bytes are charged before the 1000 records are allocated. The product is
        // taken in 64 bits, as the two 16-bit counts can bring it above 4 GB.
        file_.Charge(minimumStream * uint64_t(anim.numFrames));
        anim.records.resize(size_t(anim.numFrames) * size_t(numParts));
        anim.drawOrder.resize(anim.records.size());
        std::vector<uint8_t> seen(static_cast<size_t>(numParts));
        for (int f = 0; f < anim.numFrames; ++f) {
            const uint32_t streamAt = file_.Offset(framesAt + uint32_t(f) * 4, "frame");
            const std::string frameWhere = where + " frame " + std::to_string(f);
            if (streamAt == 0)
                throw Failure{frameWhere + " is missing"};
            Stream s(file_, streamAt, frameWhere);
            // Cleared for each frame. A frame lists numParts entries, each in range and none
            // twice, so every part occurs exactly once and no record of the frame stays unfilled.
            std::fill(seen.begin(), seen.end(), 0);
            for (int k = 0; k < numParts; ++k) {
                const int16_t part = s.S16();
                if (part < 0 || part >= numParts || seen[size_t(part)])
                    throw Failure{frameWhere + " lists part " + std::to_string(part) +
                                  (part >= 0 && part < numParts ? " twice" : "")};
                seen[size_t(part)] = 1;
                PartFrame& r = anim.records[size_t(f) * size_t(numParts) + size_t(part)];
                r = anim.defaults[size_t(part)];
                ReadRecord(s, r, part);
                CheckCell(project, r.cellIndex, frameWhere);
                // The order of the stream is the draw order, while records are filed by part
                // number. With 3 parts, a frame 1 that lists 2, 0, 1 puts those numbers into
                // drawOrder[3] to [5] and its records into slots 5, 3 and 4.
                anim.drawOrder[size_t(f) * size_t(numParts) + size_t(k)] = part;
            }
            anim.frameSpans.push_back({streamAt, s.Position()});
            // Takes the place of Finish, which would charge the minimum a second time. The
            // difference cannot fall below zero, because each of the numParts records has consumed
            // at least its six bytes.
            file_.Charge(s.Position() - streamAt - minimumStream);
        }

        // Sized even when there is no table, so that userData can be indexed by any frame of the
        // animation.
        anim.userData.resize(size_t(anim.numFrames));
        const uint32_t userAt =
            OptionalArrayAt(file_, at + 12, anim.numFrames, 4, "user data table");
        if (userAt != 0) {
            for (int f = 0; f < anim.numFrames; ++f) {
                const uint32_t streamAt = file_.Offset(userAt + uint32_t(f) * 4, "user data");
                // A zero entry means that the frame has no user data, unlike in the frame and
                // label tables, where a zero is an error.
                if (streamAt != 0)
                    anim.userData[size_t(f)] = ReadUserData(streamAt, numParts, where, f);
            }
        }
        const uint32_t labelsAt = OptionalArrayAt(file_, at + 16, numLabels, 4, "label table");
        if (labelsAt == 0 && numLabels > 0)
            throw Failure{where + " has " + std::to_string(numLabels) + " labels but no table"};
        for (int l = 0; l < numLabels; ++l) {
            const uint32_t streamAt = file_.Offset(labelsAt + uint32_t(l) * 4, "label");
            if (streamAt == 0)
                throw Failure{where + " label " + std::to_string(l) + " is missing"};
            Stream s(file_, streamAt, where + " label");
            Label label;
            // The offset of the name comes first in the stream and the frame number after it;
            // reading them the other way round would mix up their bytes.
            label.name = file_.String(NonNullOffset(s.S32(), where + " label name"), "label");
            label.frame = s.S16();
            s.Finish();
            anim.labels.push_back(std::move(label));
        }
        return anim;
    }

    // For string offsets that stand inside a stream. Offset would accept 0 as none; here 0 is
    // refused as well, so String never gets it from these callers.
    uint32_t NonNullOffset(int32_t v, const std::string& what) const {
        if (v <= 0 || uint64_t(v) >= file_.Size())
            throw Failure{what + " offset " + std::to_string(v) + " lies outside the file"};
        return uint32_t(v);
    }

    // With 10 cells it accepts -1 (no cell) to 9, so code that draws a record only has to test for
    // -1 before it uses the index.
    static void CheckCell(const Project& project, int16_t cell, const std::string& where) {
        if (cell < -1 || cell >= int(project.cells.size()))
            throw Failure{where + " names cell " + std::to_string(cell)};
    }

    // Expects r to hold the part's defaults already. The stream has no field names or lengths,
    // only the flag bits, so the fields must be read in exactly this order and width: one field
    // too many or too few shifts everything after it, in this record and in the rest of the frame.
    void ReadRecord(Stream& s, PartFrame& r, int16_t part) {
        r.partIndex = part;
        const uint32_t flags = s.U32();
        r.flags = flags;
        // Vertex offsets and colour have no defaults: absent means none.
        r.vertexMask = 0;
        r.vertexOffset = {};
        r.hasColour = false;
        r.colour = {};
        if (flags & kFlagCell)
            r.cellIndex = s.S16();
        if (flags & kFlagPosX)
            r.posX = Position(s);
        if (flags & kFlagPosY)
            r.posY = Position(s);
        if (flags & kFlagPosZ)
            r.posZ = Position(s);
        // The same conversion as in AnchorToPivot, done for each axis alone because a record may
        // carry just one of them. The other then keeps the default, which has already been
        // converted and must not be converted twice.
        if (flags & kFlagPivotX)
            r.pivotX = info_.pivotIsAnchor ? s.F32() - 0.5f : s.F32();
        if (flags & kFlagPivotY)
            r.pivotY = info_.pivotIsAnchor ? 0.5f - s.F32() : s.F32();
        if (flags & kFlagRotX)
            r.rotX = s.F32();
        if (flags & kFlagRotY)
            r.rotY = s.F32();
        if (flags & kFlagRotZ)
            r.rotZ = s.F32();
        if (flags & kFlagScaleX)
            r.scaleX = s.F32();
        if (flags & kFlagScaleY)
            r.scaleY = s.F32();
        if (flags & kFlagOpacity)
            r.opacity = s.U16();
        if (flags & kFlagSizeX)
            r.sizeX = s.F32();
        if (flags & kFlagSizeY)
            r.sizeY = s.F32();
        if (flags & kFlagUvMoveX)
            r.uvMoveX = s.F32();
        if (flags & kFlagUvMoveY)
            r.uvMoveY = s.F32();
        if (flags & kFlagUvRotation)
            r.uvRotation = s.F32();
        if (flags & kFlagUvScaleX)
            r.uvScaleX = s.F32();
        if (flags & kFlagUvScaleY)
            r.uvScaleY = s.F32();
        if (flags & kFlagBoundingRadius)
            r.boundingRadius = s.F32();
        // The older layouts use bits 25 and 26 for single instance fields, so testing them as
        // kFlagInstance and kFlagEffect there would read whole blocks that the stream does not
        // have.
        if (!info_.legacyInstance) {
            if (flags & kFlagInstance) {
                r.instance.curKeyframe = s.S32();
                r.instance.startFrame = s.S32();
                r.instance.endFrame = s.S32();
                r.instance.loopNum = s.S32();
                r.instance.speed = s.F32();
                r.instance.loopFlags = s.S32();
            }
            if ((flags & kFlagEffect) && info_.effectKeys) {
                if (info_.initialEffectKeyframe)
                    r.effect.curKeyframe = s.S32();
                r.effect.startTime = s.S32();
                r.effect.speed = s.F32();
                r.effect.loopFlags = s.S32();
            }
        }
        // The two blocks whose bits sit in the middle come last, vertex before colour.
        if (flags & kFlagVertex) {
            // Only the corners named in the mask follow, two 16-bit numbers each. A mask of 5
            // stands for LT and LB and takes 2 + 2 x 4 = 10 bytes; the other corners keep an
            // offset of zero.
            r.vertexMask = uint8_t(s.U16() & 0x0F);
            for (int c = 0; c < 4; ++c) {
                if (r.vertexMask & (1 << c)) {
                    r.vertexOffset[size_t(c)][0] = s.S16();
                    r.vertexOffset[size_t(c)][1] = s.S16();
                }
            }
        }
        if (flags & kFlagColour) {
            // The low byte is the blend function, the high byte says where the colour applies.
            // 0x1002 is an add with one colour for the whole part; 0x0301 is a multiply with
            // colours for LT and RT only, so two pairs of rate and colour follow.
            const uint16_t typeAndFlags = s.U16();
            const uint8_t target = uint8_t(typeAndFlags >> 8);
            r.hasColour = true;
            r.colour.function = uint8_t(typeAndFlags & 0xFF);
            if (r.colour.function > 3)
                throw Failure{"colour blend function " + std::to_string(r.colour.function)};
            if (target == 0x10) {
                r.colour.oneColour = true;
                r.colour.cornerMask = 0x0F;
                const float rate = s.F32();
                const uint32_t argb = s.U32();
                // Copied to all four corners, so a reader of the record can go by corner without
                // looking at oneColour.
                r.colour.rate.fill(rate);
                r.colour.argb.fill(argb);
            } else if (target <= 0x0F) {
                r.colour.cornerMask = target;
                for (int c = 0; c < 4; ++c) {
                    if (target & (1 << c)) {
                        r.colour.rate[size_t(c)] = s.F32();
                        r.colour.argb[size_t(c)] = s.U32();
                    }
                }
            } else {
                throw Failure{"colour blend target " + std::to_string(target)};
            }
        }
        // Here each value has its own bit, and all but the speed are 16-bit. The speed stands
        // before the loop count, the reverse of the newer block. With all six bits set, 14 bytes
        // follow; a value without its bit keeps the default.
        if (info_.legacyInstance) {
            if (flags & (1u << 25))
                r.instance.curKeyframe = s.S16();
            if (flags & (1u << 26))
                r.instance.startFrame = s.S16();
            if (flags & (1u << 27))
                r.instance.endFrame = s.S16();
            if (flags & (1u << 28))
                r.instance.speed = s.F32();
            if (flags & (1u << 29))
                r.instance.loopNum = s.S16();
            if (flags & (1u << 30))
                r.instance.loopFlags = s.S16();
        }
    }

    // Items follow one another without a length, and each one's flags tell which values it has, in
    // the order integer, rect, point, text. An item with flags 9 takes 4 bytes of head, 4 for the
    // integer and 6 for the text's length and offset, 14 in all.
    std::vector<UserDataItem> ReadUserData(uint32_t at, int numParts, const std::string& where,
                                           int frame) {
        const std::string frameWhere = where + " user data of frame " + std::to_string(frame);
        Stream s(file_, at, frameWhere);
        const uint16_t count = s.U16();
        std::vector<UserDataItem> items;
        // The list grows as items are read and is not reserved from count, so a damaged count runs
        // into the end of the file before much memory is taken.
        for (uint16_t i = 0; i < count; ++i) {
            UserDataItem item;
            item.flags = s.U16();
            item.partIndex = s.S16();
            if (item.partIndex < 0 || item.partIndex >= numParts)
                throw Failure{frameWhere + " names part " + std::to_string(item.partIndex)};
            if (item.flags & 1)
                item.integer = s.S32();
            if (item.flags & 2) {
                for (int32_t& v : item.rect)
                    v = s.S32();
            }
            if (item.flags & 4) {
                for (int32_t& v : item.point)
                    v = s.S32();
            }
            if (item.flags & 8) {
                // The characters lie elsewhere in the file, ended by a NUL. The length can only
                // shorten them: "hello" with length 3 becomes "hel", and with length 9 it stays
                // "hello".
                const uint16_t length = s.U16();
                item.text = file_.String(NonNullOffset(s.S32(), frameWhere + " text"), "text");
                if (item.text.size() > length)
                    item.text.resize(length);
            }
            items.push_back(std::move(item));
        }
        s.Finish();
        return items;
    }

    // Old layouts carry the instance values in every record of an instance part and none in
    // the defaults; a frame that somehow lacks them plays the child animation whole.
    static void ResolveLegacyInstanceDefaults(Project& project) {
        for (AnimePack& pack : project.packs) {
            for (Animation& anim : pack.animations) {
                for (size_t p = 0; p < pack.parts.size(); ++p) {
                    const Part& part = pack.parts[p];
                    if (part.type != kPartInstance)
                        continue;
                    // A name that is not found leaves the end frame as it is. An animation without
                    // frames is skipped as well, since its last frame would come out as -1.
                    const Animation* child = project.FindAnimation(part.refname);
                    if (!child || child->numFrames == 0)
                        continue;
                    const int32_t end = child->numFrames - 1;
                    // A child of 30 frames gets end frame 29. Changing the defaults alone would
                    // not be enough, because the records were copied from them while the frames
                    // were read; the loop below repairs those copies.
                    anim.defaults[p].instance.endFrame = end;
                    for (int f = 0; f < anim.numFrames; ++f) {
                        PartFrame& r = anim.records[size_t(f) * pack.parts.size() + p];
                        // Bit 27 is the presence bit of endFrame in these layouts. A record that
                        // has it keeps its own value, even if that value is 0.
                        if (!(r.flags & (1u << 27)))
                            r.instance.endFrame = end;
                    }
                }
            }
        }
    }

    FileView file_;
    const LayoutInfo& info_;
};

// The variants to try for a version number, most likely first.
std::vector<const LayoutInfo*> Candidates(uint32_t version) {
    // Versions 2 and 4 each cover two layouts that the number does not tell apart, so ReadSsbp
    // finds the right one by trying. The order counts, because the first layout that decodes
    // without a Failure is taken.
    switch (version) {
        case 1:
            return {&kV1};
        case 2:
            return {&kV2Late, &kV2Early};
        case 3:
            return {&kV3};
        case 4:
            return {&kV4, &kV4Early};
        default:
            return {};
    }
}

}  // namespace

// Returns true when there is no circle. It builds a graph with one edge from a pack to the pack of
// each animation its instance parts name, and searches it for a way back to a pack on the current
// path. Needs the index made by BuildIndex.
bool CheckInstanceCycles(const Project& project, std::string* description) {
    // Every animation of a pack draws the same parts, so an instance part that reaches its
    // own pack again nests without end whichever animation it names.
    const size_t n = project.packs.size();
    std::vector<std::vector<int>> edges(n);
    for (size_t p = 0; p < n; ++p) {
        for (const Part& part : project.packs[p].parts) {
            if (part.type != kPartInstance)
                continue;
            // A name that no pack has gives no edge, as nothing can nest through it. Two parts
            // that name the same pack give two equal edges, and the second finds the pack already
            // done.
            const auto found = project.animationIndex.find(part.refname);
            if (found != project.animationIndex.end())
                edges[p].push_back(found->second.first);
        }
    }
    // Depth-first search without recursion (the worker's stack is small): 0 unvisited, 1 on
    // the current path, 2 done.
    std::vector<int> state(n, 0);
    // Takes the place of the call stack: the second number remembers where to go on in a pack's
    // edges once the packs below it are finished.
    std::vector<std::pair<int, size_t>> path;  // pack, next edge to follow
    // Starts from each pack not yet reached, because a circle may lie among packs that the first
    // one does not lead to.
    for (size_t root = 0; root < n; ++root) {
        if (state[root] != 0)
            continue;
        state[root] = 1;
        path.push_back({int(root), 0});
        while (!path.empty()) {
            // Both names refer into the last element of path. They are invalid after a push_back
            // or pop_back, so nothing may use them after those calls in the same round.
            auto& [p, next] = path.back();
            if (next == edges[size_t(p)].size()) {
                state[size_t(p)] = 2;
                path.pop_back();
                continue;
            }
            // Moves on to the next edge before going down, so that coming back to this pack does
            // not follow the same edge again.
            const int q = edges[size_t(p)][next++];
            if (state[size_t(q)] == 1) {
                if (description) {
                    std::string chain;
                    // Skips the part of the path that only leads up to the circle. With the path
                    // A, B, C and an edge from C to B, the text names 'B' -> 'C' -> 'B' and leaves
                    // out A. A pack that contains itself gives 'A' -> 'A'.
                    bool on = false;
                    for (const auto& step : path) {
                        on = on || step.first == q;
                        if (on)
                            chain += "'" + project.packs[size_t(step.first)].name + "' -> ";
                    }
                    *description = "instance parts nest without end: " + chain + "'" +
                                   project.packs[size_t(q)].name + "'";
                }
                return false;
            }
            // A pack marked 2 is not entered again: its edges have been followed without finding a
            // circle. Each pack is thus visited once, however many parts name it.
            if (state[size_t(q)] == 0) {
                state[size_t(q)] = 1;
                path.push_back({q, 0});
            }
        }
    }
    return true;
}

// The output is emptied first and again on failure, so the caller gets either a complete project
// or an empty one. error may be null, and it is left untouched on success.
bool ReadSsbp(std::span<const uint8_t> file, Project* out, std::string* error) {
    *out = Project();
    auto fail = [&](const std::string& message) {
        *out = Project();
        if (error)
            *error = message;
        return false;
    };
    const FileView view(file);
    // The first eight bytes, signature and version, are tested here because these reads stand
    // outside the try block below; a Failure thrown by them would not be caught.
    if (!view.Fits(0, 8) || view.U32(0) != kSsbpMagic)
        return fail("not a sprite-animation file (no \"SSPB\" signature)");
    const uint32_t version = view.U32(4);
    const std::vector<const LayoutInfo*> candidates = Candidates(version);
    if (candidates.empty())
        return fail("unsupported version " + std::to_string(version));
    std::string first;
    for (const LayoutInfo* info : candidates) {
        try {
            // New for each layout, so nothing that a failed attempt has already filled in gets
            // into the next one.
            Project project;
            Reader(file, *info).Read(&project);
            std::string cycle;
            // Ends the search at once: the file has been decoded, so its content is at fault and
            // not the choice of layout.
            if (!CheckInstanceCycles(project, &cycle))
                return fail(cycle);
            *out = std::move(project);
            return true;
        } catch (const Failure& failure) {
            // Keeps the message of the most likely layout. Those of later attempts mostly describe
            // what goes wrong when the file is read with the wrong layout.
            if (first.empty())
                first = failure.message;
        } catch (const std::bad_alloc&) {
            // Does not go on to the next layout, since running out of memory says nothing about
            // which layout fits.
            return fail("out of memory");
        }
    }
    return fail(first);
}

}  // namespace ss
