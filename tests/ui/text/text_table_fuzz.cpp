// Reads arbitrary bytes as "text.csv", then lays every entry out as a message and types it
// out to the end.
#include <cstdint>

#include "render/font_map.h"
#include "render/text_sprite_list.h"
#include "runtime/memory.h"
#include "ui/text/message_layout.h"
#include "ui/text/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool pools = InitializeMemoryPools(kDefaultMemoryPoolSizes);
    (void)pools;
    TextTable table;
    table.Parse(data, size);
    CFontMap font;
    TextSpriteList drawer;
    drawer.SetFontMap(&font);
    MessageLayout layout;
    layout.SetDrawer(&drawer);
    MessageVariables variables;
    variables.values[0] = "\x82\xa0var";
    for (int32_t id = -1; id <= table.Count() && id < 64; ++id) {
        layout.SetText(table.Get(id), &variables);
        for (int frame = 0; frame < 4096 && !layout.IsComplete(); ++frame) {
            layout.Update(frame % 7 == 0);
        }
        drawer.Clear();
        layout.Draw(0, 0, 0x111, true);
    }
    drawer.Clear();
    return 0;
}
