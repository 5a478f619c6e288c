// The readable room sources: JSON objects whose keys are checked, so a misspelt key is an
// error rather than a silent default. Angles are written in degrees (the field file keeps
// radians); colours of lights and baked lighting are floats, colours of objects, materials
// and the post effect are bytes, as in the field file. A room:
//
//   materials  [{name, texture, additive, baked_lit, lit, flag4, no_contrast, cut_out,
//                layer_mask, wrap: repeat|mirrored_repeat|clamp, filter: nearest|linear,
//                scroll {u_period, v_period, u_phase, v_phase, u_step, v_step},
//                cycle {period, phase, colour}, ambient}]
//   meshes     [{name, depth_write, draw_type, shapes: [{material, quads, triangles,
//                base [r, g, b, a], layers {"0".."7": [r, g, b, a]}}]}]
//              a quad or triangle: {corners, uv, normal, colour}; corners wind
//              counter-clockwise as seen (back faces are culled), the normal defaults to the
//              face normal, uv to the unit square
//   lights     [{kind: shader|ambient|local, layer_mask, colour1, colour2, colour3,
//                position, rotation, range, falloff}]
//   post_effect {glow_threshold, glow_colour, glow_strength, noise_scale, noise_colour,
//                noise_strength, contrast}
//   paths      [{a, b, previous, next, link_a, link_b, flags, camera {x_min, x_max, y_max,
//                y_min}}]   a linked end joins at itself unless link_a / link_b say otherwise
//   walls      [{a, b}]
//   objects    [{name, position, rotation, model, mesh, value, colour, check, event,
//                arguments}]
//
// A props model has materials and meshes ({name, shapes}) only; the mesh names become its
// name table.

#include <cmath>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>

#include "tools/json_source/json_source.h"

#include "tools/fieldbuild/field_writer.h"

namespace fieldbuild {

namespace {

using jsonsource::CheckKeys;
using jsonsource::Find;
using jsonsource::Json;
using jsonsource::Throw;

// Accepts whole and fractional numbers alike. Like the other readers here it relies on Throw not
// returning, since the code after each check uses the value as if the check had passed.
double Number(const Json& j, const std::string& where) {
    if (!j.is_number())
        Throw(where, "is not a number");
    return j.get<double>();
}

// The fallback stands in for a missing key only; a key that is present with the wrong type is an
// error. The path is extended for the message, as in "lights[2].range".
float Float(const Json& j, const char* key, const std::string& where, float fallback) {
    const Json* v = Find(j, key);
    return v ? float(Number(*v, where + "." + key)) : fallback;
}

// Both bounds are inclusive. A number written with a fraction, even 3.0, is held as floating point
// and refused, so counts and indices have to be written as plain integers.
int64_t Integer(const Json& j, const std::string& where, int64_t low, int64_t high) {
    if (!j.is_number_integer())
        Throw(where, "is not an integer");
    const int64_t v = j.get<int64_t>();
    if (v < low || v > high)
        Throw(where, "is outside " + std::to_string(low) + ".." + std::to_string(high));
    return v;
}

// The bounds are those of int32_t, so the narrowing cast cannot change the value.
int32_t Int(const Json& j, const char* key, const std::string& where, int32_t fallback) {
    const Json* v = Find(j, key);
    return v ? int32_t(Integer(*v, where + "." + key, INT32_MIN, INT32_MAX)) : fallback;
}

// The range is checked before the cast, so 256 is an error and does not wrap to 0.
uint8_t Byte(const Json& j, const char* key, const std::string& where, uint8_t fallback) {
    const Json* v = Find(j, key);
    return v ? uint8_t(Integer(*v, where + "." + key, 0, 255)) : fallback;
}

// Only JSON true and false pass; 0 and 1 are refused.
bool Bool(const Json& j, const char* key, const std::string& where, bool fallback) {
    const Json* v = Find(j, key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        Throw(where + "." + key, "is not true or false");
    return v->get<bool>();
}

// The limit matches the 31 bytes that the field writer keeps of a name, so a name that passes here
// is written whole. It counts bytes, not characters: a letter that takes two bytes in UTF-8 counts
// twice. A missing key gives an empty name.
std::string Name(const Json& j, const char* key, const std::string& where) {
    const Json* v = Find(j, key);
    if (!v)
        return {};
    if (!v->is_string())
        Throw(where + "." + key, "is not a text");
    std::string s = v->get<std::string>();
    if (s.size() > 31)
        Throw(where + "." + key, "is longer than 31 bytes");
    return s;
}

// A missing key leaves out untouched, so whatever the caller put there is the default; the array
// must be initialised before the call. A list of any length other than n is an error, not a
// partial fill.
void Floats(const Json& j, const char* key, const std::string& where, float* out, int n) {
    const Json* v = Find(j, key);
    if (!v)
        return;
    if (!v->is_array() || int(v->size()) != n)
        Throw(where + "." + key, "is not a list of " + std::to_string(n) + " numbers");
    for (int i = 0; i < n; ++i)
        out[i] = float(Number((*v)[size_t(i)], where + "." + key));
}

// Follows the same rule as Floats: a missing key keeps the caller's values, and each element must
// be an integer from 0 to 255.
void Bytes(const Json& j, const char* key, const std::string& where, uint8_t* out, int n) {
    const Json* v = Find(j, key);
    if (!v)
        return;
    if (!v->is_array() || int(v->size()) != n)
        Throw(where + "." + key, "is not a list of " + std::to_string(n) + " bytes");
    for (int i = 0; i < n; ++i)
        out[i] = uint8_t(Integer((*v)[size_t(i)], where + "." + key, 0, 255));
}

// Converts in place, 90 becoming about 1.5708. The conversion also runs when the key is missing,
// so out must hold degrees on entry; the callers' rotations start at zero, which stays zero.
void Degrees(const Json& j, const char* key, const std::string& where, float* out) {
    Floats(j, key, where, out, 3);
    for (int i = 0; i < 3; ++i)
        out[i] = float(double(out[i]) * 3.14159265358979323846 / 180.0);
}

// A missing key yields a shared empty array, so callers can loop without a test. It is static
// because a reference is returned; otherwise the reference points into j and is valid only as long
// as j is.
const Json& List(const Json& j, const char* key, const std::string& where) {
    static const Json kEmpty = Json::array();
    const Json* v = Find(j, key);
    if (!v)
        return kEmpty;
    if (!v->is_array())
        Throw(where + "." + key, "is not a list");
    return *v;
}

// Builds the place named in messages: "meshes[1].shapes" with 2 gives "meshes[1].shapes[2]".
std::string At(const std::string& where, size_t i) {
    return where + "[" + std::to_string(i) + "]";
}

// One source entry feeds two records: the texture name goes to the model's material q, and
// everything else to the field file's material m. The caller adds both at the same index to keep
// them paired.
void ParseMaterial(const Json& j, const std::string& where, Material* m, qvf::Material* q) {
    CheckKeys(j, where,
              {"name", "texture", "additive", "baked_lit", "lit", "flag4", "no_contrast", "cut_out",
               "layer_mask", "wrap", "filter", "scroll", "cycle", "ambient"});
    m->name = Name(j, "name", where);
    if (const Json* t = Find(j, "texture")) {
        // The texture name is stored in the model and not in a 32-byte field, hence a limit of its
        // own. The type test comes first because get would throw on a value that is not text.
        if (!t->is_string() || t->get<std::string>().size() > 255)
            Throw(where + ".texture", "is not a texture name of at most 255 bytes");
        q->name = t->get<std::string>();
    }
    m->additive = Bool(j, "additive", where, false);
    m->bakedLit = Bool(j, "baked_lit", where, false);
    m->lit = Bool(j, "lit", where, false);
    m->flag4 = Bool(j, "flag4", where, false);
    m->noContrast = Bool(j, "no_contrast", where, false);
    m->cutOut = Bool(j, "cut_out", where, false);
    m->layerMask = Byte(j, "layer_mask", where, 0);
    static const std::map<std::string, uint8_t> kWraps = {
        {"repeat", 0}, {"mirrored_repeat", 1}, {"clamp", 2}};
    static const std::map<std::string, uint8_t> kFilters = {{"nearest", 0}, {"linear", 1}};
    // Both keys are looked up the same way, each with its own table and target. A missing key
    // keeps the member's initial value, 0 (repeat) for wrap and 1 (linear) for filter.
    for (auto [key, table, out] :
         {std::tuple{"wrap", &kWraps, &m->wrap}, std::tuple{"filter", &kFilters, &m->filter}}) {
        if (const Json* v = Find(j, key)) {
            // A value that is not text is treated like an unknown word, so both end in the same
            // message.
            auto it = v->is_string() ? table->find(v->get<std::string>()) : table->end();
            if (it == table->end())
                Throw(where + "." + key, "is not one of the known modes");
            *out = it->second;
        }
    }
    // Without this group the six members keep their initial zeros; inside it, each key left out is
    // zero as well, so a source can give just u_period and u_step.
    if (const Json* s = Find(j, "scroll")) {
        const std::string w = where + ".scroll";
        CheckKeys(*s, w, {"u_period", "v_period", "u_phase", "v_phase", "u_step", "v_step"});
        m->uPeriod = Int(*s, "u_period", w, 0);
        m->vPeriod = Int(*s, "v_period", w, 0);
        m->uPhase = Int(*s, "u_phase", w, 0);
        m->vPhase = Int(*s, "v_phase", w, 0);
        m->uStep = Int(*s, "u_step", w, 0);
        m->vStep = Int(*s, "v_step", w, 0);
    }
    if (const Json* c = Find(j, "cycle")) {
        const std::string w = where + ".cycle";
        CheckKeys(*c, w, {"period", "phase", "colour"});
        m->cyclePeriod = Int(*c, "period", w, 0);
        m->cyclePhase = Int(*c, "phase", w, 0);
        Bytes(*c, "colour", w, m->cycleColour, 4);
    }
    Bytes(j, "ambient", where, m->ambient, 4);
}

qvf::Vertex MakeVertex(const float* p, const float* normal, const float* uv, const float* colour) {
    return qvf::Vertex{{p[0], p[1], p[2]},
                       {normal[0], normal[1], normal[2]},
                       {uv[0], uv[1]},
                       {colour[0], colour[1], colour[2], colour[3]}};
}

// A polygon of 3 or 4 corners, fanned into triangles from its first corner.
void AddPolygon(const Json& j, const std::string& where, size_t corners, qvf::Shape* shape) {
    // Appends to shape, so several polygons can share one vertex list. Callers pass 3 or 4 for
    // corners; the arrays below have room for four.
    CheckKeys(j, where, {"corners", "uv", "normal", "colour"});
    const Json* list = Find(j, "corners");
    if (!list || !list->is_array() || list->size() != corners)
        Throw(where + ".corners", "needs " + std::to_string(corners) + " points");
    float p[4][3] = {};
    for (size_t i = 0; i < corners; ++i) {
        const Json& c = (*list)[i];
        if (!c.is_array() || c.size() != 3)
            Throw(At(where + ".corners", i), "is not a point of 3 numbers");
        for (size_t k = 0; k < 3; ++k)
            p[i][k] = float(Number(c[k], At(where + ".corners", i)));
    }
    // A triangle without uv takes the first three of these pairs: (0,0), (1,0) and (1,1).
    float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (const Json* u = Find(j, "uv")) {
        if (!u->is_array() || u->size() != corners)
            Throw(where + ".uv", "needs " + std::to_string(corners) + " pairs");
        for (size_t i = 0; i < corners; ++i) {
            const Json& c = (*u)[i];
            if (!c.is_array() || c.size() != 2)
                Throw(At(where + ".uv", i), "is not a pair of numbers");
            uv[i][0] = float(Number(c[0], At(where + ".uv", i)));
            uv[i][1] = float(Number(c[1], At(where + ".uv", i)));
        }
    }
    // Default normal: the face normal of the first three corners.
    const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    // The cross product of the two edges from corner 0 points towards the side from which the
    // corners run counter-clockwise. For (0,0,0), (1,0,0), (1,1,0) the edges are (1,0,0) and
    // (1,1,0), and the result is (0,0,1).
    float normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                       e1[0] * e2[1] - e1[1] * e2[0]};
    const float length =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // Corners that coincide or lie on one line have no face normal; the test gives zeros there and
    // avoids a division by zero.
    for (float& n : normal)
        n = length > 0 ? n / length : 0;
    // Must come after the default is computed, since Floats overwrites it only if the key is
    // present. A normal from the source is used as written and is not scaled to unit length.
    Floats(j, "normal", where, normal, 3);
    float colour[4] = {1, 1, 1, 1};
    Floats(j, "colour", where, colour, 4);
    // Four corners give the triangles 0,1,2 and 0,2,3, six vertices in all; three corners give one
    // triangle. Vertices are repeated, not indexed, and the colour arrays are later sized by this
    // repeated count. A quad therefore has to be convex for the fan to cover it.
    for (size_t i = 1; i + 1 < corners; ++i) {
        for (size_t c : {size_t(0), i, i + 1})
            shape->vertices.push_back(MakeVertex(p[c], normal, uv[c], colour));
    }
}

// One material's part of a mesh, with its baked colours kept once per shape. ParseRoomSource
// repeats them for each vertex when the geometry is complete. The map holds only the layers that
// the source names.
struct ShapeSource {
    qvf::Shape shape;
    float base[4] = {1, 1, 1, 1};
    std::map<int, std::array<float, 4>> layers;
};

// One mesh: its shapes by material (absent materials give empty shapes).
void ParseMesh(const Json& j, const std::string& where, size_t materials, bool withRecord,
               qvf::Mesh* mesh, Mesh* record, std::vector<ShapeSource>* shapes) {
    // Props models have no field record, so the drawing keys are refused for them as unknown; the
    // reads of those keys below then return their fallbacks.
    if (withRecord)
        CheckKeys(j, where, {"name", "depth_write", "draw_type", "shapes"});
    else
        CheckKeys(j, where, {"name", "shapes"});
    record->name = Name(j, "name", where);
    record->depthWrite = Bool(j, "depth_write", where, true);
    record->drawType = Byte(j, "draw_type", where, 0);
    // One slot per material makes a shape's position equal to its material's index. With three
    // materials and a mesh that uses only material 1, the shapes are empty, filled, empty.
    shapes->assign(materials, ShapeSource{});
    // A second entry for a material would add its polygons to the first one's slot and replace the
    // base colour of both, so it is rejected.
    std::set<int64_t> seen;
    const Json& list = List(j, "shapes", where);
    for (size_t s = 0; s < list.size(); ++s) {
        const std::string w = At(where + ".shapes", s);
        const Json& shape = list[s];
        CheckKeys(shape, w, {"material", "quads", "triangles", "base", "layers"});
        const Json* material = Find(shape, "material");
        if (!material)
            Throw(w, "names no material");
        // With no materials the upper bound is -1, so every index is refused.
        const int64_t k = Integer(*material, w + ".material", 0, int64_t(materials) - 1);
        if (!seen.insert(k).second)
            Throw(w, "repeats material " + std::to_string(k));
        ShapeSource& out = (*shapes)[size_t(k)];
        // Quads go in before triangles whatever their order in the source, which fixes the vertex
        // order within the shape.
        const Json& quads = List(shape, "quads", w);
        for (size_t q = 0; q < quads.size(); ++q)
            AddPolygon(quads[q], At(w + ".quads", q), 4, &out.shape);
        const Json& triangles = List(shape, "triangles", w);
        for (size_t t = 0; t < triangles.size(); ++t)
            AddPolygon(triangles[t], At(w + ".triangles", t), 3, &out.shape);
        // One colour for the whole shape, opaque white unless given.
        Floats(shape, "base", w, out.base, 4);
        if (const Json* layers = Find(shape, "layers")) {
            if (!layers->is_object())
                Throw(w + ".layers", "is not an object of layer numbers");
            for (auto it = layers->begin(); it != layers->end(); ++it) {
                const std::string lw = w + ".layers." + it.key();
                // Exactly one digit is accepted, so "07" and "10" are errors. This also keeps the
                // index below within the eight layer arrays.
                if (it.key().size() != 1 || it.key()[0] < '0' || it.key()[0] > '7')
                    Throw(lw, "is not a layer 0 to 7");
                std::array<float, 4> colour{};
                // The path passed here ends at ".layers" because Floats adds the key itself.
                Floats(*layers, it.key().c_str(), w + ".layers", colour.data(), 4);
                out.layers[it.key()[0] - '0'] = colour;
            }
        }
    }
    // The model receives copies of the vertices; the caller still needs the sources for their
    // counts and colours.
    mesh->shapes.clear();
    for (const ShapeSource& source : *shapes)
        mesh->shapes.push_back(source.shape);
}

void ParseLight(const Json& j, const std::string& where, Light* l) {
    CheckKeys(j, where,
              {"kind", "layer_mask", "colour1", "colour2", "colour3", "position", "rotation",
               "range", "falloff"});
    static const std::map<std::string, uint8_t> kKinds = {
        {"shader", 3}, {"ambient", 4}, {"local", 5}};
    if (const Json* k = Find(j, "kind")) {
        // The kind may be a word from the table or a number from 0 to 255, which is stored as it
        // stands. Without the key the light keeps kind 3, the same as "shader".
        if (k->is_string()) {
            auto it = kKinds.find(k->get<std::string>());
            if (it == kKinds.end())
                Throw(where + ".kind", "is not shader, ambient or local");
            l->kind = it->second;
        } else {
            l->kind = uint8_t(Integer(*k, where + ".kind", 0, 255));
        }
    }
    l->layerMask = Byte(j, "layer_mask", where, 0);
    Floats(j, "colour1", where, l->colour1, 3);
    Floats(j, "colour2", where, l->colour2, 3);
    Floats(j, "colour3", where, l->colour3, 3);
    Floats(j, "position", where, l->position, 3);
    Degrees(j, "rotation", where, l->rotation);
    l->range = Float(j, "range", where, 1.0f);
    l->falloff = Float(j, "falloff", where, 0.0f);
}

void ParsePostEffect(const Json& j, const std::string& where, PostEffect* p) {
    CheckKeys(j, where,
              {"glow_threshold", "glow_colour", "glow_strength", "noise_scale", "noise_colour",
               "noise_strength", "contrast"});
    // The current members serve as fallbacks, so the defaults live in the PostEffect struct alone:
    // a missing glow_threshold leaves 0.8.
    p->glowThreshold = Float(j, "glow_threshold", where, p->glowThreshold);
    Bytes(j, "glow_colour", where, p->glowColour, 3);
    p->glowStrength = Byte(j, "glow_strength", where, p->glowStrength);
    p->noiseScale = Float(j, "noise_scale", where, p->noiseScale);
    Bytes(j, "noise_colour", where, p->noiseColour, 3);
    p->noiseStrength = Byte(j, "noise_strength", where, p->noiseStrength);
    Floats(j, "contrast", where, p->contrast, 3);
}

void ParsePath(const Json& j, const std::string& where, Path* r) {
    CheckKeys(j, where, {"a", "b", "previous", "next", "link_a", "link_b", "flags", "camera"});
    Floats(j, "a", where, r->a, 3);
    Floats(j, "b", where, r->b, 3);
    // Both indices are needed before the link points, because -1, meaning no link, decides whether
    // an end's point is copied. Their upper limit is checked by the caller, which knows the number
    // of paths.
    r->previous = Int(j, "previous", where, -1);
    r->next = Int(j, "next", where, -1);
    // A link continues only when its point equals the end exactly: by default a linked end
    // joins at itself.
    if (r->previous != -1)
        std::copy(r->a, r->a + 3, r->linkA);
    if (r->next != -1)
        std::copy(r->b, r->b + 3, r->linkB);
    // Read last so that an explicit point replaces the copied one. An unlinked end with no
    // explicit point keeps 0, 0, 0.
    Floats(j, "link_a", where, r->linkA, 3);
    Floats(j, "link_b", where, r->linkB, 3);
    Bytes(j, "flags", where, r->flags, 3);
    if (const Json* c = Find(j, "camera")) {
        const std::string w = where + ".camera";
        CheckKeys(*c, w, {"x_min", "x_max", "y_max", "y_min"});
        r->cameraXMin = Float(*c, "x_min", w, 0);
        r->cameraXMax = Float(*c, "x_max", w, 0);
        r->cameraYMax = Float(*c, "y_max", w, 0);
        r->cameraYMin = Float(*c, "y_min", w, 0);
    }
}

void ParseObject(const Json& j, const std::string& where, Object* o) {
    CheckKeys(j, where,
              {"name", "position", "rotation", "model", "mesh", "value", "colour", "check", "event",
               "arguments"});
    o->name = Name(j, "name", where);
    Floats(j, "position", where, o->position, 3);
    Degrees(j, "rotation", where, o->rotation);
    o->model = Name(j, "model", where);
    // The default of -1 names no mesh; the caller checks the index against the room's meshes.
    o->mesh = Int(j, "mesh", where, -1);
    o->value = Float(j, "value", where, 0.0f);
    Bytes(j, "colour", where, o->colour, 4);
    o->checkHook = Name(j, "check", where);
    o->eventHook = Name(j, "event", where);
    const Json& arguments = List(j, "arguments", where);
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Arguments are written as 32-byte names too, so they get the same limit of 31 bytes that
        // Name applies to keyed texts.
        if (!arguments[i].is_string() || arguments[i].get<std::string>().size() > 31)
            Throw(At(where + ".arguments", i), "is not a text of at most 31 bytes");
        o->arguments.push_back(arguments[i].get<std::string>());
    }
}

}  // namespace

bool ParseRoomSource(const std::string& text, Room* room, std::string* error) {
    return jsonsource::Guarded(text, error, [room](const Json& j) {
        // The result is built in a local and moved to *room as the last step, so a fault found
        // halfway leaves the caller's room as it was.
        Room out;
        CheckKeys(j, "room",
                  {"materials", "meshes", "lights", "post_effect", "paths", "walls", "objects"});
        const Json& materials = List(j, "materials", "room");
        for (size_t i = 0; i < materials.size(); ++i) {
            // The two lists grow together, so index i is the same material in both files. The
            // pointers to the new elements are used before the next emplace_back can move them.
            out.field.materials.emplace_back();
            out.model.materials.emplace_back();
            ParseMaterial(materials[i], At("materials", i), &out.field.materials.back(),
                          &out.model.materials.back());
        }
        const Json& meshes = List(j, "meshes", "room");
        // Gathered over all the meshes, since the layer mask belongs to the whole room and not to
        // one mesh.
        std::set<int> layersUsed;
        for (size_t i = 0; i < meshes.size(); ++i) {
            std::vector<ShapeSource> shapes;
            out.model.meshes.emplace_back();
            out.field.meshes.emplace_back();
            ParseMesh(meshes[i], At("meshes", i), materials.size(), true, &out.model.meshes.back(),
                      &out.field.meshes.back(), &shapes);
            // Collects each layer that a shape names, even if that shape has no polygons.
            for (const ShapeSource& s : shapes) {
                for (const auto& [layer, colour] : s.layers)
                    layersUsed.insert(layer);
            }
            // Colours per vertex, filled in after every layer in use is known.
            for (const ShapeSource& s : shapes) {
                // Four floats per vertex, mesh by mesh and shape by shape, the same order as the
                // model's vertices. A mesh with one quad and one triangle has 6 + 3 vertices and
                // adds 36 floats.
                for (size_t v = 0; v < s.shape.vertices.size(); ++v)
                    out.field.baseColours.insert(out.field.baseColours.end(), s.base, s.base + 4);
            }
            // All eight layers are filled here, used or not. If layer 2 first appears in the third
            // mesh, its array must already hold entries for the vertices of the first two, or its
            // colours would land on the wrong vertices.
            for (int b = 0; b < 8; ++b) {
                for (const ShapeSource& s : shapes) {
                    auto it = s.layers.find(b);
                    // A shape that does not name the layer contributes zeros for its vertices,
                    // alpha included.
                    const std::array<float, 4> colour =
                        it == s.layers.end() ? std::array<float, 4>{} : it->second;
                    for (size_t v = 0; v < s.shape.vertices.size(); ++v) {
                        out.field.layers[size_t(b)].insert(out.field.layers[size_t(b)].end(),
                                                           colour.begin(), colour.end());
                    }
                }
            }
        }
        // Layers 0 and 3 in use give a mask of 0x09. The other arrays hold nothing but zeros and
        // are emptied, so that a layer has data only where its bit can be set.
        for (int b = 0; b < 8; ++b) {
            if (layersUsed.count(b))
                out.field.layerMask |= uint8_t(1 << b);
            else
                out.field.layers[size_t(b)].clear();
        }
        const Json& lights = List(j, "lights", "room");
        for (size_t i = 0; i < lights.size(); ++i) {
            out.field.lights.emplace_back();
            ParseLight(lights[i], At("lights", i), &out.field.lights.back());
        }
        // Without this key the post effect keeps the defaults of its struct.
        if (const Json* p = Find(j, "post_effect"))
            ParsePostEffect(*p, "post_effect", &out.field.postEffect);
        const Json& paths = List(j, "paths", "room");
        for (size_t i = 0; i < paths.size(); ++i) {
            out.field.paths.emplace_back();
            ParsePath(paths[i], At("paths", i), &out.field.paths.back());
            // The limit is the length of the source list, not the number parsed so far, so a path
            // may link to one that comes later. With three paths, -1 to 2 is accepted.
            for (int32_t link : {out.field.paths.back().previous, out.field.paths.back().next}) {
                if (link < -1 || link >= int32_t(paths.size()))
                    Throw(At("paths", i), "links to record " + std::to_string(link) +
                                              ", which the room does not have");
            }
        }
        const Json& walls = List(j, "walls", "room");
        for (size_t i = 0; i < walls.size(); ++i) {
            CheckKeys(walls[i], At("walls", i), {"a", "b"});
            out.field.walls.emplace_back();
            Floats(walls[i], "a", At("walls", i), out.field.walls.back().a, 3);
            Floats(walls[i], "b", At("walls", i), out.field.walls.back().b, 3);
        }
        const Json& objects = List(j, "objects", "room");
        for (size_t i = 0; i < objects.size(); ++i) {
            out.field.objects.emplace_back();
            ParseObject(objects[i], At("objects", i), &out.field.objects.back());
            const int32_t mesh = out.field.objects.back().mesh;
            // The upper limit applies only when the object names no model, as the index then has
            // to be one of this room's meshes. With a model named, a high index is accepted
            // unchecked; below -1 is refused in both cases.
            if (mesh < -1 ||
                (mesh >= int32_t(meshes.size()) && out.field.objects.back().model.empty()))
                Throw(At("objects", i),
                      "names mesh " + std::to_string(mesh) + ", which the room does not have");
        }
        *room = std::move(out);
    });
}

// Shares the material and mesh parsers with rooms but keeps only the model half. Material keys
// such as additive are still checked for type and range, then dropped with the local record. As
// for rooms, the target is assigned last.
bool ParseCommonSource(const std::string& text, qvf::Model* model, std::string* error) {
    return jsonsource::Guarded(text, error, [model](const Json& j) {
        qvf::Model out;
        CheckKeys(j, "common", {"materials", "meshes"});
        const Json& materials = List(j, "materials", "common");
        for (size_t i = 0; i < materials.size(); ++i) {
            Material ignored;
            out.materials.emplace_back();
            ParseMaterial(materials[i], At("materials", i), &ignored, &out.materials.back());
        }
        const Json& meshes = List(j, "meshes", "common");
        for (size_t i = 0; i < meshes.size(); ++i) {
            std::vector<ShapeSource> shapes;
            Mesh record;
            out.meshes.emplace_back();
            ParseMesh(meshes[i], At("meshes", i), materials.size(), false, &out.meshes.back(),
                      &record, &shapes);
            // One name is added for each mesh, an empty one if the source gives none, so entry i
            // of the table belongs to mesh i.
            out.meshNames.push_back(record.name);
        }
        *model = std::move(out);
    });
}

}  // namespace fieldbuild
