#pragma once

// A sprite-animation project (".ssbp") decoded into plain values: cell maps and cells, anime
// packs with their parts and animations, every frame's part records with the defaults already
// applied, user data, labels and effect files. The reader (ssbp_reader.h) fills it from a
// file; the baker (tools/ssbake) writes it back out. Nothing here points into the file.
//
// Coordinates are those of the file: pixels, y up, angles in degrees.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ss {

// Part types of the file.
enum PartType : int16_t {
    kPartNull = 0,
    kPartNormal = 1,
    kPartText = 2,
    kPartInstance = 3,
    kPartEffect = 4,
};

// Blend of a part into the frame buffer.
enum PartBlend : int16_t {
    kBlendMix = 0,
    kBlendMultiply = 1,
    kBlendAdd = 2,
    kBlendSubtract = 3,
};

// Bits of a frame record's flag word.
enum RecordFlag : uint32_t {
    kFlagHidden = 1u << 0,
    kFlagFlipH = 1u << 1,
    kFlagFlipV = 1u << 2,
    kFlagCell = 1u << 3,
    kFlagPosX = 1u << 4,
    kFlagPosY = 1u << 5,
    kFlagPosZ = 1u << 6,
    kFlagPivotX = 1u << 7,
    kFlagPivotY = 1u << 8,
    kFlagRotX = 1u << 9,
    kFlagRotY = 1u << 10,
    kFlagRotZ = 1u << 11,
    kFlagScaleX = 1u << 12,
    kFlagScaleY = 1u << 13,
    kFlagOpacity = 1u << 14,
    kFlagColour = 1u << 15,
    kFlagVertex = 1u << 16,
    kFlagSizeX = 1u << 17,
    kFlagSizeY = 1u << 18,
    kFlagUvMoveX = 1u << 19,
    kFlagUvMoveY = 1u << 20,
    kFlagUvRotation = 1u << 21,
    kFlagUvScaleX = 1u << 22,
    kFlagUvScaleY = 1u << 23,
    kFlagBoundingRadius = 1u << 24,
    kFlagInstance = 1u << 25,
    kFlagEffect = 1u << 26,
};

// Instance loop flags.
enum InstanceLoopFlag : int32_t {
    kInstanceInfinite = 1,
    kInstanceReverse = 2,
    kInstancePingPong = 4,
    kInstanceIndependent = 8,
};

// Effect loop flag.
inline constexpr int32_t kEffectIndependent = 1;

// The layout variants the reader knows, oldest first.
enum class Layout { kV1, kV2Early, kV2Late, kV3, kV4Early, kV4 };

struct CellMap {
    bool present = false;  // a cell named this map index
    std::string name;
    std::string imagePath;
    int16_t index = 0;
    int16_t wrapMode = 0;    // 0 clamp, 1 repeat, 2 mirror
    int16_t filterMode = 1;  // 0 nearest, 1 linear
};

struct Cell {
    std::string name;
    int16_t cellMap = 0;  // index into Project::cellMaps
    int16_t indexInCellMap = 0;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    float pivotX = 0, pivotY = 0;  // pivotY + = down, as stored
    float u1 = 0, v1 = 0, u2 = 0, v2 = 0;
};

struct Part {
    std::string name;
    int16_t index = 0;
    int16_t parent = -1;
    int16_t type = kPartNull;
    int16_t boundsType = 0;
    int16_t blend = kBlendMix;
    std::string refname;         // instance parts: "pack/animation"
    std::string effectFileName;  // effect parts
    std::string colourLabel;
};

struct InstanceKey {
    int32_t curKeyframe = 0;
    int32_t startFrame = 0;
    int32_t endFrame = 0;
    int32_t loopNum = 1;
    float speed = 1.0f;
    int32_t loopFlags = 0;
    bool operator==(const InstanceKey&) const = default;
};

struct EffectKey {
    int32_t curKeyframe = 0;
    int32_t startTime = 0;
    float speed = 1.0f;
    int32_t loopFlags = 0;
    bool operator==(const EffectKey&) const = default;
};

// Colour blend of a record: one colour or up to four corners (LT, RT, LB, RB).
struct ColourBlend {
    uint8_t function = 0;    // 0 mix, 1 multiply, 2 add, 3 subtract
    bool oneColour = false;  // all corners share entry 0
    uint8_t cornerMask = 0;  // with oneColour false: which corners carry a colour
    std::array<float, 4> rate{};
    std::array<uint32_t, 4> argb{};
    bool operator==(const ColourBlend&) const = default;
};

// One part in one frame, every field resolved (a field absent from the stream holds the
// animation's default for the part).
struct PartFrame {
    int16_t partIndex = 0;
    uint32_t flags = 0;  // as stored: hide, flip and presence bits
    int16_t cellIndex = -1;
    float posX = 0, posY = 0, posZ = 0;
    float pivotX = 0, pivotY = 0;  // pivotY + = up
    float rotX = 0, rotY = 0, rotZ = 0;
    float scaleX = 1, scaleY = 1;
    uint16_t opacity = 255;
    float sizeX = 0, sizeY = 0;
    float uvMoveX = 0, uvMoveY = 0, uvRotation = 0, uvScaleX = 1, uvScaleY = 1;
    float boundingRadius = 0;
    InstanceKey instance;
    EffectKey effect;
    uint8_t vertexMask = 0;  // corners LT 1, RT 2, LB 4, RB 8
    std::array<std::array<int16_t, 2>, 4> vertexOffset{};
    bool hasColour = false;
    ColourBlend colour;

    bool Hidden() const { return (flags & kFlagHidden) != 0; }
    bool FlipH() const { return (flags & kFlagFlipH) != 0; }
    bool FlipV() const { return (flags & kFlagFlipV) != 0; }
    bool operator==(const PartFrame&) const = default;
};

struct UserDataItem {
    uint16_t flags = 0;  // 1 integer, 2 rect, 4 point, 8 string
    int16_t partIndex = 0;
    int32_t integer = 0;
    std::array<int32_t, 4> rect{};
    std::array<int32_t, 2> point{};
    std::string text;
    bool operator==(const UserDataItem&) const = default;
};

struct Label {
    std::string name;
    int16_t frame = 0;
    bool operator==(const Label&) const = default;
};

// Where one 16-bit stream lay in the file: [begin, end) in bytes.
struct StreamSpan {
    uint32_t begin = 0;
    uint32_t end = 0;
};

struct Animation {
    std::string name;
    int16_t numFrames = 0;
    int16_t fps = 0;
    int16_t canvasWidth = 0, canvasHeight = 0;
    float canvasPivotX = 0, canvasPivotY = 0;
    // The defaults, one per part, by part index.
    std::vector<PartFrame> defaults;
    // numFrames x numParts records; frame f, part p at [f * numParts + p].
    std::vector<PartFrame> records;
    // numFrames x numParts part indexes in draw order, back to front.
    std::vector<int16_t> drawOrder;
    // Per frame; empty where a frame has none.
    std::vector<std::vector<UserDataItem>> userData;
    std::vector<Label> labels;
    // Where each frame's stream lay, and the frame offset table (kept for checks).
    std::vector<StreamSpan> frameSpans;
    uint32_t frameTableOffset = 0;

    const PartFrame& Record(int frame, int part, int numParts) const {
        return records[size_t(frame) * size_t(numParts) + size_t(part)];
    }
};

struct AnimePack {
    std::string name;
    std::vector<Part> parts;
    std::vector<Animation> animations;
};

// Behaviour types of effect nodes.
enum BehaviourType : int32_t {
    kBehaviourBase = 0,
    kBehaviourBasic = 1,
    kBehaviourSeed = 2,
    kBehaviourDelay = 3,
    kBehaviourGravity = 4,
    kBehaviourPosition = 5,
    kBehaviourRotation = 6,
    kBehaviourTransRotation = 7,
    kBehaviourTransSpeed = 8,
    kBehaviourTangentialAcceleration = 9,
    kBehaviourInitColour = 10,
    kBehaviourTransColour = 11,
    kBehaviourAlphaFade = 12,
    kBehaviourSize = 13,
    kBehaviourTransSize = 14,
    kBehaviourPointGravity = 15,
    kBehaviourTurnToDirection = 16,
    kBehaviourInfiniteEmit = 17,
    kBehaviourTypeCount = 18,
};

// The 32-bit fields after the type word of each behaviour type.
inline constexpr std::array<int, kBehaviourTypeCount> kBehaviourFieldCount = {
    0, 11, 1, 1, 2, 4, 4, 2, 2, 2, 2, 2, 2, 6, 6, 3, 1, 1};

// One behaviour: its type and raw 32-bit fields (s32, u32 or f32 by type).
struct Behaviour {
    int32_t type = kBehaviourBase;
    std::vector<uint32_t> words;
    StreamSpan span;

    int32_t Int(size_t i) const { return i < words.size() ? int32_t(words[i]) : 0; }
    uint32_t Word(size_t i) const { return i < words.size() ? words[i] : 0; }
    float Float(size_t i) const;
};

enum EffectNodeType : int16_t { kNodeRoot = 0, kNodeEmitter = 1, kNodeParticle = 2 };

struct EffectNode {
    int16_t arrayIndex = 0;
    int16_t parentIndex = -1;
    int16_t type = kNodeRoot;
    int16_t cellIndex = -1;
    int16_t blendType = 0;  // 0 mix, 1 add, -1 root
    std::vector<Behaviour> behaviours;
};

struct EffectFile {
    std::string name;
    int16_t fps = 0;  // 0 = 30
    int16_t isLockRandSeed = 0;
    int16_t lockRandSeed = 0;
    int16_t layoutScaleX = 100, layoutScaleY = 100;  // percent
    std::vector<EffectNode> nodes;
};

struct Project {
    uint32_t version = 4;
    Layout layout = Layout::kV4;
    uint32_t flags = 0;
    std::string imageBaseDir;
    std::vector<CellMap> cellMaps;  // by cell-map index
    std::vector<Cell> cells;
    std::vector<AnimePack> packs;
    std::vector<EffectFile> effectFiles;

    // "pack/animation" to (pack, animation) indexes; rebuilt by BuildIndex.
    std::unordered_map<std::string, std::pair<int, int>> animationIndex;

    void BuildIndex();
    // Null when the name is unknown.
    const Animation* FindAnimation(const std::string& key, const AnimePack** pack = nullptr) const;
    const EffectFile* FindEffect(const std::string& name) const;
};

}  // namespace ss
