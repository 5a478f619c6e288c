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

}  // namespace
