#pragma once

// A bounded little-endian cursor over a file image. Every read checks the bytes left first:
// a read past the end returns false, leaves the cursor where it was and marks the reader
// failed, so a parser can test once at the end of a record.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/matrix.h"

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    size_t Remaining() const { return size_ - at_; }
    size_t Position() const { return at_; }
    bool Failed() const { return failed_; }
    const uint8_t* Cursor() const { return data_ ? data_ + at_ : nullptr; }

    // True when `count` records of `bytes` each still fit (64-bit safe).
    bool Fits(uint64_t count, uint64_t bytes) const {
        return bytes == 0 || count <= Remaining() / bytes;
    }

    bool Skip(size_t n) {
        if (n > Remaining())
            return Fail();
        at_ += n;
        return true;
    }
    bool SetPosition(size_t position) {
        if (position > size_)
            return Fail();
        at_ = position;
        return true;
    }
    bool U8(uint8_t* v) {
        if (Remaining() < 1)
            return Fail();
        *v = data_[at_++];
        return true;
    }
    bool U32(uint32_t* v) {
        if (Remaining() < 4)
            return Fail();
        const uint8_t* p = data_ + at_;
        *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        at_ += 4;
        return true;
    }
    bool S32(int32_t* v) {
        uint32_t bits = 0;
        if (!U32(&bits))
            return false;
        *v = int32_t(bits);
        return true;
    }
    bool F32(float* v) {
        uint32_t bits = 0;
        if (!U32(&bits))
            return false;
        std::memcpy(v, &bits, 4);
        return true;
    }
    bool Vec3(Vector3* v) { return F32(&v->x) && F32(&v->y) && F32(&v->z); }
    // n bytes into out; out holds n bytes.
    bool Bytes(void* out, size_t n) {
        if (n > Remaining())
            return Fail();
        if (n)
            std::memcpy(out, data_ + at_, n);
        at_ += n;
        return true;
    }
    // A fixed-width name of `width` bytes into out (width bytes); the last byte is forced to
    // zero so the name always ends inside the field.
    bool Name(char* out, size_t width) {
        if (!Bytes(out, width))
            return false;
        out[width - 1] = '\0';
        return true;
    }

private:
    bool Fail() {
        failed_ = true;
        return false;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool failed_ = false;
};
