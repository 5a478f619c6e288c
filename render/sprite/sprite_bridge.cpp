/*
 * Connects the sprite projects to the task worker, the archive and the renderer. For loading, the
 * task hands its stored paths to the manager, which comes back to OpenSpriteStudioFile for the
 * bytes. For drawing, DrawSpriteAnimation walks a player's parts in draw order, recursing into
 * child players and passing effects to their renderer, and DrawSpritePart draws the other visible
 * parts with one shared quad. Each part sets its own texture, UV matrix and colour, so these
 * remain changed after the call, while the model matrix is restored.
 */
#include "render/sprite/sprite_bridge.h"

#include <cstring>
#include <string>

#include "render/render_context.h"
#include "render/shape.h"
#include "render/sprite/cell_cache.h"
#include "render/sprite/resource_manager.h"
#include "render/sprite/sprite_player.h"
#include "render/texture.h"
#include "runtime/file_base.h"
#include "runtime/memory.h"
#include "runtime/text.h"

namespace {

// Truncates to fit and always terminates, so capacity must be at least 1: capacity 4 stores
// "abcdef" as "abc". Null text gives "".
void CopyText(char* out, size_t capacity, const char* text) {
    size_t i = 0;
    if (text) {
        for (; i + 1 < capacity && text[i]; ++i)
            out[i] = text[i];
    }
    out[i] = 0;
}

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

}  // namespace

// The paths are copied, so the caller's strings may go once this returns. nameOut is kept as a
// pointer and must stay valid until Execute has run.
SSResourceLoader::SSResourceLoader(ss::ResourceManager* manager, const char* ssbpPath,
                                   const char* imageBaseName, char* nameOut, size_t nameCapacity)
    : manager_(manager), nameOut_(nameOut), nameCapacity_(nameCapacity) {
    CopyText(ssbpPath_, sizeof ssbpPath_, ssbpPath);
    CopyText(imageBaseName_, sizeof imageBaseName_, imageBaseName);
}

void SSResourceLoader::Execute() {
    ss::ResourceManager& manager = manager_ ? *manager_ : ss::ResourceManager::GetInstance();
    const std::string name = manager.AddProject(ssbpPath_, imageBaseName_);
    // After a failed load the name is empty, which is how the caller can tell.
    if (nameOut_ && nameCapacity_ > 0)
        CopyText(nameOut_, nameCapacity_, name.c_str());
}

bool OpenSpriteStudioFile(const char* path, std::vector<uint8_t>* out) {
    out->clear();
    std::u16string wide;
    if (!path || !ss::ConvertCp932Strict(path, &wide))
        return false;
    char16_t name[kFormatWideCapacity];
    // The entry is looked up by the lowered result of GetFileName, not by the path as given.
    GetFileName(wide.c_str(), name, kFormatWideCapacity);
    ToLowerWide(name, kFormatWideCapacity);
    CArcFile file;
    bool found = false;
    if (file.ReadArchiveEntry(u"resource/004", name, GetMemoryPool(MemoryPool::Temp), 128) &&
        file.GetData()) {
        out->assign(file.GetData(), file.GetData() + file.GetSize());
        found = true;
    }
    file.Close(true);
    return found;
}

void DrawSpriteAnimation(ss::Player* player, RenderContext& context, TlShape& quad, float r,
                         float g, float b, float a) {
    if (!player || !player->HasAnimation())
        return;
    const int count = player->GetPartCount();
    for (int k = 0; k < count; ++k) {
        const int part = player->GetDrawOrder(k);
        if (part < 0)
            continue;
        // A child player comes before an effect, and either one replaces the part's own cell. The
        // tint is passed down unchanged and multiplied in where the colour is set.
        if (ss::Player* child = player->GetChildPlayer(part)) {
            child->Advance(0);
            DrawSpriteAnimation(child, context, quad, r, g, b, a);
        } else if (ss::EffectRenderer* effect = player->GetEffectRenderer(part)) {
            effect->Draw(context, quad, r, g, b, a);
        } else {
            const ss::State& state = player->GetPartState(part);
            if (state.textureIndex != -1 && state.visible)
                DrawSpritePart(context, quad, player->GetCellCache(), state, r, g, b, a);
        }
    }
}

void DrawSpritePart(RenderContext& context, TlShape& quad, ss::TextureGetter* textures,
                    ss::State state, float r, float g, float b, float a) {
    Matrix44 uv;
    uv.SetIdentity();
    TextureImage* texture =
        textures && state.textureIndex >= 0 ? textures->GetTexture(state.textureIndex) : nullptr;
    const int tw = texture ? texture->texture.colour.width : 0;
    const int th = texture ? texture->texture.colour.height : 0;
    // A texture without a size (its image missing from the package) has no texel space:
    // the part draws untextured rather than with UVs divided by zero.
    if (!texture || tw <= 0 || th <= 0) {
        context.SetUseTexture(0);
        context.BindTexture(nullptr);
    } else {
        // Maps the quad's 0 to 1 UVs onto the cell, with the offset in m[12] and m[13] and the
        // size in m[0] and m[5]. In a texture 256 wide, a cell at x 64 of width 32 gives offset
        // 0.25 and scale 0.125, so u runs from 0.25 to 0.375, or back from 0.375 to 0.25 when
        // flipped.
        uv.m[12] = float(state.cellX) / float(tw);
        uv.m[13] = float(state.cellY) / float(th);
        uv.m[0] = float(state.cellWidth) / float(tw);
        uv.m[5] = float(state.cellHeight) / float(th);
        const bool flipH = (state.flipFlags & ss::kFlipHorizontal) != 0;
        const bool flipV = (state.flipFlags & ss::kFlipVertical) != 0;
        if (flipH || flipV) {
            // Mirror the cell within its own rectangle: u -> 1 - u (and v likewise).
            Matrix44 mirror;
            mirror.SetIdentity();
            mirror.m[0] = flipH ? -1.0f : 1.0f;
            mirror.m[5] = flipV ? -1.0f : 1.0f;
            mirror.m[12] = flipH ? 1.0f : 0.0f;
            mirror.m[13] = flipV ? 1.0f : 0.0f;
            uv.Multiply(mirror);
        }
        context.SetUseTexture(1);
        context.BindTexture(texture);
    }
    // Sent for untextured parts too, as identity, or the previous part's cell rectangle would
    // remain in force.
    SetUVMatrix(uv);
    // Red is the low byte and alpha the high one: 0x80FF4020 has red 0x20, green 0x40, blue 0xFF,
    // alpha 0x80. The alpha divisor is 255 * 255 because opacity and alpha both count to 255;
    // opacity 255 with alpha 128 gives about 0.502.
    const uint32_t c = state.colour;
    context.SetColor(float(c & 0xFF) / 255.0f * r, float((c >> 8) & 0xFF) / 255.0f * g,
                     float((c >> 16) & 0xFF) / 255.0f * b,
                     float(state.opacity) * float(c >> 24) / 65025.0f * a);
    // Other blend types draw in whatever mode is current. After an additive part mode 0 is set,
    // not the mode found on entry.
    const bool additive = state.blendType == 2;
    if (additive)
        context.SetBlendMode(1);
    context.PushMatrix();
    context.Translate({state.x, state.y, 0});
    Matrix44 rotation;
    rotation.SetRotation(0, 0, state.rotation * kDegreesToRadians);
    context.model.Multiply(rotation);
    // Scale comes last so that it acts on the quad first, before rotation and translation;
    // otherwise unequal scales would skew a rotated part. On a unit quad, a 32 by 16 cell with
    // scaleX 2 and scaleY 1 covers 64 by 16.
    context.Scale(
        {state.scaleX * float(state.cellWidth), state.scaleY * float(state.cellHeight), 1});
    // The rotation was multiplied straight into context.model, so the finished matrix is uploaded
    // before the draw.
    context.UploadModelMatrix();
    quad.Draw();
    context.PopMatrix();
    if (additive)
        context.SetBlendMode(0);
}
