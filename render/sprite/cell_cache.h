#pragma once

// The textures of one sprite-animation project, taken from the texture package named by the
// project's image base name. Each cell map's image is loaded once per distinct image path
// (two maps naming the same image share one texture), and each cell keeps its map's texture
// index and its pixel rectangle. Init runs on the worker and only decodes into memory; GL
// textures are made at the first draw on the game thread, and Release (which deletes them)
// runs there too.

#include <memory>
#include <string>
#include <vector>

#include "render/sprite/ssbp_data.h"

class TextureImage;
struct TexturePackage;

namespace ss {

// Hands the drawing code a texture by index.
class TextureGetter {
public:
    virtual TextureImage* GetTexture(int index) = 0;
    virtual ~TextureGetter() = default;
};

// Code page 932 text to UTF-16; false when the bytes are no valid code page 932 text, so that
// a damaged name is never looked up as something else.
bool ConvertCp932Strict(const std::string& text, std::u16string* out);

class CellCache : public TextureGetter {
public:
    struct CellMapEntry {
        int textureIndex = -1;
        int width = 512;
        int height = 512;
    };
    struct CellRecord {
        const Cell* cell = nullptr;
        CellMapEntry map;
        int x = 0, y = 0, width = 0, height = 0;
        std::string imagePath;
    };
    struct TextureEntry {
        std::string imagePath;
        std::unique_ptr<TextureImage> texture;
    };

    CellCache();
    ~CellCache() override;
    CellCache(const CellCache&) = delete;
    CellCache& operator=(const CellCache&) = delete;

    // The texture of that index; null for an index out of range.
    TextureImage* GetTexture(int index) override;

    // Empties the cache, opens the package named by imageBaseName ("character/character.ctpk"
    // reads "character.dat" of "resource/002"), registers every cell and closes the package.
    void Init(const Project& project, const char* imageBaseName);
    // The same with a package already open (the caller keeps it).
    void InitFromPackage(const Project& project, const TexturePackage& package);
    // Appends the cell map's entry for imagePath; returns its position.
    int AddCellMap(const std::string& imagePath, const TexturePackage& package);
    // The texture already loaded for this exact path, or a new one from the package. A name
    // that is no valid code page 932 text, or an entry the package lacks, leaves the texture
    // empty.
    int AddTexture(const std::string& imagePath, const TexturePackage& package);
    // Deletes every record and texture (GL textures too: game thread once drawn).
    void Release();

    // The record of a project cell, null when out of range.
    const CellRecord* GetCell(int cellIndex) const;
    // The texture index of a project cell, -1 when out of range.
    int TextureIndexOfCell(int cellIndex) const;
    size_t TextureCount() const { return textures_.size(); }
    size_t CellMapCount() const { return cellMaps_.size(); }
    const std::vector<std::string>& ImagePaths() const { return imagePaths_; }

private:
    std::vector<std::string> imagePaths_;
    std::vector<CellMapEntry> cellMaps_;
    // Cell-map index of the project to position in cellMaps_ (-1 not yet registered).
    std::vector<int> mapSlots_;
    std::vector<std::unique_ptr<CellRecord>> cells_;
    std::vector<TextureEntry> textures_;
};

}  // namespace ss
