/*
 * Runs loader nodes in order on the task worker. Adding a node links it at the tail under the
 * lock, and the pump then steps from the head until the list is empty. A node stays at the head
 * while it runs and is unlinked and deleted afterwards, except that a package node followed by
 * others passes from the list to current_ and lives until its package is closed. A failing node
 * empties the whole list.
 */
#include "runtime/loader_queue.h"

#include "runtime/async_task.h"

namespace {

// The posted task carries the queue it pumps as its one word.
void PumpQueueTask(uintptr_t queue) {
    // The word is the raw queue pointer given by PostPump, so the queue must outlive every posted
    // pump.
    reinterpret_cast<TlLoaderQueue*>(queue)->Pump();
}

}  // namespace

TlLoaderQueue::~TlLoaderQueue() {
    Clear();
}

// The caller holds lock_. The node must not be in a list already, because its link is overwritten
// here.
void TlLoaderQueue::LinkLocked(TlLoaderNode* node) {
    node->next_ = nullptr;
    node->queue_ = this;
    if (tail_ != nullptr) {
        tail_->next_ = node;
    } else {
        // Release pairs with the acquire load in Step, which reads the head without the lock and
        // must see the node's fields complete.
        head_.store(node, std::memory_order_release);
    }
    tail_ = node;
}

void TlLoaderQueue::PostPump() {
    // Every append posts a pump; one that finds the queue drained returns at once.
    CAsynTask::Post(AsThreadFunction(&PumpQueueTask), 1, this);
}

void TlLoaderQueue::Append(TlLoaderNode* node) {
    if (node == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    LinkLocked(node);
}

void TlLoaderQueue::Push(TlLoaderNode* node) {
    if (node == nullptr) {
        return;
    }
    Append(node);
    PostPump();
}

void TlLoaderQueue::PushBatch(std::span<TlLoaderNode* const> nodes) {
    bool linked = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (TlLoaderNode* node : nodes) {
            if (node != nullptr) {
                LinkLocked(node);
                linked = true;
            }
        }
    }
    // An empty batch, or one of null entries only, posts nothing.
    if (linked) {
        PostPump();
    }
}

void TlLoaderQueue::InsertNext(TlLoaderNode* node) {
    if (node == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    TlLoaderNode* running = head_.load(std::memory_order_relaxed);
    if (running == nullptr) {
        LinkLocked(node);
        return;
    }
    node->queue_ = this;
    node->next_ = running->next_;
    running->next_ = node;
    // Without this, the next append would write over running->next_ and lose the inserted node.
    if (tail_ == running) {
        tail_ = node;
    }
}

bool TlLoaderQueue::HasOpenPackage() const {
    std::lock_guard<std::mutex> guard(lock_);
    return current_ != nullptr;
}

void TlLoaderQueue::ClosePackage() {
    TlLoaderPacageNode* package;
    {
        // Only the pointer is taken under the lock. Close runs after it is released, so it may use
        // the queue without deadlocking on the non-recursive mutex.
        std::lock_guard<std::mutex> guard(lock_);
        package = current_;
        current_ = nullptr;
    }
    if (package != nullptr) {
        package->Close();
        delete package;
    }
}

void TlLoaderQueue::Pump() {
    while (!Step()) {
    }
}

bool TlLoaderQueue::Step() {
    TlLoaderNode* node = head_.load(std::memory_order_acquire);
    if (node == nullptr) {
        return true;
    }
    // Published before the head can turn empty; cleared once this step is wholly done.
    stepping_.store(true, std::memory_order_relaxed);
    const bool empty = RunHead(node);
    stepping_.store(false, std::memory_order_release);
    return empty;
}

bool TlLoaderQueue::RunHead(TlLoaderNode* node) {
    const int32_t type = node->GetType();
    // A close node is not executed and leaves the last result as it was.
    const bool runs = type != TlLoaderNode::kTypeClose;
    int32_t result = 0;
    if (!runs) {
        ClosePackage();
    } else {
        node->Execute();
        result = node->GetResult();
        if (result != 0) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                lastResult_.store(result, std::memory_order_release);
            }
            // Deletes this node too: it is still the head.
            ClearNodes();
            return true;
        }
        // A package becomes current only after its Execute succeeded. One that fails is still just
        // a list node, so ClearNodes deletes it once and never opens or closes it.
        if (type == TlLoaderNode::kTypePackage) {
            TlLoaderPacageNode* previous;
            auto* package = static_cast<TlLoaderPacageNode*>(node);
            {
                std::lock_guard<std::mutex> guard(lock_);
                previous = current_;
                current_ = package;
            }
            if (previous != nullptr) {
                previous->Close();
                delete previous;
            }
            package->Open();
        }
    }

    // Advance. When this node is the last one, the open package is closed first, while the
    // head still shows work, so that a reader who sees the queue empty finds nothing left
    // running on the package's target. A node appended meanwhile simply runs next.
    bool nodeIsCurrent = false;
    bool empty = false;
    // At most two rounds: the first may take the current package away to close it, and the second
    // then finds none and advances. The link is read again each round to catch a node appended
    // during Close.
    for (;;) {
        TlLoaderPacageNode* closing = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (runs) {
                lastResult_.store(result, std::memory_order_release);
            }
            TlLoaderNode* next = node->next_;
            if (next == nullptr && current_ != nullptr) {
                closing = current_;
                current_ = nullptr;
            } else {
                if (next == nullptr) {
                    tail_ = nullptr;
                }
                // With P, A, close queued, P is unlinked here but kept as current_; A runs and is
                // deleted, then the close node deletes P.
                nodeIsCurrent = current_ == node;
                head_.store(next, std::memory_order_release);
                empty = next == nullptr;
                break;
            }
        }
        closing->Close();
        // If the package is the running node itself, the next round still reads its link, so its
        // deletion waits until after the loop.
        if (closing != node) {
            delete closing;
        }
    }
    if (!nodeIsCurrent) {
        delete node;
    }
    return empty;
}

void TlLoaderQueue::Clear() {
    stepping_.store(true, std::memory_order_relaxed);
    ClearNodes();
    stepping_.store(false, std::memory_order_release);
}

// Kept apart from Clear because RunHead calls it in the middle of a step, where lowering stepping_
// would show the queue as empty too early.
void TlLoaderQueue::ClearNodes() {
    ClosePackage();
    TlLoaderNode* chain;
    {
        std::lock_guard<std::mutex> guard(lock_);
        chain = head_.load(std::memory_order_relaxed);
        tail_ = nullptr;
        head_.store(nullptr, std::memory_order_release);
    }
    while (chain != nullptr) {
        TlLoaderNode* next = chain->next_;
        delete chain;
        chain = next;
    }
}

TlLoaderQueue& GetLoaderQueue() {
    static TlLoaderQueue queue;
    return queue;
}
