#pragma once

// The queue of loader nodes. Screens append nodes on the game thread; the queue's pump runs
// on the asynchronous task worker and executes them in order. A package node stays current
// (its package open) until a close node, the next package node or the end of the queue; a
// node that fails ends the pass, becomes the last result and every queued node is deleted.
//
// Hand-over: the lock is held only while nodes are linked or unlinked, never while a node
// runs. The last result is stored before the head moves on, and the current package is
// closed before an empty head becomes visible, so a game-thread reader that sees the queue
// empty (acquire) also sees the last node's result and no package work still running.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>

class TlLoaderQueue;

// Base of every loader node. Nodes come from the general heap (new) and are deleted by the
// queue through this base.
class TlLoaderNode {
public:
    enum Type : int32_t { kTypeNode = 0, kTypePackage = 1, kTypeClose = 2 };

    TlLoaderNode() = default;
    virtual ~TlLoaderNode() = default;
    TlLoaderNode(const TlLoaderNode&) = delete;
    TlLoaderNode& operator=(const TlLoaderNode&) = delete;

    virtual int32_t GetType() const { return kTypeNode; }
    // 0 = success; any other value is a failure code and ends the pass.
    virtual int32_t GetResult() const { return 0; }
    // The node's work; runs on the worker.
    virtual void Execute() {}

    TlLoaderQueue* GetQueue() const { return queue_; }

private:
    friend class TlLoaderQueue;
    TlLoaderNode* next_ = nullptr;
    TlLoaderQueue* queue_ = nullptr;
};

// Opens a package for the nodes after it; the queue calls Close when it stops being current.
class TlLoaderPacageNode : public TlLoaderNode {
public:
    int32_t GetType() const override { return kTypePackage; }
    virtual void Open() {}
    virtual void Close() {}
};

// Closes the current package, if any.
class TlLoaderPacageCloseNode : public TlLoaderNode {
public:
    int32_t GetType() const override { return kTypeClose; }
};

class TlLoaderQueue {
public:
    TlLoaderQueue() = default;
    ~TlLoaderQueue();
    TlLoaderQueue(const TlLoaderQueue&) = delete;
    TlLoaderQueue& operator=(const TlLoaderQueue&) = delete;

    // Game thread. Appends the node and posts the pump to the task worker. Null is ignored.
    void Push(TlLoaderNode* node);
    // Game thread. Links the whole batch in order under one lock, then posts the pump once,
    // so the worker can never find the queue empty in the middle of the batch. Null entries
    // are skipped.
    void PushBatch(std::span<TlLoaderNode* const> nodes);
    void PushBatch(std::initializer_list<TlLoaderNode*> nodes) {
        PushBatch(std::span<TlLoaderNode* const>(nodes.begin(), nodes.size()));
    }
    // Appends without posting the pump (tests and a caller that posts itself).
    void Append(TlLoaderNode* node);

    // Worker, from inside the running node's Execute: links the node directly after it.
    // Several insertions end up in reverse order, each right after the running node.
    void InsertNext(TlLoaderNode* node);

    // Runs Step while the queue has a head.
    void Pump();
    // Runs the head node; true when the queue is empty afterwards (also after a failure).
    bool Step();
    // Deletes every queued node and closes and deletes the current package. Worker only (or
    // while no pump can run); the last result stays.
    void Clear();

    // Game-thread reads. The queue counts as empty only once the step that emptied it has
    // also deleted its nodes, so nothing of a batch still runs when a screen sees it empty.
    bool IsEmpty() const {
        return head_.load(std::memory_order_acquire) == nullptr &&
               !stepping_.load(std::memory_order_acquire);
    }
    int32_t GetLastResult() const { return lastResult_.load(std::memory_order_acquire); }
    bool HasOpenPackage() const;

private:
    void LinkLocked(TlLoaderNode* node);
    void PostPump();
    // Closes and deletes the current package (outside the lock); the head stays as it is.
    void ClosePackage();
    void ClearNodes();
    // Runs one node and advances; true when the queue is empty afterwards.
    bool RunHead(TlLoaderNode* node);

    mutable std::mutex lock_;
    std::atomic<TlLoaderNode*> head_{nullptr};
    TlLoaderNode* tail_ = nullptr;
    TlLoaderPacageNode* current_ = nullptr;
    std::atomic<int32_t> lastResult_{0};
    // Set while a step or a clear is under way (worker only writes it).
    std::atomic<bool> stepping_{false};
};

// The program's one loader queue.
TlLoaderQueue& GetLoaderQueue();
