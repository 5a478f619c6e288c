#pragma once

// Builds field files (".fld") byte for byte, and reads the readable room sources (JSON) the
// demo rooms are authored in: one source gives both the room's QVF model and its field file,
// so their material and mesh counts and vertex counts always agree.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/qvf/qvf_writer.h"

namespace fieldbuild {

struct Light {
    uint8_t kind = 3;
    uint8_t layerMask = 0;
    float colour1[3] = {0, 0, 0};
    float colour2[3] = {0, 0, 0};
    float colour3[3] = {0, 0, 0};
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
    float range = 1.0f;
    float falloff = 0.0f;
};

struct PostEffect {
    float glowThreshold = 0.8f;
    uint8_t glowColour[3] = {255, 255, 255};
    uint8_t glowStrength = 153;
    float noiseScale = 0.0f;
    uint8_t noiseColour[3] = {0, 0, 0};
    uint8_t noiseStrength = 0;
    float contrast[3] = {0, 0, 0};
};

struct Path {
    float a[3] = {0, 0, 0};
    int32_t previous = -1;
    float linkA[3] = {0, 0, 0};
    float b[3] = {0, 0, 0};
    int32_t next = -1;
    float linkB[3] = {0, 0, 0};
    uint8_t flags[3] = {0, 0, 0};
    float cameraXMin = 0, cameraXMax = 0, cameraYMax = 0, cameraYMin = 0;
};

struct Wall {
    float a[3] = {0, 0, 0};
    float b[3] = {0, 0, 0};
};

struct Object {
    std::string name;
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
    std::string model;
    int32_t mesh = -1;
    float value = 0.0f;
    uint8_t colour[4] = {255, 255, 255, 255};
    std::string checkHook;
    std::string eventHook;
    std::vector<std::string> arguments;
    // Written instead of arguments.size() when set (e.g. -1: no arguments).
    std::optional<int32_t> argumentCountOverride;
};

struct Material {
    std::string name;
    bool additive = false, bakedLit = false, lit = false, flag4 = false, noContrast = false,
         cutOut = false;
    uint8_t layerMask = 0;
    uint8_t wrap = 0;
    uint8_t filter = 1;
    int32_t uPeriod = 0, vPeriod = 0, uPhase = 0, vPhase = 0, uStep = 0, vStep = 0;
    int32_t cyclePeriod = 0, cyclePhase = 0;
    uint8_t cycleColour[4] = {0, 0, 0, 0};
    uint8_t ambient[4] = {0, 0, 0, 0};
};

struct Mesh {
    std::string name;
    bool depthWrite = true;
    uint8_t drawType = 0;
};

struct Field {
    std::vector<Light> lights;
    PostEffect postEffect;
    std::vector<Path> paths;
    std::vector<Wall> walls;
    std::vector<Object> objects;
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    // RGBA per vertex of the model, shape after shape (mesh-major).
    std::vector<float> baseColours;
    uint8_t layerMask = 0;
    std::array<std::vector<float>, 8> layers;
};

// Names are written into 32-byte fields and cut at 31 bytes.
std::vector<uint8_t> WriteField(const Field& field);

// A room: its model and its field file.
struct Room {
    qvf::Model model;
    Field field;
};

// Parses a room source (JSON text). False with *error naming the place of the fault.
bool ParseRoomSource(const std::string& text, Room* room, std::string* error);
// Parses a common-model source: materials and named meshes; the names go into the model's
// trailing name table.
bool ParseCommonSource(const std::string& text, qvf::Model* model, std::string* error);

}  // namespace fieldbuild
