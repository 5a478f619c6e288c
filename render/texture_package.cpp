/*
 * Loads a whole package from the archive into a heap block of its own, under an entry name derived
 * from the given path; data and size are set together at the end, so a failed Open leaves the
 * package closed.
 */
#include "render/texture_package.h"

#include <cstring>

#include "runtime/file_base.h"
#include "runtime/text.h"

TexturePackage::~TexturePackage() = default;

std::u16string PackageEntryName(const char16_t* name) {
    std::u16string text = name ? name : u"";
    // The folder is cut off first, so that a dot in its name is not taken for the extension:
    // "UI/Font.V2.ctpk" becomes "font.v2.dat".
    const size_t slash = text.find_last_of(u"/\\");
    if (slash != std::u16string::npos)
        text = text.substr(slash + 1);
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    }
    const size_t dot = text.rfind(u'.');
    if (dot == std::u16string::npos)
        return text;
    return text.substr(0, dot) + u".dat";
}

void TexturePackage::Open(const char16_t* packageName) {
    // Opening over an open package would leak its block, and a missing entry would leave the
    // old directory in place under the new name.
    Close();
    name = PackageEntryName(packageName);
    CArcFile file;
    if (file.ReadArchiveEntry(u"resource/002", name.c_str(), GetMemoryPool(MemoryPool::Texture),
                              128) &&
        file.GetData() && file.GetSize() > 0) {
        // A separate copy keeps the package independent of the file object's buffer, and Close
        // pairs its delete[] with this new[].
        uint8_t* block = new (std::nothrow) uint8_t[file.GetSize()];
        if (block) {
            std::memcpy(block, file.GetData(), file.GetSize());
            data = block;
            size = file.GetSize();
        }
    }
    file.Close(true);
}

void TexturePackage::Close() {
    delete[] data;
    data = nullptr;
    size = 0;
}
