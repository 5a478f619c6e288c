#include "render/vertex.h"

#include <gtest/gtest.h>

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "render/shader_program.h"
#include "render/shape.h"
#include "tests/render/render_fixture.h"

namespace {

class VertexTest : public rendertest::GlTest {};

TEST(VertexBuild, QuadCornersAndIndices) {
    rendertest::EnsurePools();
    CVertex3D list;
    BuildQuad(&list, 2, GetMemoryPool(MemoryPool::Vertex), 1, 1, 0, 4, 1, 0.5f, 0.25f, 1);
    ASSERT_EQ(list.vertexCount, 4);
    ASSERT_EQ(list.indexCount, 6);
    const float corners[4][2] = {{0, -1}, {2, -1}, {2, 3}, {0, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(list.vertices[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(list.vertices[i].y, corners[i][1]);
        EXPECT_FLOAT_EQ(list.vertices[i].g, 0.5f);
        EXPECT_FLOAT_EQ(list.vertices[i].nx, 0);
    }
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list.indices[i], indices[i]);
    list.Release();
    list.Release();  // harmless twice
    EXPECT_TRUE(list.IsEmpty());
    BuildQuad(&list, 2, nullptr, 0, 0, 0, 2, 1, 1, 1, 1);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(VertexBuild, FreeShapeDefaultsAndWholeFaces) {
    rendertest::EnsurePools();
    TlFreeShape shape;
    shape.shapePool = GetMemoryPool(MemoryPool::Vertex);
    shape.buildVertexCount = 4;
    shape.buildIndexCount = 4;  // one whole face and one index left over
    const float positions[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint16_t indices[4] = {0, 1, 2, 3};
    shape.SetMesh(positions, nullptr, uvs, nullptr, indices, nullptr);
    ASSERT_EQ(shape.vertexCount, 4);
    EXPECT_EQ(shape.indexCount, 3);
    const PrimVer3VNTCC& v = shape.vertices[2];
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.u, 1);
    EXPECT_FLOAT_EQ(v.nz, 0);
    EXPECT_FLOAT_EQ(v.a, 1);
    EXPECT_FLOAT_EQ(v.r2, 1);
    EXPECT_EQ(shape.pool, shape.shapePool);
}

TEST(VertexBuild, FreeShapeWithAnIndexPastTheVerticesStaysEmpty) {
    rendertest::EnsurePools();
    TlFreeShape shape;
    shape.shapePool = GetMemoryPool(MemoryPool::Vertex);
    const uint32_t inUse = shape.shapePool->GetInUse();
    shape.buildVertexCount = 3;
    shape.buildIndexCount = 3;
    const float positions[9] = {};
    const float uvs[6] = {};
    const uint16_t indices[3] = {0, 1, 3};
    shape.SetMesh(positions, nullptr, uvs, nullptr, indices, nullptr);
    EXPECT_TRUE(shape.IsEmpty());
    EXPECT_EQ(shape.shapePool->GetInUse(), inUse);
}

TEST_F(VertexTest, EmptyListsDrawNothingAndLocationsAreTheStandardOnes) {
    UseSimpleShader();
    TlShape shape;
    uint64_t before = glapi::CallCount();
    shape.Draw();
    EXPECT_EQ(glapi::CallCount(), before);

    shape.shapePool = GetMemoryPool(MemoryPool::Vertex);
    shape.SetRect(0, 0, 0, 1, 1);
    shape.Draw();
    EXPECT_TRUE(shape.resolved);
    // Every program binds the standard attributes to the same locations, so the list's
    // locations are those, whichever program (here one without normals) drew it first.
    for (int i = 0; i < kVertexAttributeSlots; ++i)
        EXPECT_EQ(shape.locations[i], i) << StandardAttributeName(i);
    UseLightingShader();
    shape.Draw();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    shape.Release();
    UseSimpleShader();

    // A list that was never drawn releases without GL calls (the worker relies on it).
    TlShape fresh;
    fresh.shapePool = GetMemoryPool(MemoryPool::Vertex);
    fresh.SetRect(0, 0, 0, 1, 1);
    before = glapi::CallCount();
    fresh.Release();
    EXPECT_EQ(glapi::CallCount(), before);
}

TEST_F(VertexTest, SetQuadTakesCornersAndUvs) {
    TlShape shape;
    shape.shapePool = GetMemoryPool(MemoryPool::Vertex);
    const float corners[12] = {0, 0, 1, 4, 0, 1, 4, 2, 1, 0, 2, 1};
    const float uvs[8] = {0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f};
    shape.SetQuad(corners, uvs);
    ASSERT_EQ(shape.vertexCount, 4);
    EXPECT_FLOAT_EQ(shape.vertices[2].x, 4);
    EXPECT_FLOAT_EQ(shape.vertices[2].z, 1);
    EXPECT_FLOAT_EQ(shape.vertices[2].v, 0.5f);
    shape.SetQuad(corners, nullptr);
    EXPECT_FLOAT_EQ(shape.vertices[2].u, 1);
    shape.Release();
}

bool ArrayEnabled(GLuint index) {
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
}

// A full-layout list feeds all five arrays whatever program drew it first; a list of the 2D
// layout feeds position and texcoord only and must not leave the others pointing into the
// first list's memory, where its indices would read.
TEST_F(VertexTest, ListsFeedTheArraysTheyHaveAndTurnOffTheRest) {
    TlShape full;
    full.shapePool = GetMemoryPool(MemoryPool::Vertex);
    full.SetRect(0, 0, 0, 1, 1);
    UseSimpleShader();
    full.Draw();  // a program without normals and color2 first
    UseLightingShader();
    full.Draw();
    for (int i = 0; i < kVertexAttributeSlots; ++i)
        EXPECT_TRUE(ArrayEnabled(GLuint(i))) << StandardAttributeName(i);

    CVertex<PrimVer2VT, PrimFace3> flat;
    CMemory* pool = GetMemoryPool(MemoryPool::Vertex);
    flat.vertices = static_cast<PrimVer2VT*>(pool->AllocZero(3 * sizeof(PrimVer2VT)));
    flat.indices = static_cast<uint16_t*>(pool->AllocZero(3 * sizeof(uint16_t)));
    flat.pool = pool;
    flat.vertexCount = flat.indexCount = 3;
    flat.indices[1] = 1;
    flat.indices[2] = 2;
    flat.DrawTextured2D(CGraphic::GetInstance().GetCurrentProgram());
    EXPECT_TRUE(ArrayEnabled(kAttribPosition));
    EXPECT_TRUE(ArrayEnabled(kAttribTexcoord));
    EXPECT_FALSE(ArrayEnabled(kAttribNormal));
    EXPECT_FALSE(ArrayEnabled(kAttribColor));
    EXPECT_FALSE(ArrayEnabled(kAttribColor2));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Arrays already on are not enabled again: a redraw costs the pointers and the draw.
    full.Draw();
    uint64_t before = glapi::CallCount();
    full.Draw();
    EXPECT_EQ(glapi::CallCount() - before, uint64_t(kVertexAttributeSlots) + 1u);
    // Releasing a drawn list turns its arrays off; the next draw turns them on again.
    flat.Release();
    full.Release();
    for (int i = 0; i < kVertexAttributeSlots; ++i)
        EXPECT_FALSE(ArrayEnabled(GLuint(i))) << StandardAttributeName(i);
    UseSimpleShader();
}

// A quad first drawn with the simple program (no normals, no color2) feeds color2 to the
// lighting program afterwards: its second colour (red, weight 1 - alpha) shows in pixels.
TEST_F(VertexTest, SecondColourReachesTheLightingProgramAfterTheSimpleOne) {
    TlShape quad;
    quad.shapePool = GetMemoryPool(MemoryPool::Vertex);
    quad.SetRect(200, 120, 0, 400, 240);
    for (int i = 0; i < quad.vertexCount; ++i) {
        PrimVer3VNTCC& v = quad.vertices[i];
        v.r = v.g = v.b = 0;
        v.a = 1;
        v.r2 = 1;
        v.g2 = v.b2 = v.a2 = 0;
    }
    RenderContext& context = GetRenderContext();
    context.Reset();
    CGraphic& device = CGraphic::GetInstance();
    for (const bool lighting : {false, true}) {
        if (lighting) {
            UseLightingShader();
        } else {
            UseSimpleShader();
        }
        context.UploadCameraMatrices();
        context.UploadModelMatrix();
        context.SetColor(1, 1, 1, 1);
        context.SetUseTexture(0);
        context.BindTexture(nullptr);
        device.Clear();
        quad.Draw();
    }
    std::string message;
    EXPECT_TRUE(Gl().Probe(400, 360, {255, 0, 0, 255}, 3, &message)) << message;
    quad.Release();
    UseSimpleShader();
}

}  // namespace
