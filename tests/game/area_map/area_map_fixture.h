#pragma once

// Area-map files for the tests: a QVF model from the model writer, followed by a name table
// built here byte by byte, so that the table reader and the builder tool cannot share a
// mistake.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/file_base.h"
#include "tools/qvf/qvf_writer.h"

namespace areamaptest {

// One untextured material; each mesh a rectangle (x0, y0) .. (x1, y1) in model units.
struct Rect {
    float x0, y0, x1, y1;
};

inline qvf::Shape RectShape(const Rect& r) {
    auto vertex = [](float x, float y) {
        return qvf::Vertex{{x, y, 0}, {0, 0, 1}, {0, 0}, {1, 1, 1, 1}};
    };
    qvf::Shape s;
    s.vertices = {vertex(r.x0, r.y0), vertex(r.x1, r.y0), vertex(r.x1, r.y1),
                  vertex(r.x0, r.y0), vertex(r.x1, r.y1), vertex(r.x0, r.y1)};
    return s;
}

inline std::vector<uint8_t> ModelBytes(const std::vector<Rect>& rects) {
    qvf::Model model;
    model.materials = {qvf::Material{"", {}}};
    for (const Rect& r : rects)
        model.meshes.push_back(qvf::Mesh{{RectShape(r)}});
    return qvf::Write(model);
}

inline void AppendS32(std::vector<uint8_t>* out, int32_t value) {
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        out->push_back(uint8_t(v >> (8 * i)));
}

// A name entry: its length, then its bytes.
inline void AppendName(std::vector<uint8_t>* out, const std::string& name) {
    AppendS32(out, int32_t(name.size()));
    out->insert(out->end(), name.begin(), name.end());
}

// A model of one rectangle per name, then the names.
inline std::vector<uint8_t> MapBytes(const std::vector<std::string>& names,
                                     const std::vector<Rect>& rects) {
    std::vector<uint8_t> bytes = ModelBytes(rects);
    for (const std::string& name : names)
        AppendName(&bytes, name);
    return bytes;
}

// A reader over bytes the test keeps alive (the reader owns nothing).
class BytesReader {
public:
    explicit BytesReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        reader_.SetData(u"map.qvf", bytes_.data(), uint32_t(bytes_.size()));
    }
    ~BytesReader() { reader_.Close(false); }
    TlFileReader& Get() { return reader_; }

private:
    std::vector<uint8_t> bytes_;
    TlFileReader reader_;
};

}  // namespace areamaptest
