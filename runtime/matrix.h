#pragma once

// 4 x 4 float matrix in column-major order (element 4 * column + row); points are column
// vectors, the translation sits in elements 12, 13 and 14.
struct Matrix44 {
    float m[16];

    void SetIdentity();
    // A shared identity, built on first use.
    static const Matrix44& GetIdentity();
    void Clear();
    Matrix44& CopyFrom(const Matrix44& other);
    Matrix44& Assign(const Matrix44& other);
    // Rz(z) * Ry(y) * Rx(x) from angles in radians, read through the sine table (quantised to
    // 1/16 degree).
    void SetRotation(float x, float y, float z);
    // this := this * other (other acts first on points); other may be this matrix.
    void Multiply(const Matrix44& other);
    // this := a * b; a or b may be this matrix.
    void SetProduct(const Matrix44& a, const Matrix44& b);
    // General inverse in place; a matrix whose determinant is exactly 0 stays unchanged.
    // Returns false in that case.
    bool Invert();

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
};

struct Vector3 {
    float x;
    float y;
    float z;

    // Unit length; a zero vector becomes fallback.
    void Normalize(const Vector3& fallback);
};

// out := M * (point, 1) without the w row and without a divide. out may alias point.
void TransformPoint(Vector3& out, const Matrix44& matrix, const Vector3& point);
