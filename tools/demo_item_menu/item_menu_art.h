#pragma once

// The demo item menu's own textures, drawn by program: the item sheet ("ui_itemdialog",
// package "common") and the paper a found document is shown on ("ui_document", package
// "ui"). Images are stored bottom row first, as the UI draws them.

#include <string>

#include "tools/demo_ui/ui_art.h"

namespace demoitemmenu {

inline constexpr uint32_t kDocumentWidth = 512;
inline constexpr uint32_t kDocumentHeight = 256;
// The part of the document paper the 400 x 240 upper screen shows (from the top left).
inline constexpr int kVisibleWidth = 400;
inline constexpr int kVisibleHeight = 240;

demoui::Image DrawItemSheet();
demoui::Image DrawDocumentPaper();

// Writes OUT/002/common.package/ui_itemdialog.dds and OUT/002/ui.package/ui_document.dds.
// False with a reason.
bool WriteAll(const std::string& out, std::string* error);

}  // namespace demoitemmenu
