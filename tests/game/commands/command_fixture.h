#pragma once

// Runs script commands from a field script on the in-game screen, with fakes for the actors.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/game/ingame/ingame_fakes.h"

namespace commandtest {

class CommandScriptTest : public ingametest::InGameHarness {
protected:
    // Starts a game whose first script loads a field and then runs `body` (in the frame the
    // field comes in). A field object "door" stands at the origin.
    void RunBody(const std::string& body, const std::string& more = "") {
        WriteScripts(
            {{"field4b", "function Init(event) {\n LoadField \"room\"\n" + body + "\n}\n" + more}});
        Start("field4b", "opening", ActionScreen::kNewGameSlot);
        auto door = std::make_unique<ingametest::FakeFieldObject>();
        this->door = door.get();
        fieldObjects->objects["door"] = std::move(door);
        Frames(4);
        ASSERT_TRUE(screen->IsFieldLoaded());
    }
    std::string Global(int i) const { return screen->Scripts().Global(i).Text(); }

    // Replaces the running script by one function holding `body` and runs one frame of it.
    void RunNow(const std::string& body) {
        ScriptFunctionRecord record;
        std::strcpy(record.name, "T");
        ASSERT_TRUE(screen->Scripts().SetProgram("function T { " + body + " }", {record}));
        screen->Scripts().Start("T");
        Frame();
    }

    ingametest::FakeFieldObject* door = nullptr;
};

}  // namespace commandtest
