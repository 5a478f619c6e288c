// The debug switch end to end: morvessa-headless on a copy of the packed demo data, F12
// pressed by an input timeline, the pictures compared.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

fs::path HeadlessTool() {
    return fs::path(MORVESSA_TEST_BINARY_DIR) / "tools/headless/morvessa-headless";
}
fs::path DemoResources() {
    return fs::path(MORVESSA_TEST_BINARY_DIR) / "demo/resource";
}

// Uses libpng's simplified reader, which needs its version set before the header is read. Choosing
// the format between the two calls makes libpng convert whatever the file holds to four bytes per
// pixel. Returns false if either step fails.
bool ReadRgba(const fs::path& path, std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // The size depends on the format chosen above: a 2 x 2 picture needs 2 * 2 * 4 = 16 bytes. The
    // stride of 0 in the next call means tightly packed rows.
    rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

class DebugPageRun : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so missing build targets are reported
    // by name.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(HeadlessTool())) << "build the morvessa-headless target";
        ASSERT_TRUE(fs::exists(DemoResources() / "004")) << "build the demo_data target";
        fs::create_directories(dir_.path() / "game");
        fs::copy(DemoResources(), dir_.path() / "game/resource", fs::copy_options::recursive);
    }

    // Runs 30 frames with the timeline and options and reads back frame 20.
    std::vector<uint8_t> Run(const std::string& name, const std::string& timeline,
                             const std::string& options) {
        // A folder per run keeps the picture and log of one run from being replaced by the next.
        const fs::path out = dir_.path() / name;
        fs::create_directories(out);
        {
            // The inner scope closes the file, so the timeline is on disk before the tool starts.
            std::ofstream file(out / "timeline.txt");
            file << timeline;
        }
        // The paths are quoted, but options is not, so it can be empty or hold several switches.
        const std::string command =
            "'" + HeadlessTool().string() + "' --workdir '" + (dir_.path() / "game").string() +
            "' --capture-dir '" + out.string() + "' --input-timeline '" +
            (out / "timeline.txt").string() + "' --frames 30 --capture 20 " + options + " > '" +
            (out / "log.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream log(out / "log.txt");
        const std::string text(std::istreambuf_iterator<char>(log), {});
        // The status is a wait status, so a normal exit is checked before its code is read. The
        // tool's log becomes the failure message.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(ReadRgba(out / "frame_000020.png", rgba)) << text;
        return rgba;
    }

    testsupport::TempDir dir_;
};

TEST_F(DebugPageRun, F12OpensThePageOnlyWithTheDebugSwitch) {
    // The key is held for one frame, well before the captured frame 20.
    const std::string press = "10 key F12 down\n11 key F12 up\n";
    const std::vector<uint8_t> untouched = Run("untouched", "", "");
    const std::vector<uint8_t> plain = Run("plain", press, "");
    const std::vector<uint8_t> debug = Run("debug", press, "--debug");
    // Run can return an empty picture after a failure; these checks also keep the indices in the
    // loop below within both buffers.
    ASSERT_FALSE(untouched.empty());
    ASSERT_EQ(plain.size(), untouched.size());
    ASSERT_EQ(debug.size(), untouched.size());

    // Without the switch the key changes nothing at all.
    EXPECT_TRUE(plain == untouched);
    // With it the page is drawn over the picture.
    int changed = 0;
    for (size_t i = 0; i < debug.size(); i += 4) {
        const int difference = std::abs(debug[i] - untouched[i]) +
                               std::abs(debug[i + 1] - untouched[i + 1]) +
                               std::abs(debug[i + 2] - untouched[i + 2]);
        // Red, green and blue differences are summed and alpha is ignored. A shift of 20 in each
        // channel gives 60 and does not count, 21 in each gives 63 and does.
        changed += difference > 60 ? 1 : 0;
    }
    EXPECT_GT(changed, 100);
}

}  // namespace
