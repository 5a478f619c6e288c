#include "game/ingame/game_parts.h"

#include "game/actors/player/player_screen_part.h"
#include "game/ingame/message_text.h"
#include "game/ingame/parts/effects_part.h"
#include "game/ingame/parts/enemy_manager_part.h"
#include "game/ingame/parts/field_objects_part.h"
#include "game/ingame/parts/game_parts_wiring.h"
#include "game/inventory/item_menu_part.h"
#include "ui/screen_system.h"

ActionScreen::Parts MakeGameParts(ScreenSystem* system) {
    ActionScreen::Parts parts;
    if (system == nullptr) {
        return parts;
    }
    // The message window and the document viewer type out through one layout, the screen's.
    auto message =
        std::make_unique<MessageLayoutText>(system->GetTextTable(), &system->GetTextDrawer());
    ItemDialogLinks menuLinks;
    menuLinks.texts = system->GetTextTable();
    menuLinks.kit = &system->GetCommonUi();
    menuLinks.documentLayout = &message->Layout();
    menuLinks.areaMap = system->GetAreaMap();
    menuLinks.sharedState = system->GetSharedState();
    auto itemMenu = std::make_unique<ItemMenuPart>(menuLinks, system->GetTextDrawer());

    // The player's and the enemies' sprites come from the screen's source, bound with it.
    auto player = std::make_unique<PlayerScreenPart>(nullptr, nullptr, nullptr);
    auto enemies = std::make_unique<EnemyManagerPart>();
    auto effects = std::make_unique<EffectsPart>();
    auto fieldObjects = std::make_unique<FieldObjectsPart>();

    GamePartsWiring::Targets targets;
    targets.player = player.get();
    targets.enemies = enemies.get();
    targets.effects = effects.get();
    targets.fieldObjects = fieldObjects.get();
    targets.itemMenu = itemMenu.get();
    parts.binder = std::make_unique<GamePartsWiring>(system, targets);
    parts.player = std::move(player);
    parts.enemies = std::move(enemies);
    parts.fieldObjects = std::move(fieldObjects);
    parts.itemMenu = std::move(itemMenu);
    parts.effects = std::move(effects);
    parts.message = std::move(message);
    return parts;
}
