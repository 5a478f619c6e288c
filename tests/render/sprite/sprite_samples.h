#pragma once

// The real sprite-animation files kept beside the format notes, read in place. Tests that
// need them skip when the folder is absent.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/sprite/ssbp_reader.h"

namespace spritetest {

inline std::filesystem::path SamplesDir() {
    if (const char* dir = std::getenv("MORVESSA_SSBP_SAMPLES"))
        return dir;
    return "/work/shared/ssbp-samples";
}

inline bool HaveSamples() {
    return std::filesystem::exists(SamplesDir() / "comipo" / "comipo.ssbp");
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The sample files by folder and name.
struct Sample {
    const char* folder;
    const char* file;
};
inline constexpr Sample kSamples[] = {
    {"comipo", "comipo.ssbp"},
    {"character_template1_v4", "character_template1.ssbp"},
    {"instance_test_no_texture", "instance_test.ssbp"},
    {"character_template1_v1", "character_template1.ssbp"},
};

inline std::vector<uint8_t> SampleBytes(const Sample& sample) {
    return ReadBytes(SamplesDir() / sample.folder / sample.file);
}

// Reads a sample, failing the test when the reader refuses it.
inline ss::Project LoadSample(const Sample& sample) {
    ss::Project project;
    std::string error;
    const std::vector<uint8_t> bytes = SampleBytes(sample);
    EXPECT_TRUE(ss::ReadSsbp(bytes, &project, &error)) << sample.folder << ": " << error;
    return project;
}

#define SKIP_WITHOUT_SAMPLES()                                                 \
    do {                                                                       \
        if (!spritetest::HaveSamples())                                        \
            GTEST_SKIP() << "no sample files in " << spritetest::SamplesDir(); \
    } while (0)

}  // namespace spritetest
