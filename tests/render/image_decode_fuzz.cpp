// Decodes arbitrary bytes as PNG, DDS or GXT texture data, without GL.
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/image_readers.h"
#include "render/texture.h"
#include "runtime/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool pools = InitializeMemoryPools(kDefaultMemoryPoolSizes);
    (void)pools;
    // The readers convert in place, so each gets its own copy.
    std::vector<uint8_t> copy(data, data + size);
    CTexture texture;
    texture.Decode(copy.data(), copy.size(), false);
    texture.ReleaseData();
    copy.assign(data, data + size);
    texture.DecodeNormal(copy.data(), copy.size());
    texture.ReleaseData();
    copy.assign(data, data + size);
    GxtImageInfo gxt;
    ReadGxt(copy.data(), copy.size(), &gxt);
    return 0;
}
