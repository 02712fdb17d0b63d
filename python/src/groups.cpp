#include "groups.h"

#include <Python.h>

#include <utility>
#include <vector>

namespace sqldb::python {
namespace {

// Guards every Group::parent. Held only for a few pointer steps.
std::mutex& Links() {
  static std::mutex links;
  return links;
}

// The root this thread holds the lock of, if any: a release inside a call of
// the group (a destructor run by the library) must not wait for itself.
thread_local Group* t_held = nullptr;

GroupRef RootLocked(GroupRef g) {
  while (g->parent) g = g->parent;
  return g;
}

GroupRef Root(const GroupRef& g) {
  std::lock_guard<std::mutex> links(Links());
  return RootLocked(g);
}

bool IsRoot(const GroupRef& g) {
  std::lock_guard<std::mutex> links(Links());
  return !g->parent;
}

}  // namespace

GroupLock::GroupLock(const GroupRef& group) {
  if (!group) return;
  for (;;) {
    GroupRef root = Root(group);
    if (t_held == root.get()) return;
    root->mutex.lock();
    // A join may have made it a member of another group meanwhile.
    if (IsRoot(root)) {
      root_ = std::move(root);
      owned_ = true;
      t_held = root_.get();
      return;
    }
    root->mutex.unlock();
  }
}

GroupLock::~GroupLock() {
  if (!owned_) return;
  t_held = nullptr;
  root_->mutex.unlock();
}

void Join(const GroupRef& target, std::span<const GroupRef> others) {
  if (!target) return;
  for (const GroupRef& other : others) {
    if (!other) continue;
    for (;;) {
      GroupRef a = Root(target), b = Root(other);
      if (a == b) break;
      // Both roots locked: no call of either group is running, and neither
      // can be joined elsewhere until the parent is set.
      std::scoped_lock both(a->mutex, b->mutex);
      std::lock_guard<std::mutex> links(Links());
      if (a->parent || b->parent) continue;
      b->parent = a;
      break;
    }
  }
}

void DropUnderLock(std::shared_ptr<void> object, const GroupRef& group) noexcept {
  if (!object) return;
  if (!group) {
    object.reset();
    return;
  }
  GroupRef root = Root(group);
  if (t_held == root.get()) {
    object.reset();
    return;
  }
  if (root->mutex.try_lock()) {
    bool root_still = IsRoot(root);
    if (root_still) {
      t_held = root.get();
      object.reset();
      t_held = nullptr;
    }
    root->mutex.unlock();
    if (root_still) return;
  }
  // A call of the group is running: wait for it without the interpreter lock
  // (while the interpreter shuts down no other thread runs, so keep it).
  const bool release = PyGILState_Check() && !_Py_IsFinalizing();
  PyThreadState* state = release ? PyEval_SaveThread() : nullptr;
  {
    GroupLock lock(group);
    object.reset();
  }
  if (state) PyEval_RestoreThread(state);
}

}  // namespace sqldb::python
