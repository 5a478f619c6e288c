/*
 * Turns the JSON text of an area map into a qvf::Model and a model into the bytes of a map file.
 * ParseMapSource walks the meshes in source order; the helpers above it each check and convert one
 * value and hand a fault to Throw with the path of the place that holds it. The result grows in a
 * local model, where meshes and meshNames stay in step, and reaches the caller at the very end.
 * WriteMap evens out the name table before qvf::Write sees it.
 */
#include "tools/areamap/area_map_writer.h"

#include <cmath>
#include <initializer_list>
#include <set>
#include <stdexcept>

#include "tools/json_source/json_source.h"

namespace areamap {

namespace {

using jsonsource::CheckKeys;
using jsonsource::Find;
using jsonsource::Json;
using jsonsource::Throw;

float Number(const Json& j, const std::string& where) {
    if (!j.is_number())
        Throw(where, "is not a number");
    const double v = j.get<double>();
    // Tested on the double, before the narrowing. NaN compares false with any bound, so it needs
    // isfinite; exactly 1e6 still passes.
    if (!std::isfinite(v) || std::fabs(v) > 1.0e6)
        Throw(where, "is not a number within -1e6..1e6");
    return float(v);
}

std::string Text(const Json& j, const char* key, const std::string& where) {
    const Json* v = Find(j, key);
    if (!v)
        return {};
    if (!v->is_string())
        Throw(where + "." + key, "is not a text");
    return v->get<std::string>();
}

// Room names are checked against the game's table by the tests of the demo data; here
// only what would make the name table itself wrong.
std::string MeshName(const Json& mesh, const std::string& where) {
    std::string name = Text(mesh, "name", where);
    const std::string at = where + ".name";
    // Counts bytes, not letters: a name of 255 bytes passes, and a non-ASCII letter in UTF-8 takes
    // two or more of them.
    if (name.size() > kMaxNameBytes)
        Throw(at, "is longer than " + std::to_string(kMaxNameBytes) + " bytes");
    if (name.find('\0') != std::string::npos)
        Throw(at, "holds a zero byte");
    if (name.empty())
        return name;
    const size_t slash = name.find('/');
    if (slash != std::string::npos) {
        // "field2a/" has its slash at 7 and size 8, so 7 + 1 == 8 is refused; a leading slash is
        // found at 0.
        if (slash == 0 || slash + 1 == name.size())
            Throw(at, "has an empty room on one side of \"/\"");
        if (name.find('/', slash + 1) != std::string::npos)
            Throw(at, "joins more than two rooms");
    }
    return name;
}

void Colour(const Json& mesh, const std::string& where, float out[4]) {
    const Json* v = Find(mesh, "colour");
    // Leaves out untouched without the key, so the caller must fill in the default first.
    if (!v)
        return;
    const std::string at = where + ".colour";
    if (!v->is_array() || v->size() != 4)
        Throw(at, "is not a list of 4 numbers");
    for (size_t i = 0; i < 4; ++i) {
        const float c = Number((*v)[i], at);
        if (c < 0.0f || c > 1.0f)
            Throw(at, "has a channel outside 0..1");
        out[i] = c;
    }
}

// Two counter-clockwise triangles (as seen from +z) over the rectangle.
void AddRect(const Json& rect, const std::string& where, const float colour[4], qvf::Shape* shape) {
    if (!rect.is_array() || rect.size() != 4)
        Throw(where, "is not [x0, y0, x1, y1]");
    const float x0 = Number(rect[0], where), y0 = Number(rect[1], where);
    const float x1 = Number(rect[2], where), y1 = Number(rect[3], where);
    // Compares the narrowed floats: 100000.001 and 100000.002 both become 100000 and are refused
    // as an empty span.
    if (!(x0 < x1) || !(y0 < y1))
        Throw(where, "needs x0 < x1 and y0 < y1");
    auto vertex = [colour](float x, float y, float u, float v) {
        return qvf::Vertex{
            {x, y, 0}, {0, 0, 1}, {u, v}, {colour[0], colour[1], colour[2], colour[3]}};
    };
    // There is no index list, so the corners (x0, y0) and (x1, y1) are repeated: six vertices a
    // rectangle, appended to those already in the shape.
    for (const qvf::Vertex& v :
         {vertex(x0, y0, 0, 0), vertex(x1, y0, 1, 0), vertex(x1, y1, 1, 1), vertex(x0, y0, 0, 0),
          vertex(x1, y1, 1, 1), vertex(x0, y1, 0, 1)}) {
        shape->vertices.push_back(v);
    }
}

}  // namespace

bool ParseMapSource(const std::string& text, qvf::Model* model, std::string* error) {
    return jsonsource::Guarded(text, error, [model](const Json& j) {
        CheckKeys(j, "map", {"texture", "meshes"});
        qvf::Model out;
        const std::string texture = Text(j, "texture", "map");
        if (texture.size() > 255)
            Throw("map.texture", "is longer than 255 bytes");
        out.materials.push_back(qvf::Material{texture, {}});
        const Json* meshes = Find(j, "meshes");
        if (!meshes || !meshes->is_array() || meshes->empty())
            Throw("map.meshes", "is not a list of at least one mesh");
        for (size_t i = 0; i < meshes->size(); ++i) {
            const Json& mesh = (*meshes)[i];
            const std::string where = "meshes[" + std::to_string(i) + "]";
            CheckKeys(mesh, where, {"name", "colour", "rects"});
            const std::string name = MeshName(mesh, where);
            float colour[4] = {1, 1, 1, 1};
            Colour(mesh, where, colour);
            const Json* rects = Find(mesh, "rects");
            if (!rects || !rects->is_array() || rects->empty())
                Throw(where + ".rects", "is not a list of at least one rectangle");
            qvf::Shape shape;
            for (size_t r = 0; r < rects->size(); ++r) {
                AddRect((*rects)[r], where + ".rects[" + std::to_string(r) + "]", colour, &shape);
            }
            out.meshes.push_back(qvf::Mesh{{std::move(shape)}});
            // Pushed even when empty, so that name i stays with mesh i.
            out.meshNames.push_back(name);
        }
        *model = std::move(out);
    });
}

std::vector<uint8_t> WriteMap(const qvf::Model& model) {
    // Every mesh has its entry in the name table, named or not.
    qvf::Model named = model;
    // Works on the copy: three meshes with one name gain two empty names, and surplus names are
    // cut off.
    named.meshNames.resize(named.meshes.size());
    return qvf::Write(named);
}

}  // namespace areamap
