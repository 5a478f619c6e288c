/*
 * Builds a GL program from a vertex and a fragment source and finds once where its attributes and
 * uniforms live. Load reads two named sources and hands them to Build, which collects the declared
 * names, compiles, links, fills the location tables and sends starting uniform values. Build
 * leaves the new program in use and registered as the device's current one, so a caller that was
 * drawing with another must select that again. Callers then ask for locations by standard index,
 * where -1 means there is nothing to send to. Loading, rebuilding and destroying a built program
 * need a current GL context.
 */
#include "render/shader_program.h"

#include <cstdio>
#include <vector>

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/shader_source.h"
#include "render/shader_source_file.h"
#include "runtime/matrix.h"

namespace {

// Indexed by the kUniform constants, so the order here must match theirs. The spelling must match
// the shader sources, since locations are found by name.
constexpr const char* kUniformNames[kStandardUniformCount] = {
    "mtxPrjView",     "mtxPrj", "mtxView",    "mtxMdl",     "mtxUV",
    "mtxViewInv",     "gColor", "gColorRate", "gContrast",  "gShineColor",
    "gSpecularPower", "offset", "texrev",     "paletteNo",  "sampler",
    "sampler2",       "usetex", "alphaTest",  "isLighting", "gLights",
};

// The position in this table is also the attribute location Build binds: position 0, normal 1,
// texcoord 2. Reordering it would break vertex data fed at those numbers.
constexpr const char* kAttributeNames[kStandardAttributeCount] = {
    "position", "normal", "texcoord", "color", "color2",
};

void LogInfo(bool isProgram, GLuint object, const char* what, const std::u16string& name) {
    GLint length = 0;
    if (isProgram) {
        glapi::GetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glapi::GetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // Zero-filled with a spare byte, so a log of length 0 still prints as an empty string.
    std::vector<char> log(size_t(length > 0 ? length : 1) + 1, '\0');
    if (length > 0) {
        if (isProgram) {
            glapi::GetProgramInfoLog(object, length, nullptr, log.data());
        } else {
            glapi::GetShaderInfoLog(object, length, nullptr, log.data());
        }
    }
    std::string narrow;
    for (char16_t c : name)
        narrow.push_back(c < 0x80 ? char(c) : '?');
    std::fprintf(stderr, "shader %s failed (%s): %s\n", what, narrow.c_str(), log.data());
}

// The eight default light records: all zero but a position w of 1 and a downward direction.
std::vector<float> DefaultLights() {
    std::vector<float> lights(size_t(kLightVec4Count) * 4, 0.0f);
    // A record is 24 floats, or six vec4s. Record 1 starts at float 24, so its position w is float
    // 24 + 15 = 39. Eight records need 48 vec4s, which kLightVec4Count must cover.
    for (int record = 0; record < 8; ++record) {
        float* r = &lights[size_t(record) * 24];
        r[3 * 4 + 3] = 1.0f;
        r[4 * 4 + 1] = -1.0f;
        r[4 * 4 + 3] = 1.0f;
    }
    return lights;
}

}  // namespace

const char* StandardUniformName(int index) {
    return index >= 0 && index < kStandardUniformCount ? kUniformNames[index] : nullptr;
}

const char* StandardAttributeName(int index) {
    return index >= 0 && index < kStandardAttributeCount ? kAttributeNames[index] : nullptr;
}

ShaderProgram::~ShaderProgram() {
    DeleteProgram();
}

void ShaderProgram::DeleteProgram() {
    // Resetting to -1 makes a repeated call harmless; Load calls this and then Build does so
    // again.
    if (program_ >= 0) {
        glapi::DeleteProgram(GLuint(program_));
        program_ = -1;
    }
}

void ShaderProgram::Load(const char16_t* vertexSourceName, const char16_t* fragmentSourceName) {
    DeleteProgram();
    std::string vertexText, fragmentText;
    ReadShaderSourceEntry(vertexSourceName, &vertexText);
    ReadShaderSourceEntry(fragmentSourceName, &fragmentText);
    // Stored before Build runs because its failure messages print these names. A null name is kept
    // as an empty string.
    vertexSourceName_ = vertexSourceName ? vertexSourceName : u"";
    fragmentSourceName_ = fragmentSourceName ? fragmentSourceName : u"";
    Build(vertexText, fragmentText);
}

void ShaderProgram::CompileStage(unsigned stage, std::string_view text, unsigned* shader) {
    // Both stages add to the same maps, so a uniform declared in both has one entry and one
    // location.
    CollectShaderNames(text, "attribute", &attributeNames_);
    CollectShaderNames(text, "uniform", &uniformNames_);
    const std::string rewritten = RewritePrecisionPlaceholders(text);
    *shader = glapi::CreateShader(stage);
    if (*shader == 0)
        return;
    // Points into rewritten, which has to stay alive until ShaderSource has copied the text. The
    // null length argument means the text ends at its terminating zero.
    const char* source = rewritten.c_str();
    glapi::ShaderSource(*shader, 1, &source, nullptr);
    glapi::CompileShader(*shader);
    GLint status = 0;
    glapi::GetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    // A failed stage still goes on to linking; the log says why the program will not work.
    if (!status) {
        LogInfo(false, *shader, "compile",
                stage == GL_VERTEX_SHADER ? vertexSourceName_ : fragmentSourceName_);
    }
}

void ShaderProgram::Build(std::string_view vertexText, std::string_view fragmentText) {
    DeleteProgram();
    // Names left from an earlier build would otherwise be looked up in the new program. The sent
    // record is cleared too, since a new program has received none of those values.
    attributeNames_.clear();
    uniformNames_.clear();
    sent_ = SentUniforms{};
    program_ = int(glapi::CreateProgram());
    const GLuint program = GLuint(program_);
    unsigned vertexShader = 0, fragmentShader = 0;
    CompileStage(GL_VERTEX_SHADER, vertexText, &vertexShader);
    CompileStage(GL_FRAGMENT_SHADER, fragmentText, &fragmentShader);
    if (vertexShader)
        glapi::AttachShader(program, vertexShader);
    if (fragmentShader)
        glapi::AttachShader(program, fragmentShader);
    // One attribute layout for every program: vertex lists feed their arrays at these
    // locations whatever program draws them.
    for (int i = 0; i < kStandardAttributeCount; ++i) {
        // Must precede the link, because a bound location takes effect only when the program is
        // linked. Binding a name the shader does not declare is allowed.
        glapi::BindAttribLocation(program, GLuint(i), kAttributeNames[i]);
    }
    glapi::LinkProgram(program);
    GLint linked = 0;
    glapi::GetProgramiv(program, GL_LINK_STATUS, &linked);
    // A failed link does not stop the build. The lookups below then yield -1, so the starting
    // values are skipped.
    linked_ = linked != 0;
    if (!linked_)
        LogInfo(true, program, "link", vertexSourceName_ + u" + " + fragmentSourceName_);

    for (auto& [name, location] : attributeNames_) {
        location = glapi::GetAttribLocation(program, name.c_str());
    }
    // A declared uniform that the linker dropped as unused also gets -1 and is treated like one
    // that was never declared.
    for (auto& [name, location] : uniformNames_) {
        location = glapi::GetUniformLocation(program, name.c_str());
    }
    if (vertexShader) {
        // The linked program no longer needs its shaders. Detaching first lets the delete free
        // them at once instead of waiting for the program to go.
        glapi::DetachShader(program, vertexShader);
        glapi::DeleteShader(vertexShader);
    }
    if (fragmentShader) {
        glapi::DetachShader(program, fragmentShader);
        glapi::DeleteShader(fragmentShader);
    }
    // The glUniform calls below write to the program in use, so this one must be selected before
    // the starting values are sent.
    glapi::UseProgram(program);
    CGraphic::GetInstance().SetCurrentProgram(this);

    for (int i = 0; i < kStandardUniformCount; ++i) {
        auto it = uniformNames_.find(kUniformNames[i]);
        uniformSlots_[i] = it == uniformNames_.end() ? -1 : it->second;
    }
    for (int i = 0; i < kStandardAttributeCount; ++i) {
        auto it = attributeNames_.find(kAttributeNames[i]);
        attributeSlots_[i] = it == attributeNames_.end() ? -1 : it->second;
    }
    const auto flag = uniformNames_.find(kNormalMapFlagName);
    normalMapFlagLocation_ = flag == uniformNames_.end() ? -1 : flag->second;

    const float* identity = Matrix44::GetIdentity().m;
    // Relies on the matrix uniforms having consecutive indices; a uniform of another type placed
    // between them would be sent a matrix.
    for (int i = kUniformMtxPrjView; i <= kUniformMtxViewInv; ++i) {
        if (HasUniform(i))
            glapi::UniformMatrix4fv(GetUniformLocation(i), 1, GL_FALSE, identity);
    }
    if (HasUniform(kUniformGLights)) {
        const std::vector<float> lights = DefaultLights();
        // The count is in vec4s, while the vector holds four floats for each.
        glapi::Uniform4fv(GetUniformLocation(kUniformGLights), kLightVec4Count, lights.data());
    }
    // Sets all four components alike, so gContrast starts with w at 0 until SetContrast sends 1, 2
    // or 4.
    auto vec4 = [this](int index, float v) {
        if (HasUniform(index))
            glapi::Uniform4f(GetUniformLocation(index), v, v, v, v);
    };
    vec4(kUniformGColor, 1.0f);
    vec4(kUniformGColorRate, 1.0f);
    vec4(kUniformGContrast, 0.0f);
    vec4(kUniformGShineColor, 0.0f);
    if (HasUniform(kUniformGSpecularPower)) {
        glapi::Uniform1f(GetUniformLocation(kUniformGSpecularPower), 0.0f);
    }
    if (HasUniform(kUniformOffset))
        glapi::Uniform3f(GetUniformLocation(kUniformOffset), 0, 0, 0);
    if (HasUniform(kUniformTexrev))
        glapi::Uniform2f(GetUniformLocation(kUniformTexrev), 0, 0);
    // Both samplers start on unit 0; RenderContext::BindTexture later points sampler2 at unit 1.
    for (int i : {kUniformPaletteNo, kUniformSampler, kUniformSampler2, kUniformUsetex}) {
        if (HasUniform(i))
            glapi::Uniform1i(GetUniformLocation(i), 0);
    }
    if (HasUniform(kUniformAlphaTest))
        glapi::Uniform1f(GetUniformLocation(kUniformAlphaTest), 0);
    if (HasUniform(kUniformIsLighting))
        glapi::Uniform1i(GetUniformLocation(kUniformIsLighting), 0);
}

int ShaderProgram::GetAttribLocation(int index) const {
    return index >= 0 && index < kStandardAttributeCount ? attributeSlots_[size_t(index)] : -1;
}

int ShaderProgram::GetUniformLocation(int index) const {
    // An index out of range gives -1, the same answer as a uniform the program lacks, so callers
    // need one test.
    return index >= 0 && index < kStandardUniformCount ? uniformSlots_[size_t(index)] : -1;
}

bool ShaderProgram::HasUniform(int index) const {
    // Compared with -1 because 0 is a valid location.
    return GetUniformLocation(index) != -1;
}
