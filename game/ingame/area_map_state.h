#pragma once

// The in-game screen's view of the area maps the screen system keeps: the current room,
// the visited rooms and their maps.

#include "game/ingame/ingame_links.h"

class AreaMap;

class AreaMapState : public AreaMapLink {
public:
    explicit AreaMapState(AreaMap& map) : map_(map) {}

    void Reset() override;
    int32_t FindRoom(const char* scriptName) const override;
    int32_t CurrentRoom() const override;
    void SetCurrentRoom(int32_t room) override;
    int32_t MapIndexOf(int32_t room) const override;
    bool RoomFlag(int32_t room) const override;
    void SetRoomFlag(int32_t room, bool visited) override;
    void StoreRoomFlags(GameSaveData& data) const override;
    void RestoreRoomFlags(const GameSaveData& data) override;

private:
    AreaMap& map_;
};
