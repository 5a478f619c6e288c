#pragma once

// A settings save that never ends the loader pass. A save node that fails ends the pass and
// the queue throws away every node behind it, the screen's finish node among them, so a
// screen that waits for that node would wait for ever after a failed write. This node always
// succeeds as a node and hands the real result code to the screen through a report, which
// the screen reads once its finish node has marked it loaded.

#include <cstdint>

#include "menus/save_data/common_data.h"
#include "menus/save_data/save_data_loaders.h"
#include "runtime/loader_queue.h"

template <int32_t (CommonData::*Operation)()>
class ReportedSaveNode final : public TlLoaderNode {
public:
    ReportedSaveNode(CommonData* record, SlotSaveReport* report)
        : record_(record), report_(report) {}
    int32_t GetResult() const override { return 0; }
    void Execute() override {
        constexpr int32_t kNoRecord = 14;
        const int32_t result = record_ != nullptr ? (record_->*Operation)() : kNoRecord;
        if (report_ != nullptr) {
            report_->Set(result);
        }
    }

private:
    CommonData* record_;
    SlotSaveReport* report_;
};

using ReportedSystemSave = ReportedSaveNode<&CommonData::SaveSystemData>;
using ReportedSlotListSave = ReportedSaveNode<&CommonData::SaveSlotList>;
