#pragma once

#include <cstddef>
#include <map>

#include "runtime/matrix.h"
#include "runtime/singleton.h"

class CMemory;
class ShaderProgram;

// Wrap and filter settings of one texture (GL enums). The fifth word is carried along with
// the texture but no sampler call reads it.
struct SamplerState {
    int wrapS;
    int wrapT;
    int magFilter;
    int minFilter;
    int spare;
};

// An orthographic camera with its matrices (column-major, column vectors).
struct RenderCamera {
    CMemory* pool;
    Vector3 target;
    Vector3 eye;
    Vector3 up;
    Matrix44 view;
    Matrix44 projection;
    Matrix44 combined;  // projection x view

    // Recomputes the view from eye, target and up, and the combined matrix.
    void Update();
};

// A new camera from pool (null when the pool refuses it): eye (0, 0, 32), target at the
// origin, up (0, 1, 0), and the orthographic projection of the six planes.
RenderCamera* CreateOrthoCamera(CMemory* pool, float left, float right, float top, float bottom,
                                float nearZ, float farZ);
// Returns a camera to its pool; *camera becomes null.
void DestroyCamera(RenderCamera** camera);

// The look-at view matrix; a vector of length 0 normalises to (0, 0, 0).
void MatrixLookAt(Matrix44* out, const Vector3& eye, const Vector3& target, const Vector3& up);
// The orthographic projection of the renderer (y runs from top to bottom as given).
void MatrixOrtho(Matrix44* out, float left, float right, float top, float bottom, float nearZ,
                 float farZ);

// Blend, depth and culling state as last sent to GL. Every routine that changes this state
// through GL keeps it equal, so unchanged state is not sent again. Game thread only.
struct RenderStateCache {
    int blendMode = 1;
    unsigned depthFunc = 0x0207;  // GL_ALWAYS
    bool depthTest = false;
    bool depthWrite = false;
    bool culling = false;  // back faces (clockwise on screen) culled
};
RenderStateCache& GetRenderStateCache();

// The default sampler state of the device: CLAMP_TO_EDGE both ways, LINEAR both filters.
SamplerState DefaultSamplerState();

// The graphics device: the GL state of the game window, the letterbox of the logical screen
// area, the window and screen cameras, and the shader programs by id. Game thread only.
class CGraphic : public CSingleton<CGraphic> {
public:
    static constexpr int kBuiltinProgramCount = 8;

    // Starts the GL state on the current context, fits the two stacked logical screens
    // (logicalWidth x 2 * logicalHeight) into the window and builds programs 0 to 7.
    void Startup(float windowWidth, float windowHeight, float logicalWidth, float logicalHeight);
    // Deletes every program and returns the cameras to their pool.
    void Shutdown();
    // Clears the whole window (bars included), keeping the cached depth state.
    void Clear();
    // Hands the frame's queued drawing to the driver before the buffers are swapped.
    void Flush();
    // Letterboxes the logical area w x h into the W x H window and rewrites both cameras.
    // Ignored before Startup, for an empty window or area (a minimised window) and for sizes
    // that are not finite.
    void SetScreenSize(float windowWidth, float windowHeight, float logicalWidth,
                       float logicalHeight, float scaleX, float scaleY);

    // Blend modes 0 to 8; the GL call is skipped when mode is cached unless force is set.
    void SetBlendMode(int mode, bool force);
    void SetDepthTest(bool enable);
    void SetDepthWrite(bool enable);
    void SetDepthState(unsigned function, bool test, bool write);
    // Back-face culling on or off; no GL call when the cache already holds the flag.
    void SetCulling(bool enable);
    // Both set wrap and filters of the texture bound to GL_TEXTURE_2D on the active unit.
    static void SetSamplerState(const SamplerState& state);
    static void ApplySamplerState(const SamplerState& state);

    // Builds and registers a program unless id is taken (the first one stays).
    void AddShaderProgram(int id, const char16_t* vertexSource, const char16_t* fragmentSource);
    // Deletes every program (GL program and record) and empties the table.
    void ClearPrograms();
    ShaderProgram* GetProgram(int id) const;
    size_t GetProgramCount() const { return programs_.size(); }
    ShaderProgram* GetCurrentProgram() const { return currentProgram_; }
    void SetCurrentProgram(ShaderProgram* program) { currentProgram_ = program; }

    bool IsReady() const { return ready_; }
    float GetWindowWidth() const { return windowWidth_; }
    float GetWindowHeight() const { return windowHeight_; }
    // The letterbox rectangle in window pixels, x and y from the lower-left corner.
    float GetViewportX() const { return viewportX_; }
    float GetViewportY() const { return viewportY_; }
    float GetViewportWidth() const { return viewportWidth_; }
    float GetViewportHeight() const { return viewportHeight_; }
    // Orthographic camera over the logical area, y down, origin top-left; null before the
    // first SetScreenSize after Startup.
    RenderCamera* GetWindowCamera() const { return windowCamera_; }
    // Orthographic camera in viewport pixels, origin at the centre; maps the mouse.
    RenderCamera* GetScreenCamera() const { return screenCamera_; }

private:
    friend class CSingleton<CGraphic>;
    CGraphic() = default;
    ~CGraphic() override;

    bool ready_ = false;
    float windowWidth_ = 0;
    float windowHeight_ = 0;
    float viewportX_ = 0;
    float viewportY_ = 0;
    float viewportWidth_ = 0;
    float viewportHeight_ = 0;
    RenderCamera* windowCamera_ = nullptr;
    RenderCamera* screenCamera_ = nullptr;
    std::map<int, ShaderProgram*> programs_;
    ShaderProgram* currentProgram_ = nullptr;
};

// Make the game's programs 8 to 11 current (nothing when the program is not registered).
void UseSimpleShader();
void UseFieldShader();
void UseBalloonShader();
void UseLightingShader();
// The location of gColorRate in the current program, -1 when absent.
int GetColorRateUniform();
