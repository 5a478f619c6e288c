/*
 * Checks matrix products, rotation, inversion and vector normalisation against values worked out
 * by hand or against each other. Matrices hold 16 floats column by column and act on column
 * vectors, so translation sits in elements 12 to 14 and the right factor of a product applies
 * first. Rotations read lookup tables, which the fixture sets up before each matrix test and
 * finalizes after it.
 */
#include "runtime/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/trig.h"

namespace {

class MatrixTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeTrigTables(); }
    void TearDown() override { FinalizeTrigTables(); }
};

// Fills in storage order, column by column, and leaves the rest at 0. More than 16 values would
// run past the array.
Matrix44 Make(std::initializer_list<float> values) {
    Matrix44 m{};
    int i = 0;
    for (float v : values) {
        m.m[i++] = v;
    }
    return m;
}

// A tolerance of 0 asks for equal elements.
void ExpectNear(const Matrix44& a, const Matrix44& b, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
    }
}

TEST_F(MatrixTest, IdentityAndClear) {
    Matrix44 m;
    m.SetIdentity();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    }
    ExpectNear(Matrix44::GetIdentity(), m, 0.0f);
    m.Clear();
    for (float e : m.m) {
        EXPECT_EQ(e, 0.0f);
    }
}

TEST_F(MatrixTest, ColumnMajorPointTransform) {
    // Translation in elements 12..14.
    Matrix44 t = Matrix44::GetIdentity();
    t.m[12] = 1.0f;
    t.m[13] = 2.0f;
    t.m[14] = 3.0f;
    t.m[4] = 2.0f;  // x += 2y
    Vector3 p{1.0f, 1.0f, 1.0f};
    TransformPoint(p, t, p);  // output may alias the input
    // x = 1 + 2 * 1 + 1 = 4, where the 2 in element 4 weighs the input y.
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 3.0f);
    EXPECT_EQ(p.z, 4.0f);
}

TEST_F(MatrixTest, ProductAppliesTheRightFactorFirst) {
    Matrix44 scale = Matrix44::GetIdentity();
    scale.m[0] = 2.0f;
    Matrix44 move = Matrix44::GetIdentity();
    move.m[12] = 5.0f;
    Matrix44 product;
    product.SetProduct(move, scale);  // scale, then move
    Vector3 out;
    TransformPoint(out, product, Vector3{1.0f, 0.0f, 0.0f});
    // 1 * 2 + 5 = 7; the other order would give (1 + 5) * 2 = 12.
    EXPECT_EQ(out.x, 7.0f);

    Matrix44 self = move;
    self.Multiply(self);  // multiplying by itself goes through a temporary
    EXPECT_EQ(self.m[12], 10.0f);
    Matrix44 chained = move;
    chained.Multiply(scale);
    ExpectNear(chained, product, 0.0f);
}

TEST_F(MatrixTest, RotationUsesTheTable) {
    Matrix44 r;
    r.SetRotation(0.0f, 0.0f, 0.0f);
    ExpectNear(r, Matrix44::GetIdentity(), 0.0f);

    // A quarter turn about z gives exact table values: x goes to y.
    r.SetRotation(0.0f, 0.0f, 1.5707964f);
    // Plain equality works because the table yields exact zeros and ones, where a library cosine
    // of this float gives about -4e-8.
    EXPECT_EQ(r.m[0], 0.0f);
    EXPECT_EQ(r.m[1], 1.0f);
    EXPECT_EQ(r.m[4], -1.0f);
    EXPECT_EQ(r.m[5], 0.0f);

    // x is applied first, then y, then z.
    const float x = 0.3f, y = -1.1f, z = 2.0f;
    Matrix44 rx, ry, rz, expected;
    rx.SetRotation(x, 0, 0);
    ry.SetRotation(0, y, 0);
    rz.SetRotation(0, 0, z);
    expected.SetProduct(rz, ry);
    expected.Multiply(rx);
    r.SetRotation(x, y, z);
    ExpectNear(r, expected, 1e-6f);

    // NaN and huge angles give a finite rotation.
    r.SetRotation(NAN, 1e30f, -INFINITY);
    for (float e : r.m) {
        EXPECT_TRUE(std::isfinite(e));
    }
}

TEST_F(MatrixTest, InvertGivesTheInverse) {
    Matrix44 m;
    m.SetRotation(0.4f, 1.0f, -0.7f);
    m.m[12] = 3.0f;
    m.m[13] = -2.0f;
    m.m[14] = 8.0f;
    // Doubling one element makes the upper part more than a rotation, so its transpose would not
    // pass as the inverse.
    m.m[0] *= 2.0f;
    Matrix44 inverse = m;
    ASSERT_TRUE(inverse.Invert());
    Matrix44 product;
    product.SetProduct(m, inverse);
    ExpectNear(product, Matrix44::GetIdentity(), 1e-5f);

    const Matrix44 general = Make({2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 1, 2, 3, 1});
    Matrix44 g = general;
    ASSERT_TRUE(g.Invert());
    product.SetProduct(g, general);
    ExpectNear(product, Matrix44::GetIdentity(), 1e-5f);
}

TEST_F(MatrixTest, SingularMatrixIsLeftUnchanged) {
    Matrix44 m = Make({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3});  // zero column
    const Matrix44 before = m;
    // A failed inversion must not leave half-reduced values behind, so the matrix is compared with
    // its copy at zero tolerance.
    EXPECT_FALSE(m.Invert());
    ExpectNear(m, before, 0.0f);
}

TEST(Vector3Test, NormalizeAndFallback) {
    Vector3 v{3.0f, 0.0f, 4.0f};
    v.Normalize(Vector3{0, 0, 1});
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    Vector3 zero{0, 0, 0};
    zero.Normalize(Vector3{0, 1, 0});
    // A vector of length 0 has no direction to scale, so the fallback is taken as given.
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 1.0f);
    EXPECT_EQ(zero.z, 0.0f);
}

}  // namespace
