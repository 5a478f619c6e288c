#pragma once

// What the player needs of the modules around it that are not its own: its sprite (the
// animation player with the part queries and the part drawing), the enemy that seizes it,
// the effect pool its thrown items and splashes come from, the placed field objects it can
// examine, the item menu it uses items from, the flat sound effects and its per-frame input.
// Each is a narrow interface; the modules implement it (or a small adapter does), and the
// tests drive the player through fakes. None of them is owned by the player except the
// sprite, which Initialize takes over.

#include <array>
#include <cstdint>

#include "game/actors/animation_player.h"
#include "runtime/matrix.h"

class ActionObjectBase;
class Interpreter;
class KeyboardState;
class PadState;
class RenderContext;
class TlShape;

// The player's sprite-animation player. Beyond what the animation assistant drives it reads
// the parts "item" and "light" and switches the lamp parts.
class PlayerSprite : public AnimationPlayer {
public:
    struct PartState {
        float x = 0.0f;
        float y = 0.0f;
        bool visible = false;
    };

    // The part's position in the current frame (sprite units, y down) and its visibility;
    // false when the current animation has no such part.
    virtual bool FindPartState(const char* name, PartState* state) const = 0;
    // Overrides the part's keyed visibility until the next call for it or ShowAllParts.
    virtual void ShowPart(const char* name, bool visible) = 0;
    // Every part back to its keyed visibility (no override left).
    virtual void ShowAllParts() = 0;
    // Draws the current frame's parts with the caller's model matrix, the unit quad and the
    // colour (r, g, b, a). Nothing without a current animation.
    virtual void Draw(RenderContext& context, TlShape& quad, const float colour[4]) = 0;
};

// The enemy that holds the player (its hold kind is read once, when it seizes).
class PlayerHolder {
public:
    static constexpr int32_t kKindGiant = 1;
    static constexpr int32_t kKindDog = 2;
    static constexpr int32_t kKindHood = 4;

    virtual ~PlayerHolder() = default;
    virtual Vector3 HolderPosition() const = 0;
    // Below this distance the player is pushed away from the holder while guarding.
    virtual float GrabRange() const = 0;
    virtual int32_t HoldKind() const = 0;
    // False once the enemy has been disabled (it leaves the object list and is deleted).
    virtual bool HolderEnabled() const = 0;
};

// What the player sets on the pooled effect it throws.
struct ThrownItemFlight {
    Vector3 velocity{0.0f, 0.0f, 0.0f};
    float gravity = 0.0f;
    Vector3 rotation{0.0f, 0.0f, 0.0f};
    Vector3 spin{0.0f, 0.0f, 0.0f};
    bool collides = false;
    bool hitsEnemies = false;
    bool wallBounce = false;
};

// A pooled effect while the player holds it and when it lets it fly.
class ThrownItem {
public:
    virtual ~ThrownItem() = default;
    virtual ActionObjectBase& Object() = 0;
    // Scale (1, 1, 1), the position, the picture and the item number of a fresh throw.
    virtual void Prepare(const Vector3& position, int32_t look, int32_t itemNumber) = 0;
    // Held in the hand: life and full life 300, the position.
    virtual void Hold(const Vector3& position) = 0;
    virtual void SetPosition(const Vector3& position) = 0;
    virtual void Launch(const ThrownItemFlight& flight) = 0;
};

// The effect pool of the in-game screen.
class PlayerEffects {
public:
    static constexpr int32_t kWaterStep = 1;
    static constexpr int32_t kWaterFall = 2;

    virtual ~PlayerEffects() = default;
    // The first free effect, reset; null when every one is in use.
    virtual ThrownItem* AllocateThrown() = 0;
    // The particles of an effect type at a point.
    virtual void Spawn(int32_t type, const Vector3& point) = 0;
};

// A placed field object that the player can examine.
class ReachableObject {
public:
    virtual ~ReachableObject() = default;
    virtual Vector3 ObjectPosition() const = 0;
    // Runs the check hook at once and gives its answer as an integer (0 without a hook).
    virtual int32_t CallCheckHook(Interpreter* interpreter) = 0;
    // Starts the event hook as a script thread.
    virtual void StartEventHook(Interpreter* interpreter) = 0;
};

// The field's placed objects, as the player searches them.
class PlayerFieldObjects {
public:
    virtual ~PlayerFieldObjects() = default;
    // The nearest enabled object with a check hook within maxDistance of the point; the
    // preferred object wins as soon as it is the best so far. Null when none.
    virtual ReachableObject* FindCheckTarget(const Vector3& point, const ReachableObject* preferred,
                                             float maxDistance) = 0;
};

// The item menu as the player uses it.
class PlayerItemMenu {
public:
    virtual ~PlayerItemMenu() = default;
    // The slot whose item the player uses; -1 for none.
    virtual int32_t SelectedSlot() const = 0;
    // The item id in a slot; -1 for an empty slot or one outside the slots.
    virtual int32_t ItemInSlot(int32_t slot) const = 0;
    // Empties the slot (the item is used up) and selects the next one holding the same id.
    virtual void TakeSlot(int32_t slot) = 0;
    // Opened by the menu input: open, scrolled to the selected slot, focus in the page.
    virtual void OpenFromPlayer() = 0;
    // Neither panel shows, not even fading.
    virtual bool IsFullyClosed() const = 0;
};

// Sound effects played without a position (the sound tables' PlaySe in the game).
class FlatSoundPlayer {
public:
    virtual ~FlatSoundPlayer() = default;
    virtual void PlaySe(int32_t index) = 0;
};

// The key and pad assignment: entries 0-4 pad masks of examine, light, menu, use item and
// run; 9 the decide key; 11-15 the keys of the same five actions.
using PlayerKeyConfig = std::array<int32_t, 32>;

// One frame's input as the player reads it.
struct PlayerInputFrame {
    const KeyboardState* keys = nullptr;
    const PadState* pad = nullptr;
    const PlayerKeyConfig* config = nullptr;
    // The direction option: 0 arrows, stick and pad buttons; 1 arrows and stick; 2 pad
    // buttons; any other value reads as 0.
    int32_t option = 0;
};
