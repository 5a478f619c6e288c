// The ".osc" container parser on arbitrary bytes: it must accept or refuse without reading
// outside the image, and whatever it accepts must hold together.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/script/interpreter.h"
#include "runtime/file_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that any read past the end is caught.
    std::vector<uint8_t> image(data, data + size);
    TlFileReader reader;
    reader.SetData(u"fuzz.osc", image.empty() ? nullptr : image.data(),
                   static_cast<uint32_t>(image.size()));
    Interpreter interpreter;
    if (interpreter.Parse(reader)) {
        for (int i = 0; i < interpreter.FunctionCount(); ++i) {
            const ScriptFunctionRecord& record = interpreter.Functions()[i];
            if (record.entry < 0 || record.entry >= interpreter.SourceLength() ||
                record.argumentCount < 0 || record.argumentCount > RunThread::kLocalCount) {
                std::abort();
            }
        }
    } else if (interpreter.FunctionCount() != 0 || interpreter.SourceLength() != 0) {
        std::abort();
    }
    reader.SetCursor(0);
    interpreter.ReadGlobals(reader);
    reader.SetData(u"fuzz.osc", nullptr, 0);
    return 0;
}
