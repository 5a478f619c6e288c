/*
 * Fills one set of links per part from the screen and passes over parts whose target is null. The
 * pointers that several parts share are worked out first, so a part that is absent reaches the
 * others as null. The links are raw pointers into the screen and into the helpers owned here, so
 * these must outlive their use.
 */
#include "game/ingame/parts/game_parts_wiring.h"

#include "game/actors/player/player_screen_part.h"
#include "game/ingame/action_screen.h"
#include "game/ingame/parts/effects_part.h"
#include "game/ingame/parts/enemy_manager_part.h"
#include "game/ingame/parts/field_objects_part.h"
#include "game/inventory/item_menu_part.h"
#include "ui/screen_system.h"

GamePartsWiring::GamePartsWiring(ScreenSystem* system, const Targets& targets)
    : system_(system), targets_(targets) {}

void GamePartsWiring::Bind(ActionScreen& screen) {
    // Made first because the player and the enemies both take this pointer below; a second Bind
    // destroys the old hooks and hands out new ones.
    hooks_ = std::make_unique<InterpreterHooks>(screen.Scripts());
    CommonUi* kit = system_ != nullptr ? &system_->GetCommonUi() : nullptr;
    EffectObjectManager* effects =
        targets_.effects != nullptr ? &targets_.effects->Manager() : nullptr;
    EnemyObjectManager* enemies =
        targets_.enemies != nullptr ? &targets_.enemies->Manager() : nullptr;

    if (effects != nullptr) {
        EffectObjectManager::Links links;
        links.ui = kit;
        links.field = &screen.Field();
        links.objects = &screen.Objects();
        links.enemies = enemies;
        links.camera = &screen.Camera();
        effects->SetLinks(links);
    }
    if (targets_.itemMenu != nullptr) {
        targets_.itemMenu->SetDirectionOption(screen.DirectionOption());
        // Has to come before the player's block, which reads this pointer; without an item menu it
        // stays null on a first Bind.
        itemMenuForPlayer_ = std::make_unique<ItemDialogForPlayer>(targets_.itemMenu->Dialog());
    }
    if (targets_.player != nullptr) {
        PlayerLinks links;
        links.field = &screen.Field();
        links.effects = effects;
        links.camera = &screen.Camera();
        links.hooks = hooks_.get();
        links.itemMenu = itemMenuForPlayer_.get();
        links.ui = kit;
        targets_.player->Bind(links);
        targets_.player->SetSpriteSource(&screen.SpriteSource());
        targets_.player->SetInputAssignment(screen.InputConfig(), screen.DirectionOption());
    }
    if (targets_.enemies != nullptr) {
        EnemyObjectManager::Links links;
        links.sharedState = screen.Shared();
        links.field = &screen.Field();
        links.hooks = hooks_.get();
        links.player =
            targets_.player != nullptr ? &targets_.player->Player().AsEnemyTarget() : nullptr;
        links.effects = effects;
        links.sprites = &screen.SpriteSource();
        // Only stored by the part, which uses them when it queues its resources, so Bind must come
        // before that.
        targets_.enemies->SetLinks(links);
    }
    if (targets_.fieldObjects != nullptr) {
        targets_.fieldObjects->SetField(&screen.Field());
    }
}
