#include "render/sprite/cell_cache.h"

#include "render/texture.h"
#include "render/texture_package.h"
#include "runtime/memory.h"
#include "runtime/text.h"

namespace ss {

namespace {

bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

bool ConvertCp932Strict(const std::string& text, std::u16string* out) {
    // The engine's converter never fails: it puts the middle dot in place of anything it
    // cannot read. The dot is also a real character (0x81 0x45), so count those and compare.
    size_t realDots = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == 0)
            return false;
        if (IsLeadByte(b)) {
            // A lead byte needs a second byte of the trail range.
            if (i + 1 >= text.size())
                return false;
            const unsigned char t = static_cast<unsigned char>(text[i + 1]);
            if (t < 0x40 || t == 0x7F || t > 0xFC)
                return false;
            realDots += b == 0x81 && t == 0x45;
            ++i;
        } else if (b >= 0x80 && !(b >= 0xA1 && b <= 0xDF)) {
            // 0x80, 0xA0 and 0xFD to 0xFF stand for no character.
            return false;
        }
    }
    *out = shift_jis_to_utf_16(text);
    size_t dots = 0;
    for (char16_t c : *out)
        dots += c == kInvalidTextSubstitute;
    if (dots != realDots) {
        out->clear();
        return false;
    }
    return true;
}

CellCache::CellCache() = default;

CellCache::~CellCache() {
    Release();
}

TextureImage* CellCache::GetTexture(int index) {
    if (index < 0 || size_t(index) >= textures_.size())
        return nullptr;
    return textures_[size_t(index)].texture.get();
}

void CellCache::Init(const Project& project, const char* imageBaseName) {
    Release();
    std::u16string name;
    TexturePackage package;
    // A package name that is no valid text opens nothing; every texture then stays empty.
    if (imageBaseName && ConvertCp932Strict(imageBaseName, &name))
        package.Open(name.c_str());
    InitFromPackage(project, package);
    package.Close();
}

void CellCache::InitFromPackage(const Project& project, const TexturePackage& package) {
    Release();
    mapSlots_.assign(project.cellMaps.size(), -1);
    for (const Cell& cell : project.cells) {
        // The reader has checked the map index against the maps it found.
        const size_t map = size_t(cell.cellMap);
        if (mapSlots_[map] < 0)
            mapSlots_[map] = AddCellMap(project.cellMaps[map].imagePath, package);
        auto record = std::make_unique<CellRecord>();
        record->cell = &cell;
        record->map = cellMaps_[size_t(mapSlots_[map])];
        record->x = cell.x;
        record->y = cell.y;
        record->width = cell.width;
        record->height = cell.height;
        record->imagePath = project.cellMaps[map].imagePath;
        cells_.push_back(std::move(record));
    }
}

int CellCache::AddCellMap(const std::string& imagePath, const TexturePackage& package) {
    cellMaps_.push_back({AddTexture(imagePath, package), 512, 512});
    imagePaths_.push_back(imagePath);
    return int(cellMaps_.size()) - 1;
}

int CellCache::AddTexture(const std::string& imagePath, const TexturePackage& package) {
    for (size_t i = 0; i < textures_.size(); ++i) {
        if (textures_[i].imagePath == imagePath)
            return int(i);
    }
    auto texture = std::make_unique<TextureImage>();
    std::u16string wide;
    if (ConvertCp932Strict(imagePath, &wide)) {
        texture->LoadFromPackage(package, wide.c_str(), GetMemoryPool(MemoryPool::Texture));
    }
    textures_.push_back({imagePath, std::move(texture)});
    return int(textures_.size()) - 1;
}

void CellCache::Release() {
    cells_.clear();
    for (TextureEntry& entry : textures_) {
        if (entry.texture)
            entry.texture->Release();
    }
    textures_.clear();
    cellMaps_.clear();
    mapSlots_.clear();
    imagePaths_.clear();
}

const CellCache::CellRecord* CellCache::GetCell(int cellIndex) const {
    if (cellIndex < 0 || size_t(cellIndex) >= cells_.size())
        return nullptr;
    return cells_[size_t(cellIndex)].get();
}

int CellCache::TextureIndexOfCell(int cellIndex) const {
    const CellRecord* record = GetCell(cellIndex);
    return record ? record->map.textureIndex : -1;
}

}  // namespace ss
