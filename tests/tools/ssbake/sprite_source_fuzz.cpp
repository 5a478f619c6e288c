// Arbitrary text as a sprite source: it is refused with a message, or it bakes into a file
// that the game's reader takes back (a source the baker accepts must never give a file the
// reader refuses).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "render/sprite/ssbp_reader.h"
#include "tools/ssbake/sprite_source.h"
#include "tools/ssbake/ssbp_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ss::Project project;
    std::string error;
    if (!ssbake::ParseSpriteSource(text, &project, &error))
        return 0;
    std::vector<uint8_t> bytes;
    if (!ssbake::WriteSsbp(project, &bytes, &error))
        return 0;
    ss::Project back;
    if (!ss::ReadSsbp(bytes, &back, &error)) {
        std::fprintf(stderr, "baked file refused: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
