#include "render/vertex.h"

#include <gtest/gtest.h>

#include "render/gl_api.h"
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

TEST_F(VertexTest, EmptyListsDrawNothingAndLocationsResolveOnce) {
    UseSimpleShader();
    TlShape shape;
    uint64_t before = glapi::CallCount();
    shape.Draw();
    EXPECT_EQ(glapi::CallCount(), before);

    shape.shapePool = GetMemoryPool(MemoryPool::Vertex);
    shape.SetRect(0, 0, 0, 1, 1);
    shape.Draw();
    EXPECT_TRUE(shape.resolved);
    EXPECT_EQ(shape.locations[kAttribPosition], 0);
    EXPECT_EQ(shape.locations[kAttribNormal], -1);  // the simple program has no normals
    // Another program with the same bound layout draws the list as well.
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

// A list fed with every attribute leaves its arrays on; a later list that feeds fewer must not
// leave the others pointing into the first list's memory, where its indices would read.
TEST_F(VertexTest, ArraysALaterListDoesNotFeedAreTurnedOff) {
    TlShape full, partial;
    full.shapePool = partial.shapePool = GetMemoryPool(MemoryPool::Vertex);
    full.SetRect(0, 0, 0, 1, 1);
    partial.SetRect(0, 0, 0, 1, 1);
    UseLightingShader();
    full.Draw();
    EXPECT_TRUE(ArrayEnabled(kAttribNormal));
    EXPECT_TRUE(ArrayEnabled(kAttribColor2));
    UseSimpleShader();
    partial.Draw();  // resolved without normal and color2
    UseLightingShader();
    partial.Draw();
    EXPECT_TRUE(ArrayEnabled(kAttribPosition));
    EXPECT_TRUE(ArrayEnabled(kAttribColor));
    EXPECT_FALSE(ArrayEnabled(kAttribNormal));
    EXPECT_FALSE(ArrayEnabled(kAttribColor2));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Unchanged array state costs nothing beyond the pointers, enables and the draw.
    const uint64_t before = glapi::CallCount();
    partial.Draw();
    EXPECT_EQ(glapi::CallCount() - before, 3u * 2u + 1u);
    full.Release();
    partial.Release();
    UseSimpleShader();
}

}  // namespace
