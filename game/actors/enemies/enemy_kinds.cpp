/*
 * Ties each enemy type number to its class and sprite project in one constant table, which
 * creation searches by type and resource loading walks in order.
 */
#include "game/actors/enemies/enemy_kinds.h"

#include <iterator>

#include "game/actors/enemies/bat.h"
#include "game/actors/enemies/crow.h"
#include "game/actors/enemies/dog.h"
#include "game/actors/enemies/giant.h"
#include "game/actors/enemies/hood.h"

namespace {

// Gives every class a creator of the same signature, so the table can hold plain function
// pointers.
template <typename T>
std::unique_ptr<EnemyObject> Make() {
    return std::make_unique<T>();
}

// In the order the shared resources load the projects.
constexpr EnemyKind kKinds[] = {
    {EnemyObject::kGiant, "giant", "ene_000", &Make<EnemyGiantObject>},
    {EnemyObject::kHood, "hood", "ene_010", &Make<EnemyHoodObject>},
    {EnemyObject::kBat, "bat", "ene_020", &Make<EnemyBatObject>},
    {EnemyObject::kDog, "dog", "ene_030", &Make<EnemyDogObject>},
    {EnemyObject::kCrow, "crow", "ene_050", &Make<EnemyCrowObject>},
};

}  // namespace

// Searches by value because rows are not in type order: type 0 is in the third row.
const EnemyKind* FindEnemyKind(int32_t type) {
    for (const EnemyKind& kind : kKinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

const EnemyKind* EnemyKinds(int32_t* count) {
    *count = int32_t(std::size(kKinds));
    return kKinds;
}
