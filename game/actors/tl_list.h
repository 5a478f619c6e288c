#pragma once

// A doubly linked list of at most 256 elements whose nodes come from a fixed pool, so that
// adding and removing never allocates after InitPool. The list is a circle through a
// sentinel node; a pool node is free while one of its links is null, and unlinking a node
// clears both links, which returns it to the pool. The search for a free node starts where
// the last one ended (a cyclic cursor).

#include <cstdint>
#include <memory>

template <typename T>
class TlList {
public:
    static constexpr int32_t kPoolCapacity = 256;

    struct Node {
        T element{};
        Node* prev = nullptr;
        Node* next = nullptr;
        bool IsFree() const { return prev == nullptr || next == nullptr; }
    };

    // The pool stays empty (capacity 0) until InitPool.
    TlList() { ResetSentinel(); }
    virtual ~TlList() = default;
    TlList(const TlList&) = delete;
    TlList& operator=(const TlList&) = delete;

    // 256 zeroed nodes, cursor and count 0, an empty circle. Calling it again drops whatever
    // was listed.
    void InitPool() {
        pool_ = std::make_unique<Node[]>(kPoolCapacity);
        capacity_ = kPoolCapacity;
        cursor_ = 0;
        count_ = 0;
        ResetSentinel();
    }

    // Frees the pool: capacity, count and cursor 0, an empty circle.
    void ReleasePool() {
        pool_.reset();
        capacity_ = 0;
        cursor_ = 0;
        count_ = 0;
        ResetSentinel();
    }

    // Examines up to capacity nodes from the cursor, advancing it once per node examined;
    // the first free one, or null when every node is in use.
    Node* AllocNode() {
        for (int32_t examined = 0; examined < capacity_; ++examined) {
            Node* node = &pool_[cursor_];
            cursor_ = (cursor_ + 1) % capacity_;
            if (node->IsFree())
                return node;
        }
        return nullptr;
    }

    // Appends at the end; false (nothing listed) when the pool has no free node.
    bool PushBack(const T& element) {
        Node* node = AllocNode();
        if (!node)
            return false;
        node->element = element;
        node->prev = sentinel_.prev;
        node->next = &sentinel_;
        sentinel_.prev->next = node;
        sentinel_.prev = node;
        ++count_;
        return true;
    }

    // Unlinks a listed node (its links are cleared, so it is free again) and returns the
    // node that followed it.
    Node* Unlink(Node* node) {
        Node* following = node->next;
        node->prev->next = node->next;
        node->next->prev = node->prev;
        node->prev = nullptr;
        node->next = nullptr;
        --count_;
        return following;
    }

    // Every pool node's links cleared, count and cursor 0, an empty circle; the pool stays.
    void Clear() {
        for (int32_t i = 0; i < capacity_; ++i) {
            pool_[i].prev = nullptr;
            pool_[i].next = nullptr;
        }
        count_ = 0;
        cursor_ = 0;
        ResetSentinel();
    }

    Node* First() { return sentinel_.next; }
    Node* End() { return &sentinel_; }
    const Node* First() const { return sentinel_.next; }
    const Node* End() const { return &sentinel_; }
    bool Empty() const { return sentinel_.next == &sentinel_; }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    int32_t Cursor() const { return cursor_; }

protected:
    void ResetSentinel() {
        sentinel_.prev = &sentinel_;
        sentinel_.next = &sentinel_;
    }

    Node sentinel_;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    std::unique_ptr<Node[]> pool_;
    int32_t cursor_ = 0;
};
