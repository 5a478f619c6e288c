/*
 * Turns the JSON text of a sprite source into an ss::Project. ParseSpriteSource hands the parsed
 * document to a fresh SourceReader, which reads cell maps, then effects, then packs, because the
 * later parts name the earlier ones. Animations are baked as they are read: keys are gathered into
 * one track per part and attribute, then evaluated for every part at every frame. The checks throw
 * a SourceError that names the place, and the entry function turns it into a message and an empty
 * project.
 */
#include "tools/ssbake/sprite_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>

namespace ssbake {

namespace {

using json = nlohmann::json;

// Not a std::exception, so ParseSpriteSource catches it by its own type.
struct SourceError {
    std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw SourceError{where + ": " + what};
}

// Returns a reference into the parsed document, which stays valid as long as the document does.
// Used for required members; optional ones go through the functions ending in Or.
const json& Member(const json& object, const char* key, const std::string& where) {
    if (!object.is_object())
        Fail(where, "is not an object");
    const auto found = object.find(key);
    if (found == object.end())
        Fail(where, std::string("has no \"") + key + "\"");
    return *found;
}

std::string Text(const json& v, const std::string& where) {
    if (!v.is_string())
        Fail(where, "is not a text");
    return v.get<std::string>();
}

double Number(const json& v, const std::string& where) {
    if (!v.is_number())
        Fail(where, "is not a number");
    const double d = v.get<double>();
    if (!std::isfinite(d))
        Fail(where, "is not finite");
    return d;
}

// A whole number within [lo, hi].
int Integer(const json& v, const std::string& where, long lo, long hi) {
    // Goes through double, so 3.0 is accepted as 3 while 3.5 is refused. The range is checked
    // before the cast, since converting a double that int can't hold is undefined.
    const double d = Number(v, where);
    if (d != std::floor(d) || d < double(lo) || d > double(hi))
        Fail(where,
             "is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return int(d);
}

float Float(const json& v, const std::string& where) {
    const double d = Number(v, where);
    // Far below the largest float, about 3.4e38, so that the difference of two values in
    // EvaluateFloat can't overflow either.
    if (std::fabs(d) > 1e30)
        Fail(where, "is too large");
    return float(d);
}

bool Bool(const json& v, const std::string& where) {
    if (!v.is_boolean())
        Fail(where, "is not true or false");
    return v.get<bool>();
}

const json& Array(const json& v, const std::string& where) {
    if (!v.is_array())
        Fail(where, "is not a list");
    return v;
}

// Optional members with a default.
float FloatOr(const json& object, const char* key, float fallback, const std::string& where) {
    const auto found = object.find(key);
    return found == object.end() ? fallback : Float(*found, where + "." + key);
}

int IntOr(const json& object, const char* key, int fallback, const std::string& where, long lo,
          long hi) {
    const auto found = object.find(key);
    return found == object.end() ? fallback : Integer(*found, where + "." + key, lo, hi);
}

bool BoolOr(const json& object, const char* key, bool fallback, const std::string& where) {
    const auto found = object.find(key);
    return found == object.end() ? fallback : Bool(*found, where + "." + key);
}

// A single number stands for both ends: 5 gives {5, 5}. The order of the two is not checked, and
// several callers use the function for plain x, y pairs, where a single number sets both axes.
std::pair<float, float> Range(const json& v, const std::string& where) {
    if (v.is_number())
        return {Float(v, where), Float(v, where)};
    if (!v.is_array() || v.size() != 2)
        Fail(where, "is not [min, max]");
    return {Float(v[0], where), Float(v[1], where)};
}

uint32_t Argb(const json& v, const std::string& where) {
    const std::string text = Text(v, where);
    if (text.size() != 9 || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        Fail(where, "is not a colour \"#AARRGGBB\"");
    // Exactly eight hex digits are left, so the value fits 32 bits and keeps its written order:
    // "#80FF0000" gives 0x80FF0000.
    return uint32_t(std::stoul(text.substr(1), nullptr, 16));
}

// Copies the bit pattern instead of converting the value, so 1.0f becomes 0x3F800000. Behaviour
// words hold floats this way next to plain integers.
uint32_t Bits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// Returns the position in the list, and callers store that number in the project as it is. The
// order of the names is therefore part of the format: with "clamp", "repeat", "mirror", the text
// "mirror" gives 2. Reordering a list or adding a name in the middle changes the meaning of the
// stored values.
int16_t Choice(const json& v, std::initializer_list<const char*> names, const std::string& where) {
    const std::string text = Text(v, where);
    int16_t i = 0;
    for (const char* name : names) {
        if (text == name)
            return i;
        ++i;
    }
    Fail(where, "has the unknown value \"" + text + "\"");
}

// What an attribute holds and how it moves between keys.
enum class Kind { kNumber, kDiscrete };

// The key readers call this to refuse a misspelt attribute, which would otherwise be stored and
// then ignored. Numbers are read through EvaluateFloat and the discrete ones through Discrete, so
// a new attribute needs both a name here and a place where it is evaluated.
Kind KindOf(const std::string& attribute, const std::string& where) {
    static const char* const numbers[] = {"x",       "y",      "rotation", "scaleX", "scaleY",
                                          "opacity", "pivotX", "pivotY",   "sizeX",  "sizeY"};
    static const char* const discrete[] = {"cell",     "hide",   "flipH",    "flipV",
                                           "priority", "colour", "instance", "effect"};
    for (const char* n : numbers) {
        if (attribute == n)
            return Kind::kNumber;
    }
    for (const char* n : discrete) {
        if (attribute == n)
            return Kind::kDiscrete;
    }
    Fail(where, "names the unknown attribute \"" + attribute + "\"");
}

struct Key {
    int frame = 0;
    // Kept as raw JSON and checked when a frame is evaluated, because its type depends on the
    // attribute.
    json value;
    // Holds this key's value until the next key instead of moving toward it.
    bool step = false;
};

// Keys of one attribute of one part, in frame order (a later key at the same frame wins).
using Track = std::vector<Key>;

// Keeps frames strictly increasing, which Around needs for its search and EvaluateFloat for its
// division. With keys at 0 and 10, a key at 5 goes between them and a second key at 10 replaces
// the first.
void AddKey(Track& track, Key key) {
    auto at = std::lower_bound(track.begin(), track.end(), key.frame,
                               [](const Key& k, int frame) { return k.frame < frame; });
    if (at != track.end() && at->frame == key.frame)
        *at = std::move(key);
    else
        track.insert(at, std::move(key));
}

// The key in force at frame f and the one after it (or null).
std::pair<const Key*, const Key*> Around(const Track& track, int f) {
    const Key* before = &track.front();
    const Key* after = nullptr;
    for (const Key& k : track) {
        if (k.frame <= f) {
            before = &k;
        } else {
            after = &k;
            break;
        }
    }
    // Before the first key, the loop has set both pointers to that key. Dropping the second makes
    // its value hold backwards to frame 0; otherwise EvaluateFloat would divide by a frame
    // distance of zero.
    if (f < track.front().frame)
        after = nullptr;
    return {before, after};
}

// Reads one source and is then done: the name tables and the record count below build up during
// Read and are not reset.
class SourceReader {
public:
    // The order matters. Emitters and animation keys look up cells, instance parts need the frame
    // counts of animations that may come later in the source, and effect parts look up effects.
    // The index is built last, when the lists no longer change.
    void Read(const json& root, ss::Project* out) {
        project_ = out;
        if (!root.is_object())
            Fail("source", "is not an object");
        ReadCellMaps(root);
        ScanAnimations(root);
        if (root.contains("effects")) {
            for (const json& effect : Array(root["effects"], "effects"))
                ReadEffect(effect);
        }
        if (root.contains("packs")) {
            for (const json& pack : Array(root["packs"], "packs"))
                ReadPack(pack);
        }
        // Indexes in the project are 16-bit signed numbers, hence the limit of 32767 here and in
        // the checks below.
        if (project_->packs.size() > 32767 || project_->cells.size() > 32767)
            Fail("source", "has too many packs or cells");
        project_->BuildIndex();
    }

private:
    void ReadCellMaps(const json& root) {
        if (!root.contains("cellMaps"))
            return;
        int16_t index = 0;
        for (const json& m : Array(root["cellMaps"], "cellMaps")) {
            const std::string where = "cell map " + std::to_string(index);
            ss::CellMap map;
            map.present = true;
            map.index = index;
            map.name = Text(Member(m, "name", where), where + ".name");
            map.imagePath = Text(Member(m, "image", where), where + ".image");
            const json& size = Member(m, "size", where);
            if (!size.is_array() || size.size() != 2)
                Fail(where + ".size", "is not [width, height]");
            // The limit of 16384 also bounds the cell rects, so that their values fit the 16-bit
            // fields they are cast to.
            const int width = Integer(size[0], where + ".size", 1, 16384);
            const int height = Integer(size[1], where + ".size", 1, 16384);
            // Without "wrap" the mode is 0, clamp; without "filter" it is 1, linear.
            map.wrapMode = m.contains("wrap")
                               ? Choice(m["wrap"], {"clamp", "repeat", "mirror"}, where + ".wrap")
                               : 0;
            map.filterMode = m.contains("filter")
                                 ? Choice(m["filter"], {"nearest", "linear"}, where + ".filter")
                                 : 1;
            if (m.contains("cells")) {
                int16_t inMap = 0;
                for (const json& c : Array(m["cells"], where + ".cells")) {
                    const std::string cellWhere = where + " cell " + std::to_string(inMap);
                    ss::Cell cell;
                    cell.name = Text(Member(c, "name", cellWhere), cellWhere + ".name");
                    const json& rect = Member(c, "rect", cellWhere);
                    if (!rect.is_array() || rect.size() != 4)
                        Fail(cellWhere + ".rect", "is not [x, y, width, height]");
                    cell.cellMap = index;
                    cell.indexInCellMap = inMap++;
                    cell.x = int16_t(Integer(rect[0], cellWhere + ".rect", 0, width));
                    cell.y = int16_t(Integer(rect[1], cellWhere + ".rect", 0, height));
                    // Limited to what is left of the image to the right of x, so a cell can't
                    // reach outside its map. At x 200 in a map 256 wide, the width may be at most
                    // 56. This needs cell.x to be set already.
                    cell.width = uint16_t(Integer(rect[2], cellWhere + ".rect", 0, width - cell.x));
                    cell.height =
                        uint16_t(Integer(rect[3], cellWhere + ".rect", 0, height - cell.y));
                    if (c.contains("pivot")) {
                        const auto [px, py] = Range(c["pivot"], cellWhere + ".pivot");
                        cell.pivotX = px;
                        cell.pivotY = -py;  // stored with y pointing down
                    }
                    // Texture coordinates as fractions of the image. A cell at x 64 with width 32
                    // in a map 256 wide runs from 0.25 to 0.375.
                    cell.u1 = float(cell.x) / float(width);
                    cell.v1 = float(cell.y) / float(height);
                    cell.u2 = float(cell.x + cell.width) / float(width);
                    cell.v2 = float(cell.y + cell.height) / float(height);
                    // Registered before the push, while the list's size is still the index this
                    // cell will get. The table spans all maps, so a cell name must be unique in
                    // the whole source, not just in its map.
                    if (!cellIndex_.emplace(cell.name, int16_t(project_->cells.size())).second)
                        Fail(cellWhere, "repeats the cell name \"" + cell.name + "\"");
                    project_->cells.push_back(std::move(cell));
                    if (project_->cells.size() > 32767)
                        Fail(cellWhere, "is one cell too many");
                }
            }
            project_->cellMaps.push_back(std::move(map));
            // Counts the map just added, so 1024 maps pass and the next one fails.
            if (++index > 1024)
                Fail(where, "is one cell map too many");
        }
    }

    // An explicit null means no cell and gives -1. An unknown name is an error, so a typo does not
    // turn into an invisible part.
    int16_t CellIndex(const json& v, const std::string& where) const {
        if (v.is_null())
            return -1;
        const std::string name = Text(v, where);
        const auto found = cellIndex_.find(name);
        if (found == cellIndex_.end())
            Fail(where, "names no cell \"" + name + "\"");
        return found->second;
    }

    // Frame counts of every animation, so that an instance can play to the end of another.
    void ScanAnimations(const json& root) {
        if (!root.contains("packs") || !root["packs"].is_array())
            return;
        for (const json& pack : root["packs"]) {
            if (!pack.is_object() || !pack.contains("name") || !pack["name"].is_string() ||
                !pack.contains("animations") || !pack["animations"].is_array())
                continue;
            for (const json& anim : pack["animations"]) {
                if (anim.is_object() && anim.contains("name") && anim["name"].is_string() &&
                    anim.contains("frames") && anim["frames"].is_number_integer())
                    frameCounts_[pack["name"].get<std::string>() + "/" +
                                 anim["name"].get<std::string>()] = anim["frames"].get<int64_t>();
            }
        }
    }

    // Builds a flat node list: the root at 0, then an emitter and its particle for each entry in
    // "emitters".
    void ReadEffect(const json& e) {
        const std::string where = "effect " + std::to_string(project_->effectFiles.size());
        ss::EffectFile effect;
        effect.name = Text(Member(e, "name", where), where + ".name");
        effect.fps = int16_t(IntOr(e, "fps", 30, where, 0, 1000));
        if (e.contains("lockSeed")) {
            effect.isLockRandSeed = 1;
            effect.lockRandSeed = int16_t(Integer(e["lockSeed"], where + ".lockSeed", 0, 32767));
        }
        if (e.contains("layoutScale")) {
            const auto [sx, sy] = Range(e["layoutScale"], where + ".layoutScale");
            // Checked before the casts, since converting a float that int16_t can't hold is
            // undefined. The fraction is cut off: 1.5 becomes 1.
            if (sx < -32768 || sx > 32767 || sy < -32768 || sy > 32767)
                Fail(where + ".layoutScale", "is out of range");
            effect.layoutScaleX = int16_t(sx);
            effect.layoutScaleY = int16_t(sy);
        }
        ss::EffectNode root;
        root.blendType = -1;
        effect.nodes.push_back(root);
        const json& emitters = Array(Member(e, "emitters", where), where + ".emitters");
        for (size_t i = 0; i < emitters.size(); ++i) {
            const json& m = emitters[i];
            const std::string emitterWhere = where + " emitter " + std::to_string(i);
            ss::EffectNode emitter;
            emitter.parentIndex = 0;
            emitter.type = ss::kNodeEmitter;
            // The cell is required, but it may be null for an emitter without one.
            emitter.cellIndex = CellIndex(Member(m, "cell", emitterWhere), emitterWhere + ".cell");
            emitter.blendType = m.contains("blend")
                                    ? Choice(m["blend"], {"mix", "add"}, emitterWhere + ".blend")
                                    : 0;
            if (m.contains("behaviours"))
                emitter.behaviours = Behaviours(m["behaviours"], emitterWhere + ".behaviours");
            ss::EffectNode particle;
            // The emitter is not in the list yet, so the current size is the index it is about to
            // take. For the second emitter the size is 3: the emitter becomes node 3, and its
            // particle, node 4, points to 3. The emitter must be pushed first for this to hold.
            particle.parentIndex = int16_t(effect.nodes.size());
            particle.type = ss::kNodeParticle;
            particle.cellIndex = emitter.cellIndex;
            particle.blendType = emitter.blendType;
            // The particle copies the emitter's cell and blend above, before the emitter is moved
            // from here.
            effect.nodes.push_back(std::move(emitter));
            effect.nodes.push_back(std::move(particle));
            if (effect.nodes.size() > 32767)
                Fail(emitterWhere, "is one emitter too many");
        }
        project_->effectFiles.push_back(std::move(effect));
    }

    // Turns each named behaviour into a type and a list of 32-bit words. A word has no name or
    // type of its own, so its place in the list is its meaning, and floats are stored as bit
    // patterns. A changed order or count of words still compiles but changes what the data says.
    std::vector<ss::Behaviour> Behaviours(const json& b, const std::string& where) {
        if (!b.is_object())
            Fail(where, "is not an object");
        std::vector<ss::Behaviour> out;
        auto add = [&](int32_t type, std::vector<uint32_t> words) {
            ss::Behaviour behaviour;
            behaviour.type = type;
            behaviour.words = std::move(words);
            out.push_back(std::move(behaviour));
        };
        // An object holds each name once, so a behaviour can't be given twice for one emitter.
        for (const auto& [name, v] : b.items()) {
            const std::string at = where + "." + name;
            // Eleven words: five integers, the speed range as floats, the lifespan range as
            // integers, then two angles as floats. Each member left out takes its default, so an
            // empty object is a complete behaviour.
            if (name == "basic") {
                const auto [smin, smax] =
                    v.contains("speed") ? Range(v["speed"], at) : std::pair{5.0f, 5.0f};
                const auto [lmin, lmax] =
                    v.contains("lifespan") ? Range(v["lifespan"], at) : std::pair{30.0f, 30.0f};
                add(ss::kBehaviourBasic,
                    {uint32_t(IntOr(v, "priority", 64, at, -32768, 32767)),
                     uint32_t(IntOr(v, "maxParticles", 50, at, 0, 4096)),
                     uint32_t(IntOr(v, "perEmission", 1, at, 0, 4096)),
                     uint32_t(IntOr(v, "interval", 1, at, 1, 1 << 20)),
                     uint32_t(IntOr(v, "lifetime", 30, at, 0, 1 << 20)), Bits(smin), Bits(smax),
                     uint32_t(std::clamp(int(lmin), 1, 1 << 20)),
                     uint32_t(std::clamp(int(lmax), 1, 1 << 20)), Bits(FloatOr(v, "angle", 0, at)),
                     Bits(FloatOr(v, "angleVariance", 45, at))});
            } else if (name == "seed") {
                add(ss::kBehaviourSeed, {uint32_t(Integer(v, at, 0, 1 << 30))});
            } else if (name == "delay") {
                add(ss::kBehaviourDelay, {uint32_t(Integer(v, at, 0, 1 << 20))});
            } else if (name == "gravity") {
                // A pair of x and y here, not a minimum and maximum; a single number pulls equally
                // along both axes.
                const auto [x, y] = Range(v, at);
                add(ss::kBehaviourGravity, {Bits(x), Bits(y)});
            } else if (name == "position") {
                const auto [x0, x1] = v.contains("x") ? Range(v["x"], at) : std::pair{0.0f, 0.0f};
                const auto [y0, y1] = v.contains("y") ? Range(v["y"], at) : std::pair{0.0f, 0.0f};
                add(ss::kBehaviourPosition, {Bits(x0), Bits(x1), Bits(y0), Bits(y1)});
            } else if (name == "rotation") {
                const auto [r0, r1] =
                    v.contains("start") ? Range(v["start"], at) : std::pair{0.0f, 0.0f};
                const auto [a0, a1] =
                    v.contains("add") ? Range(v["add"], at) : std::pair{0.0f, 0.0f};
                add(ss::kBehaviourRotation, {Bits(r0), Bits(r1), Bits(a0), Bits(a1)});
            } else if (name == "transRotation") {
                add(ss::kBehaviourTransRotation,
                    {Bits(FloatOr(v, "factor", 1, at)), Bits(FloatOr(v, "endPercent", 75, at))});
            } else if (name == "transSpeed" || name == "tangential" || name == "alphaFade") {
                // These three share one layout of two floats and differ just in their type.
                const auto [a, c] = Range(v, at);
                const int32_t type = name == "transSpeed"   ? ss::kBehaviourTransSpeed
                                     : name == "tangential" ? ss::kBehaviourTangentialAcceleration
                                                            : ss::kBehaviourAlphaFade;
                add(type, {Bits(a), Bits(c)});
            } else if (name == "initColour" || name == "transColour") {
                // Both ends of the colour range are required, unlike the number ranges, where one
                // value can stand for both.
                if (!v.is_array() || v.size() != 2)
                    Fail(at, "is not [\"#AARRGGBB\", \"#AARRGGBB\"]");
                add(name == "initColour" ? ss::kBehaviourInitColour : ss::kBehaviourTransColour,
                    {Argb(v[0], at), Argb(v[1], at)});
            } else if (name == "size" || name == "transSize") {
                // Scales default to 1, where position and rotation default to 0, so that a member
                // left out has no effect.
                const auto [x0, x1] = v.contains("x") ? Range(v["x"], at) : std::pair{1.0f, 1.0f};
                const auto [y0, y1] = v.contains("y") ? Range(v["y"], at) : std::pair{1.0f, 1.0f};
                const auto [s0, s1] =
                    v.contains("scale") ? Range(v["scale"], at) : std::pair{1.0f, 1.0f};
                add(name == "size" ? ss::kBehaviourSize : ss::kBehaviourTransSize,
                    {Bits(x0), Bits(x1), Bits(y0), Bits(y1), Bits(s0), Bits(s1)});
            } else if (name == "pointGravity") {
                add(ss::kBehaviourPointGravity,
                    {Bits(FloatOr(v, "x", 0, at)), Bits(FloatOr(v, "y", 0, at)),
                     Bits(FloatOr(v, "power", 0, at))});
            } else if (name == "turnToDirection") {
                add(ss::kBehaviourTurnToDirection, {Bits(Float(v, at))});
            } else if (name == "infinite") {
                // A switch without parameters: false adds nothing, the same as leaving the name
                // out.
                if (Bool(v, at))
                    add(ss::kBehaviourInfiniteEmit, {1});
            } else {
                Fail(at, "is no behaviour");
            }
        }
        // The same order whatever order the source lists them in.
        std::stable_sort(
            out.begin(), out.end(),
            [](const ss::Behaviour& a, const ss::Behaviour& c) { return a.type < c.type; });
        return out;
    }

    // Reads the parts first, since the setup, the poses and the animations all name them, and
    // bakes each animation as soon as it is read.
    void ReadPack(const json& p) {
        const std::string packWhere = "pack " + std::to_string(project_->packs.size());
        ss::AnimePack pack;
        pack.name = Text(Member(p, "name", packWhere), packWhere + ".name");
        const std::string where = "pack '" + pack.name + "'";
        // Filled as parts are read, so a lookup during the loop finds just the parts before the
        // current one.
        std::map<std::string, int> partIndex;
        for (const json& q : Array(Member(p, "parts", where), where + ".parts")) {
            const std::string partWhere = where + " part " + std::to_string(pack.parts.size());
            ss::Part part;
            part.name = Text(Member(q, "name", partWhere), partWhere + ".name");
            part.index = int16_t(pack.parts.size());
            if (q.contains("parent")) {
                const std::string parent = Text(q["parent"], partWhere + ".parent");
                // A parent must come before its children. This rules out cycles, and it lets
                // ReadAnimation pass hide and opacity down in one run through the parts.
                const auto found = partIndex.find(parent);
                if (found == partIndex.end())
                    Fail(partWhere, "names the parent \"" + parent + "\" that is not before it");
                part.parent = int16_t(found->second);
            } else if (!pack.parts.empty()) {
                Fail(partWhere, "has no parent (only the first part is the root)");
            }
            // "text" stays in the list although it is refused below, because removing it would
            // move "instance" and "effect" down by one. Without a type, the first part is a null
            // part and the others are normal ones.
            part.type = q.contains("type")
                            ? Choice(q["type"], {"null", "normal", "text", "instance", "effect"},
                                     partWhere + ".type")
                            : int16_t(pack.parts.empty() ? ss::kPartNull : ss::kPartNormal);
            if (part.type == ss::kPartText)
                Fail(partWhere, "is a text part, which the format never holds");
            part.blend = q.contains("blend")
                             ? Choice(q["blend"], {"mix", "multiply", "add", "subtract"},
                                      partWhere + ".blend")
                             : int16_t(ss::kBlendMix);
            // The reference is not checked against the packs; if it names no known animation, the
            // instance's default end frame is 0.
            if (part.type == ss::kPartInstance)
                part.refname = Text(Member(q, "ref", partWhere), partWhere + ".ref");
            if (part.type == ss::kPartEffect) {
                part.effectFileName = Text(Member(q, "effect", partWhere), partWhere + ".effect");
                // Effects are complete by now, since Read takes them before the packs.
                if (!project_->FindEffect(part.effectFileName))
                    Fail(partWhere, "names no effect \"" + part.effectFileName + "\"");
            }
            // The name is used here before the part is moved into the list on the next statement.
            if (!partIndex.emplace(part.name, part.index).second)
                Fail(partWhere, "repeats the part name \"" + part.name + "\"");
            pack.parts.push_back(std::move(part));
            if (pack.parts.size() > 32767)
                Fail(partWhere, "is one part too many");
        }
        if (pack.parts.empty())
            Fail(where, "has no parts");

        const size_t n = pack.parts.size();
        // The rest pose: constant tracks every animation starts from.
        std::vector<std::map<std::string, Track>> setup(n);
        // Placed at frame 0 without a step. As each attribute gets a single key, its value holds
        // for the whole animation.
        if (p.contains("setup"))
            AddPose(setup, p["setup"], partIndex, 0, false, where + ".setup");
        // Kept as raw JSON until an animation uses them, because the frame and the interpolation
        // come from the animation's key. A pose that no animation names is not checked beyond this
        // point.
        std::map<std::string, json> poses;
        if (p.contains("poses")) {
            if (!p["poses"].is_object())
                Fail(where + ".poses", "is not an object");
            for (const auto& [name, pose] : p["poses"].items())
                poses[name] = pose;
        }
        if (p.contains("animations")) {
            for (const json& a : Array(p["animations"], where + ".animations"))
                pack.animations.push_back(ReadAnimation(pack, a, setup, poses, partIndex, where));
        }
        if (pack.animations.size() > 32767)
            Fail(where, "has too many animations");
        project_->packs.push_back(std::move(pack));
    }

    // Adds a key at frame for every attribute the pose names.
    void AddPose(std::vector<std::map<std::string, Track>>& tracks, const json& pose,
                 const std::map<std::string, int>& partIndex, int frame, bool step,
                 const std::string& where) {
        if (!pose.is_object())
            Fail(where, "is not an object");
        for (const auto& [partName, attributes] : pose.items()) {
            const auto found = partIndex.find(partName);
            if (found == partIndex.end())
                Fail(where, "names no part \"" + partName + "\"");
            if (!attributes.is_object())
                Fail(where + "." + partName, "is not an object");
            for (const auto& [attribute, value] : attributes.items()) {
                // Called for its check alone; an unknown attribute throws.
                KindOf(attribute, where + "." + partName);
                AddKey(tracks[size_t(found->second)][attribute], Key{frame, value, step});
            }
        }
    }

    // Works in two phases: it gathers all keys into tracks, then evaluates every part at every
    // frame into one flat table. Frames without a key are filled in as well, so the finished
    // animation no longer depends on keys.
    ss::Animation ReadAnimation(const ss::AnimePack& pack, const json& a,
                                const std::vector<std::map<std::string, Track>>& setup,
                                const std::map<std::string, json>& poses,
                                const std::map<std::string, int>& partIndex,
                                const std::string& packWhere) {
        ss::Animation anim;
        anim.name = Text(Member(a, "name", packWhere + " animation"), packWhere + " animation");
        const std::string where = packWhere + " animation '" + anim.name + "'";
        anim.numFrames = int16_t(Integer(Member(a, "frames", where), where + ".frames", 1, 32767));
        anim.fps = int16_t(IntOr(a, "fps", 30, where, 0, 1000));
        const size_t n = pack.parts.size();
        // Adds up over all animations of the source and is checked before the tables are sized, so
        // a short text asking for huge animations is refused instead of using up memory. An
        // animation of 60 frames with 20 parts adds 1200.
        records_ += size_t(anim.numFrames) * n;
        if (records_ > kMaxSourceRecords)
            Fail(where, "makes the project larger than " + std::to_string(kMaxSourceRecords) +
                            " frame records");
        const int last = anim.numFrames - 1;

        // Keys: the pose keys first, then the explicit tracks over them.
        std::vector<std::map<std::string, Track>> keys(n);
        if (a.contains("poses")) {
            for (const json& k : Array(a["poses"], where + ".poses")) {
                if (!k.is_array() || k.size() < 2 || k.size() > 3)
                    Fail(where + ".poses",
                         "holds a key that is not [frame, pose(, interpolation)]");
                const int frame = Integer(k[0], where + ".poses", 0, last);
                const std::string name = Text(k[1], where + ".poses");
                const auto pose = poses.find(name);
                if (pose == poses.end())
                    Fail(where + ".poses", "names no pose \"" + name + "\"");
                // One pose key becomes a key for each attribute the pose names. [10, "jump",
                // "step"] puts them all at frame 10 and holds them until the next key of the same
                // attribute.
                AddPose(keys, pose->second, partIndex, frame, StepOf(k, 2, where + ".poses"),
                        where + " pose '" + name + "'");
            }
        }
        if (a.contains("tracks")) {
            const json& tracks = a["tracks"];
            if (!tracks.is_object())
                Fail(where + ".tracks", "is not an object");
            for (const auto& [partName, attributes] : tracks.items()) {
                const auto found = partIndex.find(partName);
                if (found == partIndex.end())
                    Fail(where + ".tracks", "names no part \"" + partName + "\"");
                if (!attributes.is_object())
                    Fail(where + ".tracks." + partName, "is not an object");
                for (const auto& [attribute, list] : attributes.items()) {
                    const std::string at = where + ".tracks." + partName + "." + attribute;
                    KindOf(attribute, at);
                    for (const json& k : Array(list, at)) {
                        if (!k.is_array() || k.size() < 2 || k.size() > 3)
                            Fail(at, "holds a key that is not [frame, value(, interpolation)]");
                        // At a frame where a pose has already set this attribute, the explicit key
                        // replaces the pose's; at other frames the two mix in one track. An empty
                        // list adds no track, so the setup's value stays in force.
                        AddKey(keys[size_t(found->second)][attribute],
                               Key{Integer(k[0], at, 0, last), k[1], StepOf(k, 2, at)});
                    }
                }
            }
        }

        // One row of n parts per frame: with 20 parts, part 5 at frame 2 is record 2 * 20 + 5 =
        // 45. drawOrder has the same layout.
        anim.records.resize(size_t(anim.numFrames) * n);
        anim.drawOrder.resize(anim.records.size());
        std::vector<int> priority(n);
        for (int f = 0; f < anim.numFrames; ++f) {
            for (size_t p = 0; p < n; ++p) {
                ss::PartFrame& r = anim.records[size_t(f) * n + p];
                r = Evaluate(pack.parts[p], setup[p], keys[p], f, where);
                r.partIndex = int16_t(p);
                // Not stored in the record; it decides the draw order of this frame and is then
                // overwritten by the next.
                priority[p] = EvaluateInt(setup[p], keys[p], "priority", f, where);
                // Hide and opacity reach the file already inherited from the parent.
                const int parent = pack.parts[p].parent;
                // The parent's index is lower, so its record for this frame is finished and
                // already includes its own ancestors.
                if (parent >= 0) {
                    const ss::PartFrame& q = anim.records[size_t(f) * n + size_t(parent)];
                    if (q.Hidden())
                        r.flags |= ss::kFlagHidden;
                    // Both values are at most 255, so the result is too. A part and a parent at
                    // 128 each give 128 * 128 / 255 = 64, rounded down.
                    r.opacity = uint16_t(r.opacity * q.opacity / 255);
                }
            }
            // Part indexes from the lowest priority to the highest. The stable sort keeps parts of
            // equal priority in part order: priorities 0, 5, 0 give 0, 2, 1.
            std::vector<int16_t> order(n);
            std::iota(order.begin(), order.end(), int16_t(0));
            std::stable_sort(order.begin(), order.end(), [&](int16_t x, int16_t y) {
                return priority[size_t(x)] < priority[size_t(y)];
            });
            std::copy(order.begin(), order.end(),
                      anim.drawOrder.begin() + ptrdiff_t(size_t(f) * n));
        }

        if (a.contains("userData")) {
            // One list per frame, made just when the animation has user data; without it the
            // vector stays empty.
            anim.userData.resize(size_t(anim.numFrames));
            for (const json& u : Array(a["userData"], where + ".userData")) {
                const std::string at = where + ".userData";
                ss::UserDataItem item;
                const int frame = Integer(Member(u, "frame", at), at + ".frame", 0, last);
                const std::string partName = Text(Member(u, "part", at), at + ".part");
                const auto found = partIndex.find(partName);
                if (found == partIndex.end())
                    Fail(at, "names no part \"" + partName + "\"");
                item.partIndex = int16_t(found->second);
                if (u.contains("integer")) {
                    // Each flag bit marks which of the four values the item carries, so an integer
                    // given as 0 differs from none given. An item with an integer and a text has
                    // flags 1 + 8 = 9.
                    item.flags |= 1;
                    item.integer = Integer(u["integer"], at + ".integer", INT32_MIN, INT32_MAX);
                }
                if (u.contains("rect")) {
                    item.flags |= 2;
                    const json& rect = u["rect"];
                    if (!rect.is_array() || rect.size() != 4)
                        Fail(at + ".rect", "is not four numbers");
                    for (size_t i = 0; i < 4; ++i)
                        item.rect[i] = Integer(rect[i], at + ".rect", INT32_MIN, INT32_MAX);
                }
                if (u.contains("point")) {
                    item.flags |= 4;
                    const json& point = u["point"];
                    if (!point.is_array() || point.size() != 2)
                        Fail(at + ".point", "is not two numbers");
                    for (size_t i = 0; i < 2; ++i)
                        item.point[i] = Integer(point[i], at + ".point", INT32_MIN, INT32_MAX);
                }
                if (u.contains("text")) {
                    item.flags |= 8;
                    item.text = Text(u["text"], at + ".text");
                    if (item.text.size() > 0xFFFF || item.text.find('\0') != std::string::npos)
                        Fail(at + ".text", "is too long or holds a zero byte");
                }
                // Items of the same frame keep their order in the source.
                anim.userData[size_t(frame)].push_back(std::move(item));
                if (anim.userData[size_t(frame)].size() > 32767)
                    Fail(at, "has too many items in one frame");
            }
        }
        if (a.contains("labels")) {
            // Kept in source order, not sorted by frame.
            for (const json& l : Array(a["labels"], where + ".labels")) {
                const std::string at = where + ".labels";
                ss::Label label;
                label.name = Text(Member(l, "name", at), at + ".name");
                label.frame = int16_t(Integer(Member(l, "frame", at), at + ".frame", 0, last));
                anim.labels.push_back(std::move(label));
            }
            if (anim.labels.size() > 32767)
                Fail(where, "has too many labels");
        }
        return anim;
    }

    // The interpolation may be left out of a key and is then linear.
    static bool StepOf(const json& key, size_t at, const std::string& where) {
        if (key.size() <= at)
            return false;
        return Choice(key[at], {"linear", "step"}, where) == 1;
    }

    // The track that applies: the animation's keys, else the setup's.
    static const Track* Find(const std::map<std::string, Track>& setup,
                             const std::map<std::string, Track>& keys, const char* attribute) {
        const auto k = keys.find(attribute);
        if (k != keys.end() && !k->second.empty())
            return &k->second;
        const auto s = setup.find(attribute);
        if (s != setup.end() && !s->second.empty())
            return &s->second;
        return nullptr;
    }

    // For attributes that jump from key to key, so the later key is ignored. The result points
    // into the track and is null when neither source names the attribute.
    static const json* Discrete(const std::map<std::string, Track>& setup,
                                const std::map<std::string, Track>& keys, const char* attribute,
                                int f, int* keyFrame = nullptr) {
        const Track* track = Find(setup, keys, attribute);
        if (!track)
            return nullptr;
        const Key* key = Around(*track, f).first;
        // A key of the animation is placed at its frame; the setup's holds from the start.
        const auto own = keys.find(attribute);
        // Comparing the track's address tells whether the key came from the animation or the
        // setup. When there is no track at all, the function has returned before this and the
        // caller's value is unchanged.
        if (keyFrame)
            *keyFrame = own != keys.end() && track == &own->second ? key->frame : 0;
        return &key->value;
    }

    // Straight-line interpolation between the keys around f, with the last key's value held
    // afterwards. Keys of 0 at frame 0 and 100 at frame 10 give t = 0.3 and 30 at frame 3.
    static float EvaluateFloat(const std::map<std::string, Track>& setup,
                               const std::map<std::string, Track>& keys, const char* attribute,
                               int f, float fallback, const std::string& where) {
        const Track* track = Find(setup, keys, attribute);
        if (!track)
            return fallback;
        const std::string at = where + " " + attribute;
        const auto [before, after] = Around(*track, f);
        const float v0 = Float(before->value, at);
        // The earlier key decides how the stretch up to the next one is crossed; the later key's
        // own step does not matter here.
        if (!after || before->step)
            return v0;
        const float v1 = Float(after->value, at);
        const float t = float(f - before->frame) / float(after->frame - before->frame);
        return v0 + (v1 - v0) * t;
    }

    static int EvaluateInt(const std::map<std::string, Track>& setup,
                           const std::map<std::string, Track>& keys, const char* attribute, int f,
                           const std::string& where) {
        const json* v = Discrete(setup, keys, attribute, f);
        return v ? Integer(*v, where + " " + attribute, -32768, 32767) : 0;
    }

    static bool EvaluateBool(const std::map<std::string, Track>& setup,
                             const std::map<std::string, Track>& keys, const char* attribute, int f,
                             const std::string& where) {
        const json* v = Discrete(setup, keys, attribute, f);
        return v ? Bool(*v, where + " " + attribute) : false;
    }

    // Computes the part's own values, without its parent; ReadAnimation adds what is inherited.
    // The numbers and flags it sets fall back to a neutral value, such as a scale of 1 or an
    // opacity of 255, so a part that no key names is shown unchanged.
    ss::PartFrame Evaluate(const ss::Part& part, const std::map<std::string, Track>& setup,
                           const std::map<std::string, Track>& keys, int f,
                           const std::string& where) const {
        const std::string at = where + " part '" + part.name + "' frame " + std::to_string(f);
        ss::PartFrame r;
        // Has to come before the sizes, which take their defaults from the cell.
        if (const json* cell = Discrete(setup, keys, "cell", f))
            r.cellIndex = CellIndex(*cell, at + " cell");
        r.posX = EvaluateFloat(setup, keys, "x", f, 0, at);
        r.posY = EvaluateFloat(setup, keys, "y", f, 0, at);
        r.rotZ = EvaluateFloat(setup, keys, "rotation", f, 0, at);
        r.scaleX = EvaluateFloat(setup, keys, "scaleX", f, 1, at);
        r.scaleY = EvaluateFloat(setup, keys, "scaleY", f, 1, at);
        r.pivotX = EvaluateFloat(setup, keys, "pivotX", f, 0, at);
        r.pivotY = EvaluateFloat(setup, keys, "pivotY", f, 0, at);
        const float opacity = EvaluateFloat(setup, keys, "opacity", f, 255, at);
        // Clamped first, so that an out-of-range key can't wrap around in the unsigned field.
        // Halves round up: 127.5 becomes 128.
        r.opacity = uint16_t(std::lround(std::clamp(opacity, 0.0f, 255.0f)));
        const ss::Cell* cell = r.cellIndex >= 0 ? &project_->cells[size_t(r.cellIndex)] : nullptr;
        // Without a size key, the part follows the size of the cell shown at this frame, even when
        // the cell changes during the animation. A part without a cell gets 0.
        r.sizeX = EvaluateFloat(setup, keys, "sizeX", f, cell ? float(cell->width) : 0, at);
        r.sizeY = EvaluateFloat(setup, keys, "sizeY", f, cell ? float(cell->height) : 0, at);
        if (EvaluateBool(setup, keys, "hide", f, at))
            r.flags |= ss::kFlagHidden;
        if (EvaluateBool(setup, keys, "flipH", f, at))
            r.flags |= ss::kFlagFlipH;
        if (EvaluateBool(setup, keys, "flipV", f, at))
            r.flags |= ss::kFlagFlipV;
        // A null value removes the colour from its key onwards, which a track could not express
        // otherwise. Any other value must be an object with "argb".
        if (const json* colour = Discrete(setup, keys, "colour", f); colour && !colour->is_null()) {
            r.hasColour = true;
            r.colour.function =
                uint8_t(colour->contains("blend")
                            ? Choice((*colour)["blend"], {"mix", "multiply", "add", "subtract"},
                                     at + " colour.blend")
                            : 0);
            r.colour.oneColour = true;
            r.colour.cornerMask = 0x0F;
            // One colour for the whole part, so each element of the two arrays gets the same
            // value.
            r.colour.rate.fill(std::clamp(FloatOr(*colour, "rate", 1, at + " colour"), 0.0f, 1.0f));
            r.colour.argb.fill(Argb(Member(*colour, "argb", at + " colour"), at + " colour.argb"));
        }
        int keyFrame = 0;
        if (part.type == ss::kPartInstance) {
            const json* inst = Discrete(setup, keys, "instance", f, &keyFrame);
            // An empty object stands in when there is no key, so that the defaults below apply. It
            // needs a name because v refers to it until the end of the block.
            const json none = json::object();
            const json& v = inst ? *inst : none;
            if (!v.is_object())
                Fail(at + " instance", "is not an object");
            const auto child = frameCounts_.find(part.refname);
            // Frames count from 0, so an animation of 30 frames ends at 29. The count comes
            // unchecked from ScanAnimations, so it is clamped to what a valid animation can have.
            const int lastChild = child != frameCounts_.end()
                                      ? int(std::clamp<int64_t>(child->second - 1, 0, 32766))
                                      : 0;
            r.instance.curKeyframe = keyFrame;
            r.instance.startFrame = IntOr(v, "start", 0, at + " instance", 0, 32767);
            const int end = IntOr(v, "end", -1, at + " instance", -1, 32767);
            // Leaving "end" out, or giving -1, plays to the last frame of the referenced
            // animation.
            r.instance.endFrame = end < 0 ? lastChild : end;
            r.instance.loopNum = IntOr(v, "loop", 1, at + " instance", 0, 1 << 20);
            r.instance.speed = FloatOr(v, "speed", 1, at + " instance");
            r.instance.loopFlags =
                (BoolOr(v, "infinite", false, at) ? ss::kInstanceInfinite : 0) |
                (BoolOr(v, "reverse", false, at) ? ss::kInstanceReverse : 0) |
                (BoolOr(v, "pingpong", false, at) ? ss::kInstancePingPong : 0) |
                (BoolOr(v, "independent", false, at) ? ss::kInstanceIndependent : 0);
        }
        if (part.type == ss::kPartEffect) {
            // Follows the instance block above. A part has one type, so keyFrame is still 0 here
            // unless this call sets it.
            const json* eff = Discrete(setup, keys, "effect", f, &keyFrame);
            const json none = json::object();
            const json& v = eff ? *eff : none;
            if (!v.is_object())
                Fail(at + " effect", "is not an object");
            r.effect.curKeyframe = keyFrame;
            r.effect.startTime = IntOr(v, "start", 0, at + " effect", 0, 1 << 20);
            r.effect.speed = FloatOr(v, "speed", 1, at + " effect");
            r.effect.loopFlags = BoolOr(v, "independent", false, at) ? ss::kEffectIndependent : 0;
        }
        return r;
    }

    // Belongs to the caller; set at the start of Read.
    ss::Project* project_ = nullptr;
    // From cell name to position in the project's cell list.
    std::map<std::string, int16_t> cellIndex_;
    // From "pack/animation" to the frame count as written in the source.
    std::map<std::string, int64_t> frameCounts_;
    // Frame records of all animations so far, compared with kMaxSourceRecords.
    size_t records_ = 0;
};

}  // namespace

// Clears the project before reading and again after a failure it catches, so the caller gets
// either a complete project or an empty one. error may be null and is not touched on success.
bool ParseSpriteSource(std::string_view text, ss::Project* out, std::string* error) {
    *out = ss::Project();
    try {
        // The last argument lets the source contain comments.
        const json root = json::parse(text.begin(), text.end(), nullptr, true, true);
        SourceReader().Read(root, out);
        return true;
    } catch (const SourceError& e) {
        *out = ss::Project();
        if (error)
            *error = e.message;
    } catch (const json::exception& e) {
        *out = ss::Project();
        if (error)
            *error = std::string("not valid JSON: ") + e.what();
    } catch (const std::bad_alloc&) {
        *out = ss::Project();
        if (error)
            *error = "out of memory";
    }
    return false;
}

}  // namespace ssbake
