#pragma once

// Builds QVF model files byte for byte: materials (texture names in code page 932) and
// meshes of one shape per material, each a plain triangle list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvf {

struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    float colour[4];
};

struct Shape {
    std::vector<Vertex> vertices;
    // Written instead of vertices.size() when set (damaged-file fixtures).
    std::optional<uint32_t> countOverride;
};

struct Mesh {
    std::vector<Shape> shapes;  // one per material
};

struct Material {
    std::string name;  // empty = no texture
    // Written instead of name.size() when set (e.g. -1, or 256 for a damaged file).
    std::optional<int32_t> lengthOverride;
};

struct Model {
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    // Optional per-mesh names after the meshes (area maps).
    std::vector<std::string> meshNames;
};

std::vector<uint8_t> Write(const Model& model);

// A flat quad of two triangles in the x-y plane, centred at the origin, white, uvs 0 to 1.
Shape QuadShape(float width, float height);

}  // namespace qvf
