/*
 * Turns the JSON text into Picture records for painting and stops at the first thing that does not
 * fit. ReadPictureSource checks a picture's own fields, then gives each entry of its layers to a
 * fresh LayerReader, which picks the kind from the key it finds and fills a Layer through small
 * checking helpers. ParseColour and ParseNumbers only say yes or no; LayerReader turns a no into a
 * message that begins with the picture and layer. The pictures are meant for use only after a true
 * result, since those read before a failure stay in the list.
 */
#include "tools/picturebuild/picture_source.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace picturebuild {

namespace {

using nlohmann::json;

// Pictures larger than this are no texture the game takes.
constexpr uint32_t kMaxSide = 4096;

// Takes both letter cases, so 'a' and 'A' give 10; value is left untouched when the character is
// no hex digit.
bool HexDigit(char c, uint8_t* value) {
    if (c >= '0' && c <= '9') {
        *value = static_cast<uint8_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
        *value = static_cast<uint8_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
        *value = static_cast<uint8_t>(c - 'A' + 10);
    } else {
        return false;
    }
    return true;
}

// Writes out only once every pair has parsed, so a failure leaves the caller's colour as it was.
bool ParseColour(const json& value, Colour* out) {
    if (!value.is_string()) {
        return false;
    }
    const std::string text = value.get<std::string>();
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
        return false;
    }
    uint8_t bytes[4] = {0, 0, 0, 255};
    // The length test leaves 6 or 8 digits, so 3 or 4 pairs. "#10182080" gives 16, 24, 32 and
    // alpha 128; with "#101820" the fourth byte keeps its preset 255, which is opaque.
    const size_t pairs = (text.size() - 1) / 2;
    for (size_t i = 0; i < pairs; ++i) {
        uint8_t hi = 0, lo = 0;
        if (!HexDigit(text[1 + 2 * i], &hi) || !HexDigit(text[2 + 2 * i], &lo)) {
            return false;
        }
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    *out = Colour{bytes[0], bytes[1], bytes[2], bytes[3]};
    return true;
}

// An array of exactly `count` finite numbers (count 0: at least 6, an even number).
bool ParseNumbers(const json& value, size_t count, std::vector<float>* out) {
    // Count 0 serves polygons: three corners need six numbers, and an odd total such as 7 would
    // leave an x without its y.
    if (!value.is_array() || (count != 0 && value.size() != count) ||
        (count == 0 && (value.size() < 6 || value.size() % 2 != 0))) {
        return false;
    }
    // A bad item further on leaves the numbers before it in out, so the list counts only after a
    // true result.
    out->clear();
    for (const json& item : value) {
        if (!item.is_number() || !std::isfinite(item.get<double>())) {
            return false;
        }
        out->push_back(item.get<float>());
    }
    return true;
}

// Reads one layer. It keeps a reference to the JSON value, not a copy, so the parsed document must
// outlive the reader. That value is const, and [] on a const object must not be given a missing
// key, so contains is asked before each lookup.
class LayerReader {
public:
    LayerReader(const json& source, std::string where)
        : source_(source), where_(std::move(where)) {}

    // The first kind key found decides, in the order of the tests below: an object with both
    // "rect" and "text" is read as a rectangle and its text is ignored. The layer is filled as the
    // checks go, so after false it may be half set.
    bool Read(Layer* layer, std::string* error) {
        if (!source_.is_object()) {
            return Fail("is not an object", error);
        }
        std::vector<float> n;
        if (source_.contains("gradient")) {
            layer->kind = Layer::Kind::kGradient;
            // The order of this chain matters: Rect reads n[0] to n[3], which exist only after
            // Numbers has succeeded with a count of four.
            return Numbers("gradient", 4, &n, error) && Rect(n, layer, error) &&
                   Colour("top", &layer->top, error) && Colour("bottom", &layer->bottom, error);
        }
        if (source_.contains("rect")) {
            layer->kind = Layer::Kind::kRect;
            return Numbers("rect", 4, &n, error) && Rect(n, layer, error) &&
                   Colour("colour", &layer->colour, error);
        }
        if (source_.contains("disc") || source_.contains("ring")) {
            // A ring is a disc's three numbers plus a width, so they share this branch; when both
            // keys are present, ring wins.
            const bool ring = source_.contains("ring");
            layer->kind = ring ? Layer::Kind::kRing : Layer::Kind::kDisc;
            if (!Numbers(ring ? "ring" : "disc", ring ? 4 : 3, &n, error)) {
                return false;
            }
            layer->centre[0] = n[0];
            layer->centre[1] = n[1];
            layer->radius = n[2];
            layer->width = ring ? n[3] : 0.0f;
            return Colour("colour", &layer->colour, error);
        }
        if (source_.contains("polygon")) {
            layer->kind = Layer::Kind::kPolygon;
            return Numbers("polygon", 0, &layer->points, error) &&
                   Colour("colour", &layer->colour, error);
        }
        if (source_.contains("text")) {
            layer->kind = Layer::Kind::kText;
            if (!source_["text"].is_string() || !source_.contains("font") ||
                !source_["font"].is_string()) {
                return Fail("needs a \"text\" and a \"font\"", error);
            }
            layer->text = source_["text"].get<std::string>();
            layer->font = source_["font"].get<std::string>();
            if (!Numbers("at", 2, &n, error)) {
                return false;
            }
            layer->at[0] = n[0];
            layer->at[1] = n[1];
            // Written as "not inside" so that a NaN, for which both comparisons are false, would
            // be refused too.
            if (!source_.contains("size") || !source_["size"].is_number() ||
                !(source_["size"].get<float>() >= 1.0f && source_["size"].get<float>() <= 512.0f)) {
                return Fail("needs a \"size\" from 1 to 512", error);
            }
            layer->size = source_["size"].get<float>();
            // Needed before value() below, which throws when the key holds another type and falls
            // back to false only when the key is absent.
            if (source_.contains("centred") && !source_["centred"].is_boolean()) {
                return Fail("has a \"centred\" that is not true or false", error);
            }
            layer->centred = source_.value("centred", false);
            return Optional("spacing", -64.0f, 64.0f, &layer->spacing, error) &&
                   Colour("colour", &layer->colour, error);
        }
        if (source_.contains("mist")) {
            layer->kind = Layer::Kind::kMist;
            std::vector<float> alpha;
            if (!Numbers("mist", 4, &n, error) || !Rect(n, layer, error) ||
                !Numbers("alpha", 2, &alpha, error) || !Colour("colour", &layer->colour, error)) {
                return false;
            }
            // Three comparisons are enough: with low at least 0, high at most 255 and low not
            // above high, both fit a byte and the casts are in range. Fractions are dropped, so
            // 12.7 becomes 12.
            if (alpha[0] < 0 || alpha[1] > 255 || alpha[0] > alpha[1]) {
                return Fail("\"alpha\" must be two bytes, low then high", error);
            }
            layer->alphaLow = static_cast<uint8_t>(alpha[0]);
            layer->alphaHigh = static_cast<uint8_t>(alpha[1]);
            // Optional works in floats, so the seed passes through one; whole numbers up to 65535
            // are exact there. Without the key the seed stays 1, just as cell and fade keep the
            // defaults of Layer.
            float seed = 1.0f;
            if (!Optional("cell", 1.0f, 4096.0f, &layer->cell, error) ||
                !Optional("seed", 0.0f, 65535.0f, &seed, error) ||
                !Optional("fade", 0.0f, 4096.0f, &layer->fade, error)) {
                return false;
            }
            layer->seed = static_cast<uint32_t>(seed);
            return true;
        }
        return Fail("has no known kind (gradient, rect, disc, ring, polygon, text, mist)", error);
    }

private:
    // The result is false on every call, so a check can report and leave in one return statement.
    bool Fail(const std::string& why, std::string* error) const {
        *error = where_ + " " + why;
        return false;
    }
    bool Numbers(const char* key, size_t count, std::vector<float>* out, std::string* error) const {
        if (!source_.contains(key) || !ParseNumbers(source_[key], count, out)) {
            return Fail(count == 0 ? std::string("needs \"") + key + "\": at least three x, y pairs"
                                   : std::string("needs \"") + key +
                                         "\": " + std::to_string(count) + " numbers",
                        error);
        }
        return true;
    }
    // Within this class the method's name hides the Colour type, hence the qualified type of the
    // parameter.
    bool Colour(const char* key, picturebuild::Colour* out, std::string* error) const {
        if (!source_.contains(key) || !ParseColour(source_[key], out)) {
            return Fail(std::string("needs \"") + key + "\" as \"#RRGGBB\" or \"#RRGGBBAA\"",
                        error);
        }
        return true;
    }
    // Rectangles keep a non-negative size.
    bool Rect(const std::vector<float>& n, Layer* layer, std::string* error) const {
        for (int i = 0; i < 4; ++i) {
            layer->rect[i] = n[static_cast<size_t>(i)];
        }
        // Only the size is limited: x and y may be negative, and a width or height of 0 passes.
        if (n[2] < 0.0f || n[3] < 0.0f) {
            return Fail("has a rectangle of negative size", error);
        }
        return true;
    }
    // An optional number within [low, high]; `out` keeps its value when the key is absent.
    bool Optional(const char* key, float low, float high, float* out, std::string* error) const {
        if (!source_.contains(key)) {
            return true;
        }
        const json& value = source_[key];
        // Both ends are allowed: for "spacing", -64 passes and -64.5 fails.
        if (!value.is_number() || !(value.get<double>() >= low && value.get<double>() <= high)) {
            return Fail(std::string("has \"") + key + "\" outside " + std::to_string(low) + " to " +
                            std::to_string(high),
                        error);
        }
        *out = value.get<float>();
        return true;
    }

    const json& source_;
    std::string where_;
};

}  // namespace

bool ReadPictureSource(std::string_view text, std::vector<Picture>* pictures, std::string* error) {
    // The false turns exceptions off, so malformed text comes back as a discarded value, which the
    // next test catches.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("pictures") ||
        !root["pictures"].is_array()) {
        *error = "the source is no JSON object with a \"pictures\" array";
        return false;
    }
    pictures->clear();
    for (size_t p = 0; p < root["pictures"].size(); ++p) {
        const json& source = root["pictures"][p];
        const std::string where = "picture " + std::to_string(p);
        // is_number_unsigned wants a non-negative integer, so -1 and 512.0 are both refused.
        if (!source.is_object() || !source.contains("file") || !source["file"].is_string() ||
            !source.contains("width") || !source["width"].is_number_unsigned() ||
            !source.contains("height") || !source["height"].is_number_unsigned() ||
            !source.contains("layers") || !source["layers"].is_array()) {
            *error = where + " needs \"file\", \"width\", \"height\" and \"layers\"";
            return false;
        }
        Picture picture;
        picture.file = source["file"].get<std::string>();
        picture.width = source["width"].get<uint32_t>();
        picture.height = source["height"].get<uint32_t>();
        // The program joins this path to its output folder. An absolute path would replace the
        // folder in that join, and ".." could climb out of it. The test looks at the plain text,
        // so a name such as "a..b.dds" is refused as well.
        if (picture.file.empty() || picture.file.find("..") != std::string::npos ||
            picture.file.front() == '/') {
            *error = where + " needs a \"file\" inside the output folder";
            return false;
        }
        // The limit also bounds memory: at 4096 by 4096, four bytes a pixel come to 67,108,864
        // bytes.
        if (picture.width == 0 || picture.height == 0 || picture.width > kMaxSide ||
            picture.height > kMaxSide) {
            *error = where + " (" + picture.file + ") must be 1 to 4096 pixels each way";
            return false;
        }
        for (size_t l = 0; l < source["layers"].size(); ++l) {
            // A new Layer for each entry, so fields its kind does not set hold their defaults and
            // not the values of the layer before.
            Layer layer;
            LayerReader reader(source["layers"][l],
                               where + " (" + picture.file + "), layer " + std::to_string(l));
            if (!reader.Read(&layer, error)) {
                return false;
            }
            picture.layers.push_back(std::move(layer));
        }
        pictures->push_back(std::move(picture));
    }
    return true;
}

}  // namespace picturebuild
