/*
 * Builds, multiplies and inverts column-major matrices and applies them to points. SetProduct,
 * Invert and TransformPoint read their inputs fully or work through local copies before the
 * destination changes, so input and output may be the same object. Rotations take their sines and
 * cosines from the shared table rather than the math library.
 */
#include "runtime/matrix.h"

#include <cmath>
#include <cstring>

#include "runtime/trig.h"

void Matrix44::SetIdentity() {
    Clear();
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

const Matrix44& Matrix44::GetIdentity() {
    static const Matrix44 identity = [] {
        Matrix44 i;
        i.SetIdentity();
        return i;
    }();
    return identity;
}

void Matrix44::Clear() {
    for (float& e : m) {
        e = 0.0f;
    }
}

Matrix44& Matrix44::CopyFrom(const Matrix44& other) {
    // memmove keeps copying a matrix onto itself well defined.
    std::memmove(m, other.m, sizeof(m));
    return *this;
}

Matrix44& Matrix44::Assign(const Matrix44& other) {
    for (int i = 0; i < 16; ++i) {
        m[i] = other.m[i];
    }
    return *this;
}

// Overwrites all 16 elements, so an earlier translation is lost. With x = y = 0 and z a quarter
// turn, elements 1 and 4 become 1 and -1, which takes (1, 0, 0) to (0, 1, 0).
void Matrix44::SetRotation(float x, float y, float z) {
    const int32_t ax = RadiansToTableSteps(x);
    const int32_t ay = RadiansToTableSteps(y);
    const int32_t az = RadiansToTableSteps(z);
    const float sx = TableSin(ax), cx = TableCos(ax);
    const float sy = TableSin(ay), cy = TableCos(ay);
    const float sz = TableSin(az), cz = TableCos(az);
    m[0] = cz * cy;
    m[1] = sz * cy;
    m[2] = -sy;
    m[3] = 0.0f;
    m[4] = cz * sy * sx - sz * cx;
    m[5] = sz * sy * sx + cz * cx;
    m[6] = cy * sx;
    m[7] = 0.0f;
    m[8] = cz * sy * cx + sz * sx;
    m[9] = sz * sy * cx - cz * sx;
    m[10] = cy * cx;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void Matrix44::SetProduct(const Matrix44& a, const Matrix44& b) {
    float r[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Row of a times column of b; for instance r[12] = a[0]*b[12] + a[4]*b[13] +
                // a[8]*b[14] + a[12]*b[15].
                sum += a.m[4 * k + row] * b.m[4 * col + k];
            }
            r[4 * col + row] = sum;
        }
    }
    std::memcpy(m, r, sizeof(m));
}

void Matrix44::Multiply(const Matrix44& other) {
    SetProduct(*this, other);
}

bool Matrix44::Invert() {
    // The adjugate formula below is written for one storage order; as the inverse of the
    // transpose is the transpose of the inverse, it serves the other order unchanged.
    const float* a = m;
    // The s values are the 2 x 2 minors of elements 0 to 7, the c values those of elements 8 to
    // 15. The determinant pairs each s with the c of the complementary indices, s0 with c5 and so
    // on. A diagonal of 2, 4, 5, 1 gives s0 = 8, c5 = 5 and det = 40, so b[0] = 4 * 5 / 40 = 0.5.
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact zero is turned away; a nearly singular matrix is still inverted and gets large
    // elements.
    if (det == 0.0f) {
        return false;
    }
    const float k = 1.0f / det;
    // The pointer a refers to m itself, so results must wait here until the last element has been
    // computed.
    float b[16];
    b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * k;
    b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k;
    b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * k;
    b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k;
    b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k;
    b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * k;
    b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k;
    b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * k;
    b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * k;
    b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k;
    b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * k;
    b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k;
    b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k;
    b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * k;
    b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k;
    b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * k;
    std::memcpy(m, b, sizeof(m));
    return true;
}

void Vector3::Normalize(const Vector3& fallback) {
    const float lengthSquared = x * x + y * y + z * z;
    // Also true when the components are so tiny that their squares underflow to zero. The fallback
    // is copied as it is, without being scaled to unit length. Otherwise (3, 0, 4) has squared
    // length 25 and becomes (0.6, 0, 0.8).
    if (lengthSquared == 0.0f) {
        *this = fallback;
        return;
    }
    const float k = 1.0f / std::sqrt(lengthSquared);
    x *= k;
    y *= k;
    z *= k;
}

void TransformPoint(Vector3& out, const Matrix44& mat, const Vector3& p) {
    const float* e = mat.m;
    // Without this copy, writing out.x would change the x used for out.y and out.z when both are
    // the same vector.
    const Vector3 in = p;
    out.x = e[0] * in.x + e[4] * in.y + e[8] * in.z + e[12];
    out.y = e[1] * in.x + e[5] * in.y + e[9] * in.z + e[13];
    out.z = e[2] * in.x + e[6] * in.y + e[10] * in.z + e[14];
}
