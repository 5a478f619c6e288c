/*
 * Turns a project into one little-endian byte image whose blocks refer to each other by offsets
 * from the start of the file. WriteSsbp runs a Writer once: Check tests the project, then strings,
 * cell maps, cells, effects and packs are appended to a shared Blob. Each step leaves the offsets
 * that later steps store, in strings_, mapOffsets_ or its return value, so the order of the calls
 * is fixed. The header's place is kept free at the front and filled in at the end. A failed test
 * throws a Refusal, which the entry point turns into false and a message.
 */
#include "tools/ssbake/ssbp_writer.h"

#include <cstring>
#include <map>
#include <set>

#include "render/sprite/ssbp_reader.h"

namespace ssbake {

namespace {

constexpr char kCreator[] = "Created by morvessa-ssbake";

// Thrown from any depth below WriteSsbp, which catches it and passes the message on, so the
// methods between need no error returns.
struct Refusal {
    std::string message;
};

// Byte buffer that writes numbers low byte first by shifting, whatever the host's byte order:
// U32(0x01020304) appends 04 03 02 01. Numbers go exactly where the buffer ends, without padding,
// so whoever starts a block must call Align4 first.
class Blob {
public:
    // The size is also the offset of the next byte, so a block's offset has to be taken after
    // Align4 and before its first field.
    uint32_t Pos() const { return uint32_t(bytes_.size()); }
    void Align4() {
        while (bytes_.size() % 4)
            bytes_.push_back(0);
    }
    void U16(uint16_t v) {
        bytes_.push_back(uint8_t(v));
        bytes_.push_back(uint8_t(v >> 8));
    }
    void S16(int16_t v) { U16(uint16_t(v)); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    void S32(int32_t v) { U32(uint32_t(v)); }
    // Copies the bit pattern, since a cast would convert the value: 1.0f has to become 0x3F800000,
    // not 1.
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    // Overwrites bytes that are already there and never grows the buffer, so at + 3 must lie
    // inside it.
    void PatchU32(uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    void PatchU16(uint32_t at, uint16_t v) {
        bytes_[at] = uint8_t(v);
        bytes_[at + 1] = uint8_t(v >> 8);
    }
    // Returns the offset of the first character. The closing zero is appended for empty text too,
    // so an empty string still has an offset of its own.
    uint32_t String(const std::string& text) {
        Align4();
        const uint32_t at = Pos();
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        return at;
    }
    void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// 32767 is the largest int16_t: that many pass, 32768 throw. Check calls this for the throw alone,
// and the plain casts of the same counts in the write methods rely on it.
int16_t CountOf(size_t n, const std::string& what) {
    if (n > 32767)
        throw Refusal{"too many " + what + " (" + std::to_string(n) + ", at most 32767)"};
    return int16_t(n);
}

// Good for one Write, which moves the buffer out at the end. The project is held by reference and
// must stay alive and unchanged meanwhile, because strings are looked up by their address in it.
class Writer {
public:
    explicit Writer(const ss::Project& project) : p_(project) {}

    void Write(std::vector<uint8_t>* out) {
        Check();
        out_.Zeros(64);
        out_.String(kCreator);
        out_.Align4();
        // The first string starts on a multiple of 64. The creator text is 26 characters and a
        // zero, so it ends at 91, Align4 makes that 92 and this loop 128.
        while (out_.Pos() % 64)
            out_.Zeros(1);
        // Strings come before the blocks because those store string offsets as they are written.
        // Working from the leaves up means that nothing but the header has to be patched
        // afterwards.
        WriteStrings();
        WriteCellMaps();
        const uint32_t cellsAt = WriteCells();
        const uint32_t effectsAt = WriteEffects();
        const uint32_t packsAt = WritePacks();
        out_.Align4();
        // An empty effect list points at the end, as the converter writes it.
        const uint32_t end = out_.Pos();
        if (end >= 0x7FFFFFFFu)
            throw Refusal{"the file would reach 2 GB"};
        out_.PatchU32(0, ss::kSsbpMagic);
        out_.PatchU32(4, 4);
        out_.PatchU32(8, p_.flags);
        // Offset 0 can stand for no directory because the header lies there and no string ever
        // does.
        out_.PatchU32(12, p_.imageBaseDir.empty() ? 0 : Str(p_.imageBaseDir));
        out_.PatchU32(16, cellsAt);
        out_.PatchU32(20, packsAt);
        out_.PatchU32(24, p_.effectFiles.empty() ? end : effectsAt);
        // The casts lose nothing, as Check has limited these counts. The header fields end at byte
        // 34, and the rest of the 64 bytes stay zero.
        out_.PatchU16(28, uint16_t(p_.cells.size()));
        out_.PatchU16(30, uint16_t(p_.packs.size()));
        out_.PatchU16(32, uint16_t(p_.effectFiles.size()));
        *out = std::move(out_.Bytes());
    }

private:
    // Runs before the first byte is written. The write methods index arrays and narrow counts
    // without tests of their own, so a rule dropped here has to be added there.
    void Check() {
        CountOf(p_.cells.size(), "cells");
        CountOf(p_.packs.size(), "anime packs");
        CountOf(p_.effectFiles.size(), "effect files");
        CountOf(p_.cellMaps.size(), "cell maps");
        const int numCells = int(p_.cells.size());
        for (size_t i = 0; i < p_.cells.size(); ++i) {
            const ss::Cell& cell = p_.cells[i];
            // The order of the tests matters: a negative index is ruled out before the conversion
            // to size_t, and the range before the slot is read. Unlike the cell indexes of nodes
            // and records, -1 is not accepted here.
            if (cell.cellMap < 0 || size_t(cell.cellMap) >= p_.cellMaps.size() ||
                !p_.cellMaps[size_t(cell.cellMap)].present)
                throw Refusal{"cell '" + cell.name + "' names no cell map"};
        }
        for (const ss::EffectFile& effect : p_.effectFiles) {
            CountOf(effect.nodes.size(), "effect nodes");
            for (size_t n = 0; n < effect.nodes.size(); ++n) {
                const ss::EffectNode& node = effect.nodes[n];
                // Parents come before their children and node 0 is the single root. Node 3 may
                // name 0, 1 or 2; 3 itself, a later node or -1 is refused, which also rules out
                // loops.
                if (node.parentIndex >= int(n) || node.parentIndex < -1 ||
                    (n > 0 && node.parentIndex < 0))
                    throw Refusal{"effect '" + effect.name + "' node " + std::to_string(n) +
                                  " has parent " + std::to_string(node.parentIndex)};
                if (node.cellIndex < -1 || node.cellIndex >= numCells)
                    throw Refusal{"effect '" + effect.name + "' names cell " +
                                  std::to_string(node.cellIndex)};
                CountOf(node.behaviours.size(), "behaviours");
                for (const ss::Behaviour& b : node.behaviours) {
                    // The type is range-checked first because it indexes the field count table.
                    // WriteEffects stores the type and the words but no word count, so the number
                    // of words has to be the one the type implies.
                    if (b.type < 0 || b.type >= ss::kBehaviourTypeCount ||
                        int(b.words.size()) != ss::kBehaviourFieldCount[size_t(b.type)])
                        throw Refusal{"effect '" + effect.name + "' has a malformed behaviour"};
                }
            }
        }
        for (const ss::AnimePack& pack : p_.packs) {
            const size_t n = pack.parts.size();
            CountOf(n, "parts");
            CountOf(pack.animations.size(), "animations");
            for (size_t i = 0; i < n; ++i) {
                const ss::Part& part = pack.parts[i];
                // The same tree rule as for effect nodes. In addition a part's index must equal
                // its position, since draw orders, records and user data refer to parts by
                // position.
                if (part.index != int(i) || part.parent >= int(i) || part.parent < -1 ||
                    (i > 0 && part.parent < 0))
                    throw Refusal{"pack '" + pack.name + "' part '" + part.name +
                                  "' is out of tree order"};
            }
            for (const ss::Animation& anim : pack.animations) {
                const std::string where = "'" + pack.name + "/" + anim.name + "'";
                if (anim.numFrames < 0 || anim.fps < 0)
                    throw Refusal{where + " has a negative frame count or rate"};
                // Records form a grid, frame by frame and part by part, with part p of frame f at
                // f * n + p. With 3 parts and 2 frames there are 6 entries, and part 2 of frame 1
                // is entry 5. The draw order has the same size, but its second index is the place
                // in the order.
                const size_t records = size_t(anim.numFrames) * n;
                if (anim.records.size() != records || anim.drawOrder.size() != records)
                    throw Refusal{where + " does not hold one record per part and frame"};
                // Empty defaults are allowed, and WriteAnimationBlocks then derives them from the
                // records.
                if (!anim.defaults.empty() && anim.defaults.size() != n)
                    throw Refusal{where + " has defaults for another number of parts"};
                if (!anim.userData.empty() && anim.userData.size() != size_t(anim.numFrames))
                    throw Refusal{where + " has user data for another number of frames"};
                CountOf(anim.labels.size(), "labels");
                for (int f = 0; f < anim.numFrames; ++f) {
                    std::set<int16_t> seen;
                    for (size_t k = 0; k < n; ++k) {
                        const int16_t part = anim.drawOrder[size_t(f) * n + k];
                        // A frame has exactly n entries, so if all are in range and none repeats,
                        // each part is there once. With 3 parts, {2, 0, 2} fails at the second 2,
                        // where the insert reports a duplicate.
                        if (part < 0 || size_t(part) >= n || !seen.insert(part).second)
                            throw Refusal{where + " frame " + std::to_string(f) +
                                          " does not list every part once"};
                    }
                    for (size_t k = 0; k < n; ++k) {
                        const int16_t cell = anim.records[size_t(f) * n + k].cellIndex;
                        if (cell < -1 || cell >= numCells)
                            throw Refusal{where + " names cell " + std::to_string(cell)};
                    }
                    if (!anim.userData.empty()) {
                        for (const ss::UserDataItem& item : anim.userData[size_t(f)]) {
                            if (item.partIndex < 0 || size_t(item.partIndex) >= n)
                                throw Refusal{where + " has user data on no part"};
                        }
                        CountOf(anim.userData[size_t(f)].size(), "user data items");
                    }
                }
            }
        }
        // The project is held const, so the index is built in a copy that carries just the packs.
        // On a cycle the text filled in by the check becomes the refusal's message.
        ss::Project indexed;
        indexed.packs = p_.packs;
        indexed.BuildIndex();
        std::string cycle;
        if (!ss::CheckInstanceCycles(indexed, &cycle))
            throw Refusal{cycle};
    }

    // Finds a string by the address of the object, not by its text. Pass the very member that
    // WriteStrings registered: a local copy with the same text would give 0.
    uint32_t Str(const std::string& text) {
        const auto found = strings_.find(&text);
        return found != strings_.end() ? found->second : 0;
    }
    void AddString(const std::string& text) { strings_[&text] = out_.String(text); }

    // Each string that a later block looks up must be added here under the same condition, or its
    // offset silently comes out as 0.
    void WriteStrings() {
        if (!p_.imageBaseDir.empty())
            AddString(p_.imageBaseDir);
        for (const ss::CellMap& map : p_.cellMaps) {
            if (!map.present)
                continue;
            AddString(map.name);
            AddString(map.imagePath);
        }
        for (const ss::Cell& cell : p_.cells)
            AddString(cell.name);
        for (const ss::EffectFile& effect : p_.effectFiles)
            AddString(effect.name);
        for (const ss::AnimePack& pack : p_.packs) {
            AddString(pack.name);
            for (const ss::Part& part : pack.parts) {
                AddString(part.name);
                AddString(part.refname);
                AddString(part.effectFileName);
                AddString(part.colourLabel);
            }
            for (const ss::Animation& anim : pack.animations) {
                AddString(anim.name);
                for (const ss::Label& label : anim.labels)
                    AddString(label.name);
                for (const auto& items : anim.userData) {
                    for (const ss::UserDataItem& item : items) {
                        // The same bit guards the text in WriteAnimationBlocks, so items without
                        // it take no space among the strings.
                        if (item.flags & 8)
                            AddString(item.text);
                    }
                }
            }
        }
    }

    // Absent maps get no entry, and Check has made sure that no cell refers to an absent slot. An
    // entry is two offsets and four 16-bit values, 16 bytes.
    void WriteCellMaps() {
        for (const ss::CellMap& map : p_.cellMaps) {
            if (!map.present)
                continue;
            out_.Align4();
            mapOffsets_[map.index] = out_.Pos();
            out_.U32(Str(map.name));
            out_.U32(Str(map.imagePath));
            out_.S16(map.index);
            out_.S16(map.wrapMode);
            out_.S16(map.filterMode);
            out_.S16(0);
        }
    }

    // One Align4 serves the whole array, because a cell takes 8 + 12 + 24 = 44 bytes, a multiple
    // of 4. The zero after the height belongs to that sum and keeps the floats on a 4-byte
    // boundary.
    uint32_t WriteCells() {
        out_.Align4();
        const uint32_t at = out_.Pos();
        for (const ss::Cell& cell : p_.cells) {
            out_.U32(Str(cell.name));
            out_.U32(mapOffsets_.at(cell.cellMap));
            out_.S16(cell.indexInCellMap);
            out_.S16(cell.x);
            out_.S16(cell.y);
            out_.U16(cell.width);
            out_.U16(cell.height);
            out_.S16(0);
            out_.F32(cell.pivotX);
            out_.F32(cell.pivotY);
            out_.F32(cell.u1);
            out_.F32(cell.v1);
            out_.F32(cell.u2);
            out_.F32(cell.v2);
        }
        return at;
    }

    // Builds three levels from the bottom up: the behaviour streams with a table of their offsets
    // for each node, then the node array of each effect, and last the list of effects, whose
    // offset is returned.
    uint32_t WriteEffects() {
        std::vector<uint32_t> nodeArrays;
        for (const ss::EffectFile& effect : p_.effectFiles) {
            std::vector<uint32_t> tables;
            for (const ss::EffectNode& node : effect.nodes) {
                std::vector<uint32_t> streams;
                for (const ss::Behaviour& b : node.behaviours) {
                    out_.Align4();
                    streams.push_back(out_.Pos());
                    out_.S32(b.type);
                    for (uint32_t w : b.words)
                        out_.U32(w);
                }
                out_.Align4();
                // A node without behaviours still gets an entry, 0, so that tables[n] keeps
                // belonging to nodes[n] when the node array is written below.
                tables.push_back(streams.empty() ? 0 : out_.Pos());
                for (uint32_t s : streams)
                    out_.U32(s);
            }
            out_.Align4();
            nodeArrays.push_back(out_.Pos());
            for (size_t n = 0; n < effect.nodes.size(); ++n) {
                const ss::EffectNode& node = effect.nodes[n];
                out_.S16(int16_t(n));
                out_.S16(node.parentIndex);
                out_.S16(node.type);
                out_.S16(node.cellIndex);
                out_.S16(node.blendType);
                out_.S16(int16_t(node.behaviours.size()));
                out_.U32(tables[n]);
            }
        }
        out_.Align4();
        const uint32_t at = out_.Pos();
        for (size_t i = 0; i < p_.effectFiles.size(); ++i) {
            const ss::EffectFile& effect = p_.effectFiles[i];
            out_.U32(Str(effect.name));
            out_.S16(effect.fps);
            out_.S16(effect.isLockRandSeed);
            out_.S16(effect.lockRandSeed);
            out_.S16(effect.layoutScaleX);
            out_.S16(effect.layoutScaleY);
            out_.S16(int16_t(effect.nodes.size()));
            // nodeArrays has a position even for an effect without nodes, where nothing was
            // written, so 0 is stored in its place.
            out_.U32(effect.nodes.empty() ? 0 : nodeArrays[i]);
        }
        return at;
    }

    // Writes all fields without a presence test, unlike WriteRecord, so each block has the same
    // size: 12 bytes up to the opacity, 72 for the 18 floats, 24 for the instance and 16 for the
    // effect, 124 in all. Vertex offsets and colours have no place in it.
    void WriteDefaults(const ss::PartFrame& d) {
        out_.S16(d.partIndex);
        out_.S16(0);
        out_.U32(d.flags & (ss::kFlagHidden | ss::kFlagFlipH | ss::kFlagFlipV));
        out_.S16(d.cellIndex);
        out_.U16(d.opacity);
        for (float v : {d.posX, d.posY, d.posZ, d.pivotX, d.pivotY, d.rotX, d.rotY, d.rotZ,
                        d.scaleX, d.scaleY, d.sizeX, d.sizeY, d.uvMoveX, d.uvMoveY, d.uvRotation,
                        d.uvScaleX, d.uvScaleY, d.boundingRadius})
            out_.F32(v);
        out_.S32(d.instance.curKeyframe);
        out_.S32(d.instance.startFrame);
        out_.S32(d.instance.endFrame);
        out_.S32(d.instance.loopNum);
        out_.F32(d.instance.speed);
        out_.S32(d.instance.loopFlags);
        out_.S32(d.effect.curKeyframe);
        out_.S32(d.effect.startTime);
        out_.F32(d.effect.speed);
        out_.S32(d.effect.loopFlags);
    }

    // Writes the part index, a flag word and then just the fields whose bit is set. Nothing but
    // the flags tells which fields follow, so their order here is part of the format. d must be
    // the default of the same part. A record that differs from it in posX alone takes 2 + 4 + 4 =
    // 10 bytes.
    void WriteRecord(const ss::PartFrame& r, const ss::PartFrame& d) {
        using namespace ss;
        // These three bits are values themselves, so they are taken from the record even when the
        // default has the same ones.
        uint32_t flags = r.flags & (kFlagHidden | kFlagFlipH | kFlagFlipV);
        auto bit = [&](bool differs, uint32_t b) {
            if (differs)
                flags |= b;
        };
        // The comparisons are exact, without a tolerance: the smallest difference in a float is
        // written, while -0.0 counts as equal to 0.0 and is left out.
        bit(r.cellIndex != d.cellIndex, kFlagCell);
        bit(r.posX != d.posX, kFlagPosX);
        bit(r.posY != d.posY, kFlagPosY);
        bit(r.posZ != d.posZ, kFlagPosZ);
        bit(r.pivotX != d.pivotX, kFlagPivotX);
        bit(r.pivotY != d.pivotY, kFlagPivotY);
        bit(r.rotX != d.rotX, kFlagRotX);
        bit(r.rotY != d.rotY, kFlagRotY);
        bit(r.rotZ != d.rotZ, kFlagRotZ);
        bit(r.scaleX != d.scaleX, kFlagScaleX);
        bit(r.scaleY != d.scaleY, kFlagScaleY);
        bit(r.opacity != d.opacity, kFlagOpacity);
        bit(r.sizeX != d.sizeX, kFlagSizeX);
        bit(r.sizeY != d.sizeY, kFlagSizeY);
        bit(r.uvMoveX != d.uvMoveX, kFlagUvMoveX);
        bit(r.uvMoveY != d.uvMoveY, kFlagUvMoveY);
        bit(r.uvRotation != d.uvRotation, kFlagUvRotation);
        bit(r.uvScaleX != d.uvScaleX, kFlagUvScaleX);
        bit(r.uvScaleY != d.uvScaleY, kFlagUvScaleY);
        bit(r.boundingRadius != d.boundingRadius, kFlagBoundingRadius);
        bit(!(r.instance == d.instance), kFlagInstance);
        bit(!(r.effect == d.effect), kFlagEffect);
        // The defaults hold no vertex offsets or colours to compare with, so these two are written
        // whenever the record has them.
        bit(r.vertexMask != 0, kFlagVertex);
        bit(r.hasColour, kFlagColour);

        out_.S16(r.partIndex);
        out_.U32(flags);
        if (flags & kFlagCell)
            out_.S16(r.cellIndex);
        // The order of the rows is the order in the file. The floats are split into two lists
        // because the 16-bit opacity lies between scaleY and sizeX.
        const std::pair<uint32_t, float> floats[] = {
            {kFlagPosX, r.posX},     {kFlagPosY, r.posY},     {kFlagPosZ, r.posZ},
            {kFlagPivotX, r.pivotX}, {kFlagPivotY, r.pivotY}, {kFlagRotX, r.rotX},
            {kFlagRotY, r.rotY},     {kFlagRotZ, r.rotZ},     {kFlagScaleX, r.scaleX},
            {kFlagScaleY, r.scaleY},
        };
        for (const auto& [b, v] : floats) {
            if (flags & b)
                out_.F32(v);
        }
        if (flags & kFlagOpacity)
            out_.U16(r.opacity);
        const std::pair<uint32_t, float> more[] = {
            {kFlagSizeX, r.sizeX},           {kFlagSizeY, r.sizeY},
            {kFlagUvMoveX, r.uvMoveX},       {kFlagUvMoveY, r.uvMoveY},
            {kFlagUvRotation, r.uvRotation}, {kFlagUvScaleX, r.uvScaleX},
            {kFlagUvScaleY, r.uvScaleY},     {kFlagBoundingRadius, r.boundingRadius},
        };
        for (const auto& [b, v] : more) {
            if (flags & b)
                out_.F32(v);
        }
        if (flags & kFlagInstance) {
            out_.S32(r.instance.curKeyframe);
            out_.S32(r.instance.startFrame);
            out_.S32(r.instance.endFrame);
            out_.S32(r.instance.loopNum);
            out_.F32(r.instance.speed);
            out_.S32(r.instance.loopFlags);
        }
        if (flags & kFlagEffect) {
            out_.S32(r.effect.curKeyframe);
            out_.S32(r.effect.startTime);
            out_.F32(r.effect.speed);
            out_.S32(r.effect.loopFlags);
        }
        if (flags & kFlagVertex) {
            // The mask says which corners follow. A mask of 5 writes the offset pairs of corners 0
            // and 2, which makes 2 + 8 = 10 bytes.
            out_.U16(r.vertexMask & 0x0F);
            for (int c = 0; c < 4; ++c) {
                if (r.vertexMask & (1 << c)) {
                    out_.S16(r.vertexOffset[size_t(c)][0]);
                    out_.S16(r.vertexOffset[size_t(c)][1]);
                }
            }
        }
        if (flags & kFlagColour) {
            // The target shares a 16-bit word with the function, one byte higher. A corner mask of
            // 6 with function 2 gives 0x0602, followed by corners 1 and 2. With one colour for the
            // whole part the target is 0x10, and entry 0 alone follows.
            const uint8_t target = r.colour.oneColour ? 0x10 : (r.colour.cornerMask & 0x0F);
            out_.U16(uint16_t(r.colour.function | target << 8));
            for (int c = 0; c < 4; ++c) {
                if (r.colour.oneColour ? c == 0 : (target & (1 << c)) != 0) {
                    out_.F32(r.colour.rate[size_t(c)]);
                    out_.U32(r.colour.argb[size_t(c)]);
                }
            }
        }
    }

    // An offset left at 0 means that the animation has no such block.
    struct AnimationOffsets {
        uint32_t defaults = 0, frames = 0, userData = 0, labels = 0;
    };

    // Writes the blocks that one animation entry points to and returns their offsets. WritePacks
    // stores them once all animations of the pack are done, so that the entries themselves lie
    // side by side.
    AnimationOffsets WriteAnimationBlocks(const ss::AnimePack& pack, const ss::Animation& anim) {
        const size_t n = pack.parts.size();
        AnimationOffsets at;
        // Defaults: as given, else frame 0's values (a part without frames stays neutral).
        std::vector<ss::PartFrame> defaults = anim.defaults;
        // With frame 0 as the default, the records of that frame shrink to their flags plus any
        // vertex offsets and colours. Those two and the other flag bits are cleared here, as a
        // default holds neither.
        if (defaults.empty()) {
            defaults.resize(n);
            for (size_t p = 0; p < n; ++p) {
                if (anim.numFrames > 0)
                    defaults[p] = anim.records[p];
                defaults[p].flags &= ss::kFlagHidden | ss::kFlagFlipH | ss::kFlagFlipV;
                defaults[p].vertexMask = 0;
                defaults[p].vertexOffset = {};
                defaults[p].hasColour = false;
                defaults[p].colour = {};
            }
        }
        out_.Align4();
        at.defaults = n ? out_.Pos() : 0;
        for (size_t p = 0; p < n; ++p) {
            ss::PartFrame d = defaults[p];
            // The index comes from the position, as Check does not look at the partIndex stored in
            // defaults or records. The same is done for each record below.
            d.partIndex = int16_t(p);
            WriteDefaults(d);
        }
        std::vector<uint32_t> frames;
        for (int f = 0; f < anim.numFrames; ++f) {
            // Just the start of a frame is aligned. The records in it follow without padding, so
            // after one of 10 bytes the next starts on a 2-byte boundary.
            out_.Align4();
            frames.push_back(out_.Pos());
            for (size_t k = 0; k < n; ++k) {
                // k is a place in the draw order, while records and defaults are stored by part.
                // For an order of {2, 0, 1} the record of part 2 is written first, against the
                // default of part 2.
                const int16_t part = anim.drawOrder[size_t(f) * n + k];
                ss::PartFrame r = anim.records[size_t(f) * n + size_t(part)];
                r.partIndex = part;
                WriteRecord(r, defaults[size_t(part)]);
            }
        }
        out_.Align4();
        at.frames = frames.empty() ? 0 : out_.Pos();
        for (uint32_t f : frames)
            out_.U32(f);

        bool anyUserData = false;
        // One slot for each frame, with 0 for a frame without items. If no frame has items the
        // table is left out altogether and its offset stays 0.
        std::vector<uint32_t> users(size_t(anim.numFrames), 0);
        for (size_t f = 0; f < anim.userData.size(); ++f) {
            if (anim.userData[f].empty())
                continue;
            anyUserData = true;
            out_.Align4();
            users[f] = out_.Pos();
            out_.U16(uint16_t(anim.userData[f].size()));
            for (const ss::UserDataItem& item : anim.userData[f]) {
                // The flags decide which values follow, in the order of bits 1, 2, 4 and 8, so
                // items differ in length and have to be read one after another.
                out_.U16(item.flags);
                out_.S16(item.partIndex);
                if (item.flags & 1)
                    out_.S32(item.integer);
                if (item.flags & 2) {
                    for (int32_t v : item.rect)
                        out_.S32(v);
                }
                if (item.flags & 4) {
                    for (int32_t v : item.point)
                        out_.S32(v);
                }
                if (item.flags & 8) {
                    // The length is capped because the cast alone would wrap: 70000 would become
                    // 4464. WriteStrings has written the text itself in full.
                    out_.U16(uint16_t(std::min<size_t>(item.text.size(), 0xFFFF)));
                    out_.U32(Str(item.text));
                }
            }
        }
        if (anyUserData) {
            out_.Align4();
            at.userData = out_.Pos();
            for (uint32_t u : users)
                out_.U32(u);
        }
        std::vector<uint32_t> labels;
        for (const ss::Label& label : anim.labels) {
            // A label is 6 bytes long, so each one needs its own alignment, and the table behind
            // them holds their offsets.
            out_.Align4();
            labels.push_back(out_.Pos());
            out_.U32(Str(label.name));
            out_.S16(label.frame);
        }
        if (!labels.empty()) {
            out_.Align4();
            at.labels = out_.Pos();
            for (uint32_t l : labels)
                out_.U32(l);
        }
        return at;
    }

    // For each pack the parts come first, then the blocks of its animations, then the animation
    // entries. The pack entries follow after the last pack, and their offset is returned for the
    // header.
    uint32_t WritePacks() {
        struct PackOffsets {
            uint32_t parts = 0, animations = 0;
        };
        std::vector<PackOffsets> packs;
        for (const ss::AnimePack& pack : p_.packs) {
            PackOffsets po;
            out_.Align4();
            po.parts = pack.parts.empty() ? 0 : out_.Pos();
            for (const ss::Part& part : pack.parts) {
                out_.U32(Str(part.name));
                out_.S16(part.index);
                out_.S16(part.parent);
                out_.S16(part.type);
                out_.S16(part.boundsType);
                out_.S16(part.blend);
                out_.S16(0);
                out_.U32(Str(part.refname));
                out_.U32(Str(part.effectFileName));
                out_.U32(Str(part.colourLabel));
            }
            std::vector<AnimationOffsets> anims;
            for (const ss::Animation& anim : pack.animations)
                anims.push_back(WriteAnimationBlocks(pack, anim));
            out_.Align4();
            po.animations = pack.animations.empty() ? 0 : out_.Pos();
            // anims was filled in the same order as pack.animations, so i selects the offsets of
            // this animation. An entry takes 20 + 12 + 8 = 40 bytes, which keeps the array
            // aligned.
            for (size_t i = 0; i < pack.animations.size(); ++i) {
                const ss::Animation& anim = pack.animations[i];
                out_.U32(Str(anim.name));
                out_.U32(anims[i].defaults);
                out_.U32(anims[i].frames);
                out_.U32(anims[i].userData);
                out_.U32(anims[i].labels);
                out_.S16(anim.numFrames);
                out_.S16(anim.fps);
                out_.S16(int16_t(anim.labels.size()));
                out_.S16(anim.canvasWidth);
                out_.S16(anim.canvasHeight);
                out_.S16(0);
                out_.F32(anim.canvasPivotX);
                out_.F32(anim.canvasPivotY);
            }
            packs.push_back(po);
        }
        out_.Align4();
        const uint32_t at = out_.Pos();
        for (size_t i = 0; i < p_.packs.size(); ++i) {
            const ss::AnimePack& pack = p_.packs[i];
            out_.U32(Str(pack.name));
            out_.U32(packs[i].parts);
            out_.U32(packs[i].animations);
            out_.S16(int16_t(pack.parts.size()));
            out_.S16(int16_t(pack.animations.size()));
        }
        return at;
    }

    const ss::Project& p_;
    Blob out_;
    // Keys are addresses inside the project, so equal texts in two places keep separate entries.
    std::map<const std::string*, uint32_t> strings_;
    // Filled by WriteCellMaps and read by WriteCells, which has to run after it.
    std::map<int16_t, uint32_t> mapOffsets_;
};

}  // namespace

// out must not be null, but error may be. The result is moved into out as the last step of Write,
// and both handlers empty it, so a failure never leaves older contents behind.
bool WriteSsbp(const ss::Project& project, std::vector<uint8_t>* out, std::string* error) {
    try {
        Writer(project).Write(out);
        return true;
    } catch (const Refusal& refusal) {
        out->clear();
        if (error)
            *error = refusal.message;
        return false;
    } catch (const std::bad_alloc&) {
        out->clear();
        if (error)
            *error = "out of memory";
        return false;
    }
}

}  // namespace ssbake
