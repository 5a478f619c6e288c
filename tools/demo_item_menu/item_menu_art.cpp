#include "tools/demo_item_menu/item_menu_art.h"
#include "tools/output_file/output_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace demoitemmenu {

demoui::Image DrawItemSheet() {
    // Six slot cells in two rows of three, as the items page lays them out.
    demoui::Image image(256, 128);
    image.Fill(0, 0, 256, 128, 52, 42, 30, 255);
    for (int slot = 0; slot < 6; ++slot) {
        const int x = 16 + (slot % 3) * 80, y = 8 + (slot / 3) * 60;
        image.Fill(x, y, 64, 52, 150, 124, 84, 255);
        image.Fill(x + 3, y + 3, 58, 46, 34, 28, 20, 255);
    }
    return image;
}

demoui::Image DrawDocumentPaper() {
    // Dark, aged paper: the message text is light, so the sheet stays dark. A worn rim
    // and faint ruled lines every 18 texels, the line pitch of the text.
    demoui::Image image(kDocumentWidth, kDocumentHeight);
    image.Fill(0, 0, int(kDocumentWidth), int(kDocumentHeight), 28, 22, 16, 255);
    for (int y = 0; y < kVisibleHeight; ++y) {
        // A slow vertical shading, lighter in the middle.
        const int middle = std::abs(y - kVisibleHeight / 2);
        const uint8_t shade = uint8_t(46 - middle / 8);
        image.Fill(0, y, kVisibleWidth, 1, shade, uint8_t(shade * 4 / 5), uint8_t(shade * 3 / 5),
                   255);
    }
    for (int y = 26; y < kVisibleHeight - 8; y += 18) {
        image.Fill(8, y, kVisibleWidth - 16, 1, 62, 52, 38, 255);
    }
    const auto rim = [&image](int x, int y, int w, int h) {
        image.Fill(x, y, w, h, 120, 98, 66, 255);
    };
    rim(0, 0, kVisibleWidth, 3);
    rim(0, kVisibleHeight - 3, kVisibleWidth, 3);
    rim(0, 0, 3, kVisibleHeight);
    rim(kVisibleWidth - 3, 0, 3, kVisibleHeight);
    return image;
}

bool WriteAll(const std::string& outDir, std::string* error) {
    const std::filesystem::path out(outDir);
    return tooloutput::WriteOutputFile(out / "002" / "common.package" / "ui_itemdialog.dds",
                                       DrawItemSheet().EncodeFlipped(), error) &&
           tooloutput::WriteOutputFile(out / "002" / "ui.package" / "ui_document.dds",
                                       DrawDocumentPaper().EncodeFlipped(), error);
}

}  // namespace demoitemmenu
