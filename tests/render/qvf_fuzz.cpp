// Parses arbitrary bytes as a QVF model file.
#include <cstdint>

#include "render/model.h"
#include "runtime/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool pools = InitializeMemoryPools(kDefaultMemoryPoolSizes);
    (void)pools;
    ModelData model;
    model.ReadBytes(data, size);
    model.Release();
    return 0;
}
