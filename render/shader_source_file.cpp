#include "render/shader_source_file.h"

#include "runtime/file_base.h"

bool ReadShaderSourceEntry(const char16_t* name, std::string* text) {
    text->clear();
    if (!name)
        return false;
    CArcFile file;
    const bool ok =
        file.ReadArchiveZipEntry(u"resource/001", name, GetMemoryPool(MemoryPool::Temp), 128);
    if (ok && file.GetData()) {
        // The text ends at the first NUL, as the compiler will read it.
        const char* data = reinterpret_cast<const char*>(file.GetData());
        size_t length = 0;
        while (length < file.GetSize() && data[length] != '\0')
            ++length;
        text->assign(data, length);
    }
    file.Close(true);
    return ok && !text->empty();
}
