/*
 * Serialises a model into one byte buffer, front to back, with no offsets or padding: the tag, the
 * materials, the meshes, then the mesh names. Every number goes through U32 or F32, so the order
 * of the calls in Write is the layout itself. QuadShape supplies a simple rectangle to put in a
 * mesh.
 */
#include "tools/qvf/qvf_writer.h"

#include <cstring>

namespace qvf {

namespace {

// Lowest byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0.
void U32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void F32(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(out, bits);
}

}  // namespace

std::vector<uint8_t> Write(const Model& model) {
    std::vector<uint8_t> out = {'Q', 'V', 'F', ' '};
    U32(out, 0);
    U32(out, uint32_t(model.materials.size()));
    for (const Material& m : model.materials) {
        U32(out, 0);
        // The override changes the number written, not the name's bytes.
        const int32_t length = m.lengthOverride ? *m.lengthOverride : int32_t(m.name.size());
        U32(out, uint32_t(length));
        // Tests the length as written: an override of 0 drops the name's bytes, while 5 on a
        // three-letter name writes 5 and then three bytes.
        if (length >= 1 && length <= 255)
            out.insert(out.end(), m.name.begin(), m.name.end());
    }
    U32(out, uint32_t(model.meshes.size()));
    for (const Mesh& mesh : model.meshes) {
        U32(out, 0);
        U32(out, 0);
        // Without materials a mesh is just its two zero words, with no shapes and no closing zero.
        if (model.materials.empty())
            continue;
        for (const Shape& s : mesh.shapes) {
            const uint32_t count = s.countOverride ? *s.countOverride : uint32_t(s.vertices.size());
            U32(out, count);
            // Attributes are stored in separate runs, all positions first, then normals, uv and
            // colours, so the vertices are walked four times.
            for (const Vertex& v : s.vertices) {
                for (float f : v.position)
                    F32(out, f);
            }
            for (const Vertex& v : s.vertices) {
                for (float f : v.normal)
                    F32(out, f);
            }
            for (const Vertex& v : s.vertices) {
                for (float f : v.uv)
                    F32(out, f);
            }
            for (const Vertex& v : s.vertices) {
                for (float f : v.colour)
                    F32(out, f);
            }
        }
        U32(out, 0);
    }
    // No count comes before the names.
    for (const std::string& name : model.meshNames) {
        U32(out, uint32_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
    return out;
}

// Centred on the origin and facing +z: width 4 and height 2 span x -2 to 2 and y -1 to 1. The two
// triangles share no vertices, so six are listed, anticlockwise seen from +z for positive sizes.
Shape QuadShape(float width, float height) {
    const float x0 = -width / 2, x1 = width / 2, y0 = -height / 2, y1 = height / 2;
    auto vertex = [](float x, float y, float u, float v) {
        return Vertex{{x, y, 0}, {0, 0, 1}, {u, v}, {1, 1, 1, 1}};
    };
    Shape s;
    s.vertices = {vertex(x0, y0, 0, 0), vertex(x1, y0, 1, 0), vertex(x1, y1, 1, 1),
                  vertex(x0, y0, 0, 0), vertex(x1, y1, 1, 1), vertex(x0, y1, 0, 1)};
    return s;
}

}  // namespace qvf
