/*
 * Serialises a Field into the bytes of a field file. WriteField walks the record in one fixed
 * order and appends each value to the buffer inside Out, whose integer and float writers both end
 * in U32. Lists of records are preceded by a 32-bit count, while the colour arrays at the end
 * carry none. Nothing tags or separates the sections, so the order and width of the writes are the
 * format itself.
 */
#include "tools/fieldbuild/field_writer.h"

#include <cstring>

namespace fieldbuild {

namespace {

class Out {
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    // Low byte first whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void S32(int32_t v) { U32(uint32_t(v)); }
    // memcpy takes the bit pattern without breaking the aliasing rules; 1.0f becomes 0x3F800000.
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    void F32s(const float* f, int n) {
        for (int i = 0; i < n; ++i)
            F32(f[i]);
    }
    void Bytes(const uint8_t* b, int n) { bytes.insert(bytes.end(), b, b + n); }
    // A NUL-padded 32-byte name, cut at 31 bytes.
    void Name(const std::string& name) {
        // At least one zero follows the text: 31 bytes get one zero, an empty name gets 32.
        const size_t n = name.size() < 31 ? name.size() : 31;
        bytes.insert(bytes.end(), name.begin(), name.begin() + long(n));
        bytes.insert(bytes.end(), 32 - n, 0);
    }
    std::vector<uint8_t> bytes;
};

}  // namespace

std::vector<uint8_t> WriteField(const Field& field) {
    Out out;
    out.U32(uint32_t(field.lights.size()));
    for (const Light& l : field.lights) {
        out.U8(l.kind);
        out.U8(l.layerMask);
        out.F32s(l.colour1, 3);
        out.F32s(l.colour2, 3);
        out.F32s(l.colour3, 3);
        out.F32s(l.position, 3);
        out.F32s(l.rotation, 3);
        out.F32(l.range);
        out.F32(l.falloff);
    }
    const PostEffect& p = field.postEffect;
    out.F32(p.glowThreshold);
    out.Bytes(p.glowColour, 3);
    out.U8(p.glowStrength);
    out.F32(p.noiseScale);
    out.Bytes(p.noiseColour, 3);
    out.U8(p.noiseStrength);
    // These two constant bytes put contrast at offset 18 of the block: 4 + 3 + 1 + 4 + 3 + 1 + 2.
    out.U8(0);
    out.U8(0);
    out.F32s(p.contrast, 3);

    out.U32(uint32_t(field.paths.size()));
    for (const Path& r : field.paths) {
        out.F32s(r.a, 3);
        out.S32(r.previous);
        out.F32s(r.linkA, 3);
        out.F32s(r.b, 3);
        out.S32(r.next);
        out.F32s(r.linkB, 3);
        out.Bytes(r.flags, 3);
        out.U8(0);
        out.F32(r.cameraXMin);
        out.F32(r.cameraXMax);
        out.F32(r.cameraYMax);
        out.F32(r.cameraYMin);
    }
    out.U32(uint32_t(field.walls.size()));
    for (const Wall& w : field.walls) {
        out.F32s(w.a, 3);
        out.F32s(w.b, 3);
    }

    out.U32(uint32_t(field.objects.size()));
    for (const Object& o : field.objects) {
        out.Name(o.name);
        out.F32s(o.position, 3);
        out.F32s(o.rotation, 3);
        out.Name(o.model);
        out.S32(o.mesh);
        out.F32(o.value);
        out.Bytes(o.colour, 4);
        out.Name(o.checkHook);
        out.Name(o.eventHook);
        // The override replaces the stored count alone; the loop below still writes one name for
        // each element of arguments.
        out.S32(o.argumentCountOverride ? *o.argumentCountOverride : int32_t(o.arguments.size()));
        for (const std::string& argument : o.arguments)
            out.Name(argument);
    }

    out.U32(uint32_t(field.materials.size()));
    for (const Material& m : field.materials) {
        out.U8(0);
        out.Name(m.name);
        for (bool flag : {m.additive, m.bakedLit, m.lit, m.flag4, m.noContrast, m.cutOut})
            out.U8(flag ? 1 : 0);
        out.U8(m.layerMask);
        out.U8(m.wrap);
        out.U8(m.filter);
        for (int32_t v : {m.uPeriod, m.vPeriod, m.uPhase, m.vPhase, m.uStep, m.vStep, m.cyclePeriod,
                          m.cyclePhase}) {
            out.S32(v);
        }
        out.Bytes(m.cycleColour, 4);
        out.Bytes(m.ambient, 4);
    }

    out.U32(uint32_t(field.meshes.size()));
    for (const Mesh& mesh : field.meshes) {
        out.Name(mesh.name);
        out.U8(mesh.depthWrite ? 1 : 0);
        out.U8(mesh.drawType);
        out.U8(0);
        out.U8(0);
        for (int i = 0; i < 6; ++i)
            out.S32(0);
    }

    // No count is written here or for the layers; their lengths have to follow from the model's
    // vertex count.
    for (float f : field.baseColours)
        out.F32(f);
    out.U8(field.layerMask);
    // Set bits are written from the lowest up, so a mask of 0x05 is followed by layer 0 and then
    // layer 2.
    for (int b = 0; b < 8; ++b) {
        if ((field.layerMask >> b) & 1) {
            for (float f : field.layers[size_t(b)])
                out.F32(f);
        }
    }
    return out.bytes;
}

}  // namespace fieldbuild
