#pragma once

#include <cstdint>
#include <string>

// A texture package read whole from "resource/002": an archive directory followed by the
// image files it names. Opening it again closes what it held first.
struct TexturePackage {
    TexturePackage() = default;
    ~TexturePackage();
    TexturePackage(const TexturePackage&) = delete;
    TexturePackage& operator=(const TexturePackage&) = delete;

    // Reads the package named name ("enemy/enemy.ctpk" reads the entry "enemy.dat"). A
    // missing entry leaves the package closed (size 0).
    void Open(const char16_t* name);
    // Frees the data; the package then finds no entries.
    void Close();
    bool IsOpen() const { return data != nullptr && size != 0; }

    uint8_t* data = nullptr;
    uint32_t size = 0;
    std::u16string name;
};

// The entry name of a package: the lower-cased file name with its extension replaced by
// ".dat".
std::u16string PackageEntryName(const char16_t* name);
