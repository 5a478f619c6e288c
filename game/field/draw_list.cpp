/*
 * Collects pointers to drawable nodes, orders them and draws them. Draw follows the list's order,
 * so nodes are added first, then sorted, then drawn. The operations here hold a Guard, so with
 * locking on they exclude one another. Sorting relinks the ring's own nodes and copies nothing.
 */
#include "game/field/draw_list.h"

#include "render/render_context.h"

class DrawList::Guard {
public:
    explicit Guard(DrawList& list) : list_(list) {
        if (list_.useLock_)
            list_.lock_.lock();
        // Set after locking and cleared before unlocking, so with locking on the flag changes only
        // under the lock.
        list_.busy_ = true;
    }
    ~Guard() {
        list_.busy_ = false;
        if (list_.useLock_)
            list_.lock_.unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    DrawList& list_;
};

namespace {

using Node = TlList<DrawListNode*>::Node;

// Merges two sorted chains of next links: the first head goes first only when its key is
// greater, so equal keys take the second chain's node first.
Node* Merge(Node* first, Node* second) {
    Node head;
    Node* tail = &head;
    while (first && second) {
        if (first->element->Compare(*second->element) < 0) {
            tail->next = first;
            first = first->next;
        } else {
            tail->next = second;
            second = second->next;
        }
        tail = tail->next;
    }
    tail->next = first ? first : second;
    return head.next;
}

// Sorts a null-terminated chain; its first half holds ceil(n / 2) nodes. The recursion is
// at most log2(256) + 1 deep.
Node* MergeSort(Node* chain) {
    if (!chain || !chain->next)
        return chain;
    Node* slow = chain;
    // The head start leaves slow on the first of two nodes; starting level would cut off an empty
    // half and recurse forever.
    Node* fast = chain->next;
    while (fast && fast->next) {
        slow = slow->next;
        fast = fast->next->next;
    }
    Node* second = slow->next;
    slow->next = nullptr;
    return Merge(MergeSort(chain), MergeSort(second));
}

}  // namespace

bool DrawList::Add(DrawListNode* node) {
    Guard guard(*this);
    return PushBack(node);
}

void DrawList::Clear() {
    Guard guard(*this);
    // The qualified name reaches the base class; a plain call would recurse.
    TlList<DrawListNode*>::Clear();
}

void DrawList::Sort() {
    Guard guard(*this);
    if (Empty())
        return;
    // Opens the ring so that the merge sees a null end. Merging maintains only the next links, so
    // prev is rebuilt below before the ring closes.
    sentinel_.prev->next = nullptr;
    Node* first = MergeSort(sentinel_.next);
    sentinel_.next = first;
    Node* previous = &sentinel_;
    Node* node = first;
    while (node) {
        node->prev = previous;
        previous = node;
        node = node->next;
    }
    previous->next = &sentinel_;
    sentinel_.prev = previous;
}

void DrawList::Draw(RenderContext& context, CameraManager& camera, TextureImage* shadowTexture) {
    context.SetBlendMode(0);
    context.SetUseTexture(1);
    SetUVMatrix(Matrix44::GetIdentity());
    Guard guard(*this);
    // All shadows go first, so no shadow is drawn after a node's own image.
    for (Node* node = First(); node != End(); node = node->next)
        node->element->DrawShadow(context, shadowTexture);
    for (Node* node = First(); node != End(); node = node->next)
        node->element->Draw(context, camera);
}
