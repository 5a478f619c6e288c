/*
 * Turns the manager's raw enemy pointers into the links callers hold: finding and creating both
 * end in LinkOf, which searches the slots for the enemy and gives null when there is none.
 */
#include "game/ingame/parts/enemy_manager_part.h"

EnemyManagerPart::EnemyManagerPart() = default;

void EnemyManagerPart::AppendResources(std::vector<TlLoaderNode*>& batch) {
    manager_.QueueResources(batch, links_);
}

EnemyLink* EnemyManagerPart::LinkOf(EnemyObject* enemy) {
    if (enemy == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < EnemyObjectManager::kSlotCount; ++i) {
        if (manager_.Slot(i) == enemy) {
            SlotLink& link = slots_[size_t(i)];
            // Set again at each hand-out, since the slot may have held another enemy before.
            link.enemy = enemy;
            return &link;
        }
    }
    return nullptr;
}

EnemyLink* EnemyManagerPart::Find(const char* name) {
    return LinkOf(manager_.FindEnemy(name));
}

EnemyLink* EnemyManagerPart::CreateEnemy(int32_t type, const char* name) {
    return LinkOf(manager_.CreateEnemy(type, name));
}
