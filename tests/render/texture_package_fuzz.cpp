// Arbitrary bytes as a texture package: the entry lookups stay inside the package and what
// they find decodes as a colour image and a normal map, without GL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "render/texture.h"
#include "render/texture_package.h"
#include "runtime/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool pools = InitializeMemoryPools(kDefaultMemoryPoolSizes);
    (void)pools;
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    TexturePackage package;
    // An exact-size block, as the package reader keeps it, so reads past the end are caught.
    package.data = new (std::nothrow) uint8_t[size];
    if (package.data == nullptr) {
        return 0;
    }
    std::memcpy(package.data, data, size);
    package.size = static_cast<uint32_t>(size);

    TextureImage image;
    image.LoadFromPackage(package, u"checker.png", GetMemoryPool(MemoryPool::Texture));
    image.LoadNormalMap(package, u"checker_n.png");
    image.Release();
    image.LoadFromPackage(package, u"abc", GetMemoryPool(MemoryPool::Texture));
    image.Release();
    package.Close();
    return 0;
}
