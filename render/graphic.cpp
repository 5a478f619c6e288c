/*
 * Sends the renderer's fixed GL state, fits the logical screen into the window and keeps shader
 * programs by id. Startup comes first, on a current context: it brings GL and the shared
 * RenderStateCache to the same values, then calls SetScreenSize and registers the built-in
 * programs. After that the setters write GL and the cache together, and those for blending and
 * culling compare with the cache first. SetScreenSize derives the viewport and both cameras, and
 * Clear reuses that viewport. Shutdown has to run while the context still exists.
 */
#include "render/graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/gl_api.h"
#include "render/shader_program.h"
#include "runtime/memory.h"

namespace {

struct BlendRow {
    GLenum equation;
    GLenum srcColor, dstColor, srcAlpha, dstAlpha;
    bool separate;
};

// The index is the mode given to SetBlendMode, so the order of rows is fixed. Mode 1 with a source
// alpha of 0.25 gives 0.25 of the source plus 0.75 of the destination. Mode 3 subtracts the source
// from the destination, and in mode 7 the factors have no effect, since GL ignores them for the
// MAX equation.
constexpr BlendRow kBlendModes[9] = {
    {GL_FUNC_ADD, GL_ONE, GL_ZERO, 0, 0, false},
    {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0, false},
    {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, 0, 0, false},
    {GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE, 0, 0, false},
    {GL_FUNC_ADD, GL_ZERO, GL_SRC_COLOR, 0, 0, false},
    {GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ZERO, 0, 0, false},
    {GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, 0, 0, false},
    {glapi::kBlendMax, GL_ONE_MINUS_DST_COLOR, GL_ONE, 0, 0, false},
    {GL_FUNC_ADD, GL_ONE, GL_ONE, GL_SRC_ALPHA, GL_ONE, true},
};

struct BuiltinProgram {
    int id;
    const char16_t* vertex;
    const char16_t* fragment;
};

constexpr BuiltinProgram kBuiltinPrograms[CGraphic::kBuiltinProgramCount] = {
    {0, u"clear_shader_vsh", u"clear_shader_fsh"},
    {1, u"screen_shader_vsh", u"clear_shader_fsh"},
    {2, u"color_shader_vsh", u"color_shader_fsh"},
    {3, u"font_shader_vsh", u"font_shader_fsh"},
    {4, u"sprite_shader_vsh", u"sprite_shader_fsh"},
    {5, u"spanim_shader_vsh", u"spanim_shader_fsh"},
    {6, u"sprite_shader_vsh", u"indexsp_shader_fsh"},
    {7, u"spanim_shader_vsh", u"depth_shader_fsh"},
};

Vector3 Normalised(Vector3 v) {
    v.Normalize({0.0f, 0.0f, 0.0f});
    return v;
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The letterbox rectangle truncated for glViewport and glScissor. Window sizes are finite,
// but a ratio of extreme ones need not be, and a float outside the int range has no defined
// conversion.
GLint TruncateToPixels(float v) {
    if (!std::isfinite(v))
        return 0;
    // The bounds fit a 32-bit int. The cast drops the fraction, so 952.94 becomes 952.
    return GLint(std::clamp(v, -1.0e9f, 1.0e9f));
}

// GL and the device's record of the current program change together or not at all: an id without a
// program, or a program with a negative GL name, leaves the previous one in use.
void UseProgramById(int id) {
    CGraphic& device = CGraphic::GetInstance();
    ShaderProgram* program = device.GetProgram(id);
    if (!program || program->GetProgram() < 0)
        return;
    glapi::UseProgram(GLuint(program->GetProgram()));
    device.SetCurrentProgram(program);
}

}  // namespace

RenderStateCache& GetRenderStateCache() {
    static RenderStateCache cache;
    return cache;
}

SamplerState DefaultSamplerState() {
    return {GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, 0};
}

// The axes form the rows of the rotation, and z points from the target to the eye, so the camera
// looks along -z. For the eye (0, 0, 32) and up (0, 1, 0) they are the unit axes and m[14] is -32.
// If the eye is at the target or up is parallel to the line of sight, x and y become zero vectors
// and the matrix has no inverse.
void MatrixLookAt(Matrix44* out, const Vector3& eye, const Vector3& target, const Vector3& up) {
    const Vector3 z = Normalised({eye.x - target.x, eye.y - target.y, eye.z - target.z});
    const Vector3 x = Normalised(Cross(up, z));
    const Vector3 y = Cross(z, x);
    float* m = out->m;
    m[0] = x.x;
    m[4] = x.y;
    m[8] = x.z;
    m[1] = y.x;
    m[5] = y.y;
    m[9] = y.z;
    m[2] = z.x;
    m[6] = z.y;
    m[10] = z.z;
    m[3] = m[7] = m[11] = 0.0f;
    m[12] = -Dot(eye, x);
    m[13] = -Dot(eye, y);
    m[14] = -Dot(eye, z);
    m[15] = 1.0f;
}

// y enters with the opposite sign to a conventional orthographic matrix. With top 0 and bottom
// -1088, y = 0 lands at +1 and y = 1088 at -1, so y grows downwards. Equal planes in any pair
// would divide by zero.
void MatrixOrtho(Matrix44* out, float left, float right, float top, float bottom, float nearZ,
                 float farZ) {
    out->Clear();
    float* m = out->m;
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (bottom - top);
    m[10] = 2.0f / (nearZ - farZ);
    m[12] = (left + right) / (left - right);
    m[13] = (top + bottom) / (bottom - top);
    m[14] = (nearZ + farZ) / (nearZ - farZ);
    m[15] = 1.0f;
}

// The combined matrix reads view, so the view comes first. Whoever changes projection must call
// this afterwards, as SetScreenSize does.
void RenderCamera::Update() {
    MatrixLookAt(&view, eye, target, up);
    combined.SetProduct(projection, view);
}

RenderCamera* CreateOrthoCamera(CMemory* pool, float left, float right, float top, float bottom,
                                float nearZ, float farZ) {
    if (!pool)
        return nullptr;
    void* bytes = pool->AllocZero(sizeof(RenderCamera));
    if (!bytes)
        return nullptr;
    RenderCamera* camera = static_cast<RenderCamera*>(bytes);
    camera->pool = pool;
    camera->target = {0.0f, 0.0f, 0.0f};
    camera->eye = {0.0f, 0.0f, 32.0f};
    camera->up = {0.0f, 1.0f, 0.0f};
    MatrixOrtho(&camera->projection, left, right, top, bottom, nearZ, farZ);
    camera->Update();
    return camera;
}

void DestroyCamera(RenderCamera** camera) {
    if (!*camera)
        return;
    CMemory* pool = (*camera)->pool;
    pool->Free(*camera);
    *camera = nullptr;
}

CGraphic::~CGraphic() {
    // The programs themselves go with Shutdown; only the table's nodes remain here.
    programs_.clear();
}

void CGraphic::Startup(float windowWidth, float windowHeight, float logicalWidth,
                       float logicalHeight) {
    SetSamplerState(DefaultSamplerState());
    glapi::BlendEquation(GL_FUNC_ADD);
    glapi::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    RenderStateCache& cache = GetRenderStateCache();
    cache.blendMode = 1;
    glapi::FrontFace(GL_CCW);
    glapi::CullFace(GL_BACK);
    glapi::Disable(GL_CULL_FACE);
    cache.culling = false;
    glapi::Enable(GL_BLEND);
    glapi::DepthFunc(GL_ALWAYS);
    glapi::Disable(GL_DEPTH_TEST);
    glapi::DepthMask(GL_FALSE);
    cache.depthFunc = GL_ALWAYS;
    cache.depthTest = false;
    cache.depthWrite = false;
    // Rows of RGB, luminance and 16-bit images are not multiples of 4 bytes.
    glapi::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glapi::ClearDepthf(1.0f);
    glapi::ClearStencil(0);
    glapi::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glapi::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // SetScreenSize returns at once while this is false, so it is set before that call.
    ready_ = true;
    SetScreenSize(windowWidth, windowHeight, logicalWidth, 2.0f * logicalHeight, 1.0f, 1.0f);
    for (const BuiltinProgram& p : kBuiltinPrograms)
        AddShaderProgram(p.id, p.vertex, p.fragment);
    glapi::Finish();
}

void CGraphic::Shutdown() {
    ClearPrograms();
    DestroyCamera(&windowCamera_);
    DestroyCamera(&screenCamera_);
}

void CGraphic::SetScreenSize(float W, float H, float w, float h, float sx, float sy) {
    if (!ready_)
        return;
    // A minimised window reports an empty client area; the letterbox and the cameras would
    // divide by zero, so the last good state is kept until the window is restored. Sizes
    // that are not finite are refused too: the viewport is truncated to integers.
    const auto usable = [](float v) { return v > 0.0f && std::isfinite(v); };
    if (!usable(W) || !usable(H) || !usable(w) || !usable(h))
        return;
    windowWidth_ = W;
    windowHeight_ = H;
    viewportWidth_ = W;
    viewportHeight_ = H;
    const float r = w / h;
    // At most one side shrinks. A 1920 x 1080 window with an area of 960 x 1088 has r = 0.882, so
    // the width becomes 952.94 and viewportX_ 483.53.
    if (W > r * H) {
        viewportWidth_ = r * H;
    } else if (H > W / r) {
        viewportHeight_ = W / r;
    }

    CMemory* pool = GetMemoryPool(MemoryPool::Main);
    // The window size cancels out: right is w * sx and bottom is -h * sy, negative because of the
    // y direction in MatrixOrtho.
    const float right = (w / W) * sx * W;
    const float bottom = -(h / H) * sy * H;
    if (!windowCamera_) {
        windowCamera_ = CreateOrthoCamera(pool, 0.0f, right, 0.0f, bottom, -10000.0f, 10000.0f);
    } else {
        // The camera object is kept, so pointers handed out by GetWindowCamera stay valid.
        MatrixOrtho(&windowCamera_->projection, 0.0f, right, 0.0f, bottom, -10000.0f, 10000.0f);
    }
    if (windowCamera_)
        windowCamera_->Update();

    viewportX_ = (W - viewportWidth_) / 2.0f;
    viewportY_ = (H - viewportHeight_) / 2.0f;
    glapi::Viewport(TruncateToPixels(viewportX_), TruncateToPixels(viewportY_),
                    TruncateToPixels(viewportWidth_), TruncateToPixels(viewportHeight_));

    const float vw = viewportWidth_, vh = viewportHeight_;
    if (!screenCamera_) {
        screenCamera_ =
            CreateOrthoCamera(pool, -vw / 2, vw / 2, vh / 2, -vh / 2, -10000.0f, 10000.0f);
    } else {
        MatrixOrtho(&screenCamera_->projection, -vw / 2, vw / 2, vh / 2, -vh / 2, -10000.0f,
                    10000.0f);
    }
    if (screenCamera_)
        screenCamera_->Update();
}

void CGraphic::Flush() {
    glFlush();
}

void CGraphic::Clear() {
    // An enabled scissor test would confine glClear to its box; the viewport does not limit it.
    glapi::Disable(GL_SCISSOR_TEST);
    const GLint x = TruncateToPixels(viewportX_), y = TruncateToPixels(viewportY_);
    const GLsizei w = TruncateToPixels(viewportWidth_), h = TruncateToPixels(viewportHeight_);
    glapi::Viewport(x, y, w, h);
    glapi::Scissor(x, y, w, h);
    RenderStateCache& cache = GetRenderStateCache();
    // A copy, not a reference, because the next call overwrites the cache.
    const RenderStateCache saved = cache;
    // glClear leaves the depth buffer alone while depth writes are masked off.
    SetDepthState(GL_ALWAYS, true, true);
    glapi::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetDepthState(saved.depthFunc, saved.depthTest, saved.depthWrite);
}

void CGraphic::SetBlendMode(int mode, bool force) {
    RenderStateCache& cache = GetRenderStateCache();
    if (mode == cache.blendMode && !force)
        return;
    // Other modes send nothing but are still cached, so after 1, 9, 1 the last call sends mode 1
    // again.
    if (mode >= 0 && mode <= 8) {
        const BlendRow& row = kBlendModes[mode];
        glapi::BlendEquation(row.equation);
        if (row.separate) {
            glapi::BlendFuncSeparate(row.srcColor, row.dstColor, row.srcAlpha, row.dstAlpha);
        } else {
            // BlendFunc sets the alpha factors as well, so nothing of mode 8 stays behind.
            glapi::BlendFunc(row.srcColor, row.dstColor);
        }
    }
    cache.blendMode = mode;
}

// Neither this nor the next two setters compare with the cache; each call reaches GL. While the
// test is off, GL writes no depth either, whatever the mask.
void CGraphic::SetDepthTest(bool enable) {
    if (enable) {
        glapi::Enable(GL_DEPTH_TEST);
    } else {
        glapi::Disable(GL_DEPTH_TEST);
    }
    GetRenderStateCache().depthTest = enable;
}

void CGraphic::SetDepthWrite(bool enable) {
    glapi::DepthMask(enable ? GL_TRUE : GL_FALSE);
    GetRenderStateCache().depthWrite = enable;
}

void CGraphic::SetDepthState(unsigned function, bool test, bool write) {
    glapi::DepthFunc(function);
    GetRenderStateCache().depthFunc = function;
    SetDepthTest(test);
    SetDepthWrite(write);
}

void CGraphic::SetCulling(bool enable) {
    RenderStateCache& cache = GetRenderStateCache();
    if (enable == cache.culling)
        return;
    if (enable) {
        glapi::Enable(GL_CULL_FACE);
    } else {
        glapi::Disable(GL_CULL_FACE);
    }
    cache.culling = enable;
}

// The values are stored in the bound texture object, so the texture must be bound first; they stay
// with it when it is bound again.
void CGraphic::SetSamplerState(const SamplerState& state) {
    glapi::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, state.wrapS);
    glapi::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, state.wrapT);
    glapi::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, state.magFilter);
    glapi::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, state.minFilter);
}

void CGraphic::ApplySamplerState(const SamplerState& state) {
    SetSamplerState(state);
}

void CGraphic::AddShaderProgram(int id, const char16_t* vertexSource,
                                const char16_t* fragmentSource) {
    if (programs_.count(id))
        return;
    ShaderProgram* program = NewInPool<ShaderProgram>(MemoryPool::Graphic);
    if (!program)
        return;
    // The program is registered whatever comes of Load; UseProgramById tests its GL name before
    // use.
    program->Load(vertexSource, fragmentSource);
    programs_.emplace(id, program);
}

void CGraphic::ClearPrograms() {
    for (auto& [id, program] : programs_)
        DeleteInPool(MemoryPool::Graphic, program);
    programs_.clear();
    // Otherwise GetColorRateUniform would read a deleted program.
    currentProgram_ = nullptr;
}

ShaderProgram* CGraphic::GetProgram(int id) const {
    auto it = programs_.find(id);
    return it == programs_.end() ? nullptr : it->second;
}

// Startup registers ids 0 to 7 only, so 8 to 11 have to be added with AddShaderProgram first.
void UseSimpleShader() {
    UseProgramById(8);
}
void UseFieldShader() {
    UseProgramById(9);
}
void UseBalloonShader() {
    UseProgramById(10);
}
void UseLightingShader() {
    UseProgramById(11);
}

int GetColorRateUniform() {
    const ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
    // GL ignores a uniform set at location -1, so callers may pass the result on without a test.
    return program ? program->GetUniformLocation(kUniformGColorRate) : -1;
}
