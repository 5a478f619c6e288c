#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

// The standard uniform names of every program, by the index the draw code uses.
enum StandardUniform : int {
    kUniformMtxPrjView = 0,
    kUniformMtxPrj,
    kUniformMtxView,
    kUniformMtxMdl,
    kUniformMtxUV,
    kUniformMtxViewInv,
    kUniformGColor,
    kUniformGColorRate,
    kUniformGContrast,
    kUniformGShineColor,
    kUniformGSpecularPower,
    kUniformOffset,
    kUniformTexrev,
    kUniformPaletteNo,
    kUniformSampler,
    kUniformSampler2,
    kUniformUsetex,
    kUniformAlphaTest,
    kUniformIsLighting,
    kUniformGLights,
    kStandardUniformCount
};

// The standard attributes; their locations are bound before linking so that every program
// shares one layout (the vertex lists feed their arrays at these locations).
enum StandardAttribute : int {
    kAttribPosition = 0,
    kAttribNormal,
    kAttribTexcoord,
    kAttribColor,
    kAttribColor2,
    kStandardAttributeCount
};

// Beside the standard names: the flag the lit programs read to tell a normal map on texture
// unit 1 from the colour texture that stands in for a missing one. Programs without normal
// maps do not declare it.
inline constexpr const char* kNormalMapFlagName = "useNormalMap";

const char* StandardUniformName(int index);
const char* StandardAttributeName(int index);

// Number of vec4 in the light block gLights (eight records of six).
inline constexpr int kLightVec4Count = 48;

// The uniform values the render context compares before sending them again. GL keeps
// uniform values per program, so each program keeps its own record of what it was sent.
struct SentUniforms {
    bool contrastSent = false;
    int contrastPreset = 0;
    float contrast[3] = {};
    int useTexture = -1;  // -1 until usetex is sent through the context
};

// One linked GLSL ES program built from two source entries of "resource/001".
class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Reads both entries from "resource/001" and builds the program; a missing entry leaves
    // an empty source (the program then fails to link, which is logged).
    void Load(const char16_t* vertexSourceName, const char16_t* fragmentSourceName);
    // Builds the program from the two source texts and makes it current.
    void Build(std::string_view vertexText, std::string_view fragmentText);

    int GetProgram() const { return program_; }
    int GetAttribLocation(int index) const;
    int GetUniformLocation(int index) const;
    bool HasUniform(int index) const;
    // The location of the normal-map flag, -1 when the program lacks it.
    int GetNormalMapFlagLocation() const { return normalMapFlagLocation_; }
    const std::map<std::string, int>& AttributeNames() const { return attributeNames_; }
    const std::map<std::string, int>& UniformNames() const { return uniformNames_; }
    const std::u16string& VertexSourceName() const { return vertexSourceName_; }
    const std::u16string& FragmentSourceName() const { return fragmentSourceName_; }
    // Whether the last build linked.
    bool Linked() const { return linked_; }
    // What the render context last sent to this program (reset by every build).
    SentUniforms& Sent() { return sent_; }

    void DeleteProgram();

private:
    void CompileStage(unsigned stage, std::string_view text, unsigned* shader);

    int program_ = -1;
    std::u16string vertexSourceName_;
    std::u16string fragmentSourceName_;
    template <size_t N>
    static constexpr std::array<int, N> MissingSlots() {
        std::array<int, N> slots{};
        slots.fill(-1);
        return slots;
    }

    // Locations by standard index, read on every draw; -1 until a build finds the name.
    std::array<int, kStandardAttributeCount> attributeSlots_ =
        MissingSlots<kStandardAttributeCount>();
    std::array<int, kStandardUniformCount> uniformSlots_ = MissingSlots<kStandardUniformCount>();
    std::map<std::string, int> attributeNames_;
    std::map<std::string, int> uniformNames_;
    int normalMapFlagLocation_ = -1;
    bool linked_ = false;
    SentUniforms sent_;
};
