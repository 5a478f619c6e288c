#pragma once

#include <cstdint>

#include "runtime/matrix.h"

class TextureImage;

// The one draw state through which screens and game objects draw: the logical screen being
// drawn, its rectangles and viewport, the per-screen camera matrices, the model matrix with
// its stack, and the colour, texture, blend, lighting and contrast last asked for. Its setters
// write the standard uniforms of the device's current program; the setters that skip
// unchanged values compare with what that program itself was last sent. Game thread only.
class RenderContext {
public:
    static constexpr int kStackDepth = 16;
    static constexpr int kScratchMatrixCount = 8;

    struct Rect {
        float x, y, width, height;
    };

    // Scratch matrices 0, 1 and the model matrix identity, colour white, use texture 1.
    void Reset();
    // Type 0: upper screen 400 x 240; type 1: lower screen 320 x 240.
    void SetScreen(int type);
    // explicitSize 0 follows the screen type; otherwise width and height are used.
    void SetViewportSize(int explicitSize, int width, int height);

    // mtxPrj and mtxView of the device's window camera.
    void UploadCameraMatrices();
    // Binds texture (both units) or, with none, leaves both units without a texture; tells
    // the current program whether unit 1 got a normal map.
    void BindTexture(TextureImage* texture);
    void SetUseTexture(uint8_t on);
    // Preset 0, 1 or 2 selects w = 1, 2 or 4 (another value is taken as 0).
    void SetContrast(int preset, float x, float y, float z);
    void UploadModelMatrix();
    // A push on a full stack and a pop on an empty one are ignored.
    void PushMatrix();
    void PopMatrix();
    void Translate(const Vector3& v);
    void Scale(const Vector3& v);
    void SetColor(float r, float g, float b, float a);
    // Effect blend types 0..7 (see the table in the source); 5 and unknown types change
    // nothing.
    void SetBlendMode(int effectType);
    void UploadLightingFlag();
    void SetLightingMode(int mode) { lightingMode = mode; }

    Rect fullRect{};
    Rect clipRect{};
    Rect screenViewport{};
    Matrix44 scratch[kScratchMatrixCount]{};
    int screenType = 0;
    int width = 0;
    int height = 0;
    Matrix44 model{};
    Matrix44 stack[kStackDepth]{};
    int stackDepth = 0;
    float color[4]{};
    TextureImage* currentTexture = nullptr;
    uint8_t useTexture = 0;
    int blendType = 0;
    int lightingMode = 0;
    int contrastPreset = 0;
    float contrast[3]{};
    int twoScreen = 0;
};

// The global render context.
RenderContext& GetRenderContext();

// mtxUV := matrix.
void SetUVMatrix(const Matrix44& matrix);
// alphaTest := value / 255.
void SetAlphaTest(uint8_t value);
// Bit 0 colour, bit 1 depth, bit 2 stencil; keeps the cached depth state.
void ClearBuffers(uint32_t mask);
// The orthographic camera of a logical screen of the given width and 240 high.
void SetScreenOrtho(float width, Matrix44* projection, Matrix44* view);
