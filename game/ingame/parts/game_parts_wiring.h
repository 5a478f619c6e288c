#pragma once

// What connects the game's parts to each other and to their screen: the player, the enemy
// manager, the effect pool, the field objects and the item menu are made before the screen,
// and once it exists this binder hands each the screen's field, camera, object manager and
// script hooks, the player to the enemies, the effect pool to both, and the item menu to the
// player. It also owns the few helpers they share (the script hooks over the screen's
// interpreter, the item menu as the player uses it).

#include <memory>

#include "game/actors/objects/script_hooks.h"
#include "game/actors/player/player_item_menu.h"
#include "game/ingame/ingame_links.h"

class EffectsPart;
class EnemyManagerPart;
class FieldObjectsPart;
class ItemMenuPart;
class PlayerScreenPart;
class ScreenSystem;

class GamePartsWiring : public ScreenPartsBinder {
public:
    struct Targets {
        PlayerScreenPart* player = nullptr;
        EnemyManagerPart* enemies = nullptr;
        EffectsPart* effects = nullptr;
        FieldObjectsPart* fieldObjects = nullptr;
        ItemMenuPart* itemMenu = nullptr;
    };

    // The parts are owned by the screen's Parts alongside this binder and live as long.
    GamePartsWiring(ScreenSystem* system, const Targets& targets);

    void Bind(ActionScreen& screen) override;

    ScriptHooks* Hooks() const { return hooks_.get(); }

private:
    ScreenSystem* system_;
    Targets targets_;
    std::unique_ptr<InterpreterHooks> hooks_;
    std::unique_ptr<ItemDialogForPlayer> itemMenuForPlayer_;
};
