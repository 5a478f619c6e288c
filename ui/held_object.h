#pragma once

#include <memory>
#include <type_traits>
#include <utility>

// Owns an object whose type a higher layer defines. The screen system holds such members
// (the area maps, the save-data record) with their types only declared, so it cannot name
// their destructor: the layer that hands an object over also hands over how to delete it,
// captured where the type is complete. Until an object is set the holder is empty and
// everything that would use it is skipped.
template <typename T>
class HeldObject {
public:
    HeldObject() = default;
    // Call where T is complete.
    template <typename U, typename = std::enable_if_t<std::is_same_v<U, T>>>
    explicit HeldObject(std::unique_ptr<U> object)
        : object_(object.release()), destroy_([](T* p) { delete p; }) {}
    ~HeldObject() { Reset(); }

    HeldObject(HeldObject&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)),
          destroy_(std::exchange(other.destroy_, nullptr)) {}
    HeldObject& operator=(HeldObject&& other) noexcept {
        if (this != &other) {
            Reset();
            object_ = std::exchange(other.object_, nullptr);
            destroy_ = std::exchange(other.destroy_, nullptr);
        }
        return *this;
    }
    HeldObject(const HeldObject&) = delete;
    HeldObject& operator=(const HeldObject&) = delete;

    // Deletes the object; the holder is empty afterwards.
    void Reset() {
        if (object_ != nullptr) {
            T* doomed = std::exchange(object_, nullptr);
            destroy_(doomed);
        }
        destroy_ = nullptr;
    }

    T* Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
    void (*destroy_)(T*) = nullptr;
};
