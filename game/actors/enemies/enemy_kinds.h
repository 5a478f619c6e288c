#pragma once

// The five enemy kinds by type number: how each is made and the sprite project it plays.

#include <cstdint>
#include <memory>

class EnemyObject;

struct EnemyKind {
    int32_t type;
    const char* name;
    // "enemy/<project>.ssbp" with the package "enemy/enemy.ctpk".
    const char* project;
    std::unique_ptr<EnemyObject> (*create)();
};

// The kind of a type, or null for a type outside 0 to 4.
const EnemyKind* FindEnemyKind(int32_t type);
// Every kind in the order their projects are loaded.
const EnemyKind* EnemyKinds(int32_t* count);
