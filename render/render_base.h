#pragma once

#include <cstdint>

struct RenderCamera;
class ShaderProgram;

// The display-setting word every drawable carries (0: nothing special).
struct CDispSetting {
    uint32_t displaySetting = 0;
};

// The base of the drawables that the renderer updates and draws with a program and a
// camera. GetTypeId tells classes apart by the address of a per-class marker.
class CRenderBase : public CDispSetting {
public:
    CRenderBase() = default;
    CRenderBase(const CRenderBase&) = delete;
    CRenderBase& operator=(const CRenderBase&) = delete;

    virtual const void* GetTypeId() const;
    virtual ~CRenderBase() = default;
    virtual void Release() = 0;
    // colour is an RGBA multiplier of the drawable's own colour, or null.
    virtual void Draw(ShaderProgram* program, const RenderCamera* camera, const float* colour) = 0;
    virtual void Update(const RenderCamera* camera, int32_t flag) = 0;
    virtual int32_t GetShaderId() const = 0;
    virtual float GetDepth() const = 0;

    static const void* TypeId();

    uint32_t stateFlags = 0;
};
