// The demo episode's event scripts run by the interpreter against the game's command table,
// with a provider that records every command and keeps the flags, the carried items and the
// globals as the game would: each field's arrival, each object's hooks and the story's key
// moments run to their end and issue the commands they are written for.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/script/interpreter.h"
#include "game/script/script_command_table.h"
#include "tests/game/script/script_fixture.h"
#include "tools/osc/osc_builder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path Assets() {
    return fs::path(MORVESSA_TEST_SOURCE_DIR) / "assets";
}

struct Command {
    std::string name;
    std::vector<std::string> args;
};

// The game's commands as far as the scripts can tell them apart: every command ends at once
// and is recorded; flags and carried items are kept, questions answered from them.
class EpisodeProvider : public Interpreter::ExFunctionManager {
public:
    const ScriptFunctionRecord* FindFunction(const char* name) override {
        return FindScriptCommand(name);
    }
    RunThread* CreateThread(const ScriptFunctionRecord&) override { return new Thread(this); }

    std::vector<Command> commands;
    std::set<int> flags;
    std::set<int> items;

    std::vector<Command> Named(const std::string& name) const {
        std::vector<Command> out;
        for (const Command& c : commands) {
            if (c.name == name)
                out.push_back(c);
        }
        return out;
    }

private:
    class Thread : public RunThread {
    public:
        explicit Thread(EpisodeProvider* owner) : owner_(owner) {}
        void Run(int32_t) override {
            Command c{std::string(Record()->Name()), {}};
            for (int i = 0; i < Record()->argumentCount; ++i)
                c.args.emplace_back(Local(i).Text());
            SetReturnValue(ScriptValue(owner_->Answer(c).c_str()));
            owner_->commands.push_back(std::move(c));
            End();
        }

    private:
        EpisodeProvider* owner_;
    };

    std::string Answer(const Command& c) {
        const int n = c.args.empty() ? 0 : ScriptValue(c.args[0].c_str()).ToInt();
        if (c.name == "GetFlag")
            return flags.contains(n) ? "true" : "false";
        if (c.name == "SetFlag") {
            if (c.args[1] == "true")
                flags.insert(n);
            else
                flags.erase(n);
        }
        if (c.name == "GetItem") {
            items.insert(n);
            return "true";
        }
        if (c.name == "IsHaveItem")
            return items.contains(n) ? "true" : "false";
        if (c.name == "LostItem")
            return items.erase(n) ? "true" : "false";
        if (c.name == "StaffRoll")
            return "73920";
        if (c.name == "GetGameState" || c.name == "GetRoomFlag")
            return "false";
        return "";
    }
};

class EpisodeScriptsTest : public ::testing::Test {
protected:
    // Loads the room's script as the build compiles it: behind the shared functions.
    void Load(const std::string& room) {
        room_ = room;
        std::string image, error;
        const std::string source = ReadText(Assets() / "scripts" / "common.script") + "\n" +
                                   ReadText(Assets() / "scripts" / (room + ".script"));
        ASSERT_TRUE(osc::BuildOsc(source, &image, &error)) << room << ": " << error;
        interpreter_.SetProvider(&provider_);
        ASSERT_TRUE(scripttest::ParseImage(interpreter_, image)) << room;
        objects_ = nlohmann::json::parse(
            ReadText(Assets() / "fields" / "rooms" / (room + ".json")))["objects"];
    }

    // Starts the function and runs frames until no thread is left; false when it never ends.
    bool RunToEnd(const std::string& function, const std::vector<std::string>& args) {
        std::vector<const char*> texts;
        for (const std::string& a : args)
            texts.push_back(a.c_str());
        provider_.commands.clear();
        interpreter_.Start(function.c_str(), texts);
        for (int frame = 0; frame < 5000; ++frame) {
            interpreter_.Update();
            if (interpreter_.ThreadCount() == 0)
                return true;
        }
        return false;
    }

    // Entries the field's Init tells apart.
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        const std::string text = ReadText(Assets() / "scripts" / (room_ + ".script"));
        static const std::regex kEntry("event == \"([a-z0-9]+)\"");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), kEntry);
             it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        if (out.empty())
            out.push_back("");
        return out;
    }

    std::vector<std::string> Rooms() const {
        std::vector<std::string> rooms;
        for (const auto& e : fs::directory_iterator(Assets() / "fields" / "rooms"))
            rooms.push_back(e.path().stem().string());
        std::sort(rooms.begin(), rooms.end());
        return rooms;
    }

    Interpreter interpreter_;
    EpisodeProvider provider_;
    std::string room_;
    nlohmann::json objects_;
};

TEST_F(EpisodeScriptsTest, EveryArrivalLoadsItsFieldPlacesThePlayerAndHandsOverControl) {
    for (const std::string& room : Rooms()) {
        Load(room);
        for (const std::string& entry : Entries()) {
            ASSERT_TRUE(RunToEnd("Init", {entry})) << room << " " << entry << " never ends";
            const std::vector<Command>& c = provider_.commands;
            ASSERT_FALSE(c.empty()) << room;
            EXPECT_EQ(c.front().name, "LoadField") << room << " " << entry;
            EXPECT_EQ(c.front().args, std::vector<std::string>{room}) << room << " " << entry;
            const std::vector<Command> moves = provider_.Named("MoveTo");
            ASSERT_FALSE(moves.empty()) << room << " " << entry << ": the player is not placed";
            EXPECT_EQ(moves.front().args[0], "Player");
            EXPECT_EQ(moves.front().args[4], "0") << "placed, not walked";
            EXPECT_FALSE(provider_.Named("WipeIn").empty()) << room << " " << entry;
            const std::vector<Command> locks = provider_.Named("ControlLock");
            ASSERT_FALSE(locks.empty()) << room << " " << entry;
            EXPECT_EQ(locks.back().args[0], "false") << room << " " << entry;
        }
    }
}

TEST_F(EpisodeScriptsTest, EveryObjectHookRunsToItsEnd) {
    for (const std::string& room : Rooms()) {
        Load(room);
        for (const nlohmann::json& o : objects_) {
            const std::string name = o.at("name");
            std::vector<std::string> args = {name, "Player"};
            for (const nlohmann::json& a : o.value("arguments", nlohmann::json::array()))
                args.push_back(a.get<std::string>());
            if (o.contains("check")) {
                std::vector<const char*> texts = {args[0].c_str(), args[1].c_str()};
                const ScriptValue result =
                    interpreter_.Call(o.at("check").get<std::string>().c_str(), texts);
                const int value = result.ToInt();
                EXPECT_TRUE(value == 0 || value == 1 || (value >= 2 && value <= 17))
                    << room << " " << name << " checks as '" << result.Text() << "'";
                EXPECT_EQ(interpreter_.ThreadCount(), 0u);
            }
            if (o.contains("event")) {
                provider_.flags.clear();
                provider_.items.clear();
                EXPECT_TRUE(RunToEnd(o.at("event"), args)) << room << " " << name;
                if (o.at("event") == "UseDoor") {
                    const std::vector<Command> loads = provider_.Named("LoadScript");
                    ASSERT_EQ(loads.size(), 1u) << room << " " << name;
                    EXPECT_EQ(loads[0].args,
                              std::vector<std::string>(args.begin() + 2, args.end()));
                }
            }
        }
    }
}

// Take an item, and it is the item the pick-up names; taken, it is gone on the next arrival.
TEST_F(EpisodeScriptsTest, APickUpGivesItsItemAndStaysGone) {
    Load("field4b");
    ASSERT_TRUE(RunToEnd("TakeItem", {"vial", "Player", "0"}));
    EXPECT_TRUE(provider_.items.contains(0));
    EXPECT_TRUE(provider_.flags.contains(100));
    const std::vector<Command> off = provider_.Named("SetObjectEnable");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].args, (std::vector<std::string>{"vial", "false"}));
    ASSERT_TRUE(RunToEnd("Init", {"from4a"}));
    bool hidden = false;
    for (const Command& c : provider_.Named("SetObjectEnable"))
        hidden = hidden || c.args == std::vector<std::string>{"vial", "false"};
    EXPECT_TRUE(hidden);
}

// The keepsakes go onto the shelf one by one; when all eleven are home the ending changes.
TEST_F(EpisodeScriptsTest, TheShelfTakesTheKeepsakesAndTheMoorGateEndsAccordingly) {
    Load("field4a");
    provider_.items = {0, 5, 6, 7};
    ASSERT_TRUE(RunToEnd("UseShelf", {"shelf", "Player"}));
    EXPECT_EQ(provider_.items, (std::set<int>{0}));
    EXPECT_STREQ(interpreter_.Global(1).Text(), "3");
    EXPECT_FALSE(provider_.flags.contains(420));
    for (int i = 8; i <= 15; ++i)
        provider_.items.insert(i);
    ASSERT_TRUE(RunToEnd("UseShelf", {"shelf", "Player"}));
    EXPECT_STREQ(interpreter_.Global(1).Text(), "11");
    EXPECT_TRUE(provider_.flags.contains(420));
    for (int i = 5; i <= 15; ++i)
        EXPECT_TRUE(provider_.flags.contains(300 + i)) << i;
    // Nothing more to place: the shelf only says what it is.
    ASSERT_TRUE(RunToEnd("UseShelf", {"shelf", "Player"}));
    EXPECT_TRUE(provider_.Named("LostItem").empty());

    for (const bool allHome : {false, true}) {
        const std::set<int> flags = allHome ? std::set<int>{420} : std::set<int>{};
        Load("field4d");
        provider_.flags = flags;
        ASSERT_TRUE(RunToEnd("UseMoorGate", {"moor_gate", "Player"}));
        const std::vector<Command> end = provider_.Named("EndGame");
        ASSERT_EQ(end.size(), 1u);
        EXPECT_EQ(end[0].args[0], allHome ? "1" : "0");
        EXPECT_EQ(provider_.Named("StaffRoll").size(), 1u);
        EXPECT_EQ(provider_.commands.back().name, "EndGame") << "the staff roll plays first";
    }
}

// The crypt gate wants the bell key; with it, it opens once and then stays open.
TEST_F(EpisodeScriptsTest, TheCryptGateOpensToTheBellKey) {
    Load("field3a");
    const std::vector<std::string> gate = {"crypt_gate", "Player", "field4d", "from3a"};
    ASSERT_TRUE(RunToEnd("UseCryptGate", gate));
    EXPECT_TRUE(provider_.Named("LoadScript").empty());
    EXPECT_FALSE(provider_.flags.contains(401));
    const std::vector<std::string> onward = {"field4d", "from3a"};
    provider_.items = {16};
    ASSERT_TRUE(RunToEnd("UseCryptGate", gate));
    ASSERT_EQ(provider_.Named("LoadScript").size(), 1u);
    EXPECT_EQ(provider_.Named("LoadScript")[0].args, onward);
    EXPECT_TRUE(provider_.flags.contains(401));
    provider_.items.clear();
    ASSERT_TRUE(RunToEnd("UseCryptGate", gate));
    ASSERT_EQ(provider_.Named("LoadScript").size(), 1u) << "open for good";
    EXPECT_EQ(provider_.Named("LoadScript")[0].args, onward);
}

// A new game: the camera finds the front door and comes back, the balloons are read, the
// black wipe clears and the event skip is allowed only while the opening runs.
TEST_F(EpisodeScriptsTest, TheOpeningMovesTheCameraAndWipesIn) {
    Load("field4b");
    ASSERT_TRUE(RunToEnd("Init", {"opening"}));
    EXPECT_FALSE(provider_.Named("MoveCamera").empty());
    EXPECT_FALSE(provider_.Named("OpenBalloon").empty());
    EXPECT_FALSE(provider_.Named("WipeIn").empty());
    EXPECT_TRUE(provider_.flags.contains(0));
    const std::vector<Command> skip = provider_.Named("SetEventSkip");
    ASSERT_EQ(skip.size(), 2u);
    EXPECT_EQ(skip.back().args[0], "false");
    // The camera is handed back to the player at the end.
    const std::vector<Command> camera = provider_.Named("MoveCamera");
    EXPECT_EQ(camera.back().args[0], "Player");
    EXPECT_EQ(camera.back().args[5], "0");
}

}  // namespace
