// Hostile ZIP local-file records: the inflate never writes or reads outside its buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/archive.h"

// The copy is exactly as long as the input, so a sanitizer can notice a read past its end. A
// record with an unreadable header still goes to the inflate, with no output.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> record(data, data + size);
    ZipLocalRecord header;
    if (!ReadZipLocalRecord(record.data(), record.size(), &header)) {
        InflateZipEntry(nullptr, 0, record.data(), record.size());
        return 0;
    }
    // The size comes from the input; the cap limits the allocation and also tests outputs that are
    // too small.
    constexpr size_t kLargest = 1 << 20;
    const size_t capacity = header.uncompressedSize < kLargest ? header.uncompressedSize : kLargest;
    std::vector<uint8_t> output(capacity);
    const std::vector<uint8_t> before = record;
    const uint32_t produced =
        InflateZipEntry(output.data(), output.size(), record.data(), record.size());
    // All or nothing: zero or the full declared size.
    if (produced != 0 && produced != header.uncompressedSize) {
        __builtin_trap();
    }
    if (record != before) {
        __builtin_trap();
    }
    return 0;
}
