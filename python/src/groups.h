// Lock groups: calls into the library run without the interpreter lock, so
// that other Python threads go on while a call waits (a database lock held by
// another connection, a slow server). The library's objects are used from one
// thread at a time, so calls on objects that share state still run one at a
// time: every Python object belongs to a group, the objects a call links (an
// argument handed to a member, an object a member hands out) end up in one
// group, and a call holds its group's lock. A connection, what was opened on
// it, the forms it was handed to and their controls are one group; objects of
// two unrelated connections run in parallel.
//
// A group's lock is only ever taken without the interpreter lock, and nothing
// that holds it touches a Python object, so the two locks cannot deadlock.
#pragma once

#include <memory>
#include <mutex>
#include <span>

namespace sqldb::python {

class Group;
using GroupRef = std::shared_ptr<Group>;

class Group {
 public:
  static GroupRef Make() { return std::make_shared<Group>(); }

  // The group this one was joined into, or none while it is a root.
  GroupRef parent;
  std::mutex mutex;  // taken on the root only
};

// Holds the lock of a group's root (and of every group joined into it) for
// its lifetime. Call without the interpreter lock. A thread that already
// holds the group's lock passes through.
class GroupLock {
 public:
  explicit GroupLock(const GroupRef& group);
  ~GroupLock();
  GroupLock(const GroupLock&) = delete;
  GroupLock& operator=(const GroupLock&) = delete;

 private:
  GroupRef root_;
  bool owned_ = false;
};

// Puts the groups of others into the group of target, waiting for any call
// that holds one of them. Call without the interpreter lock and without a
// group's lock.
void Join(const GroupRef& target, std::span<const GroupRef> others);

// Releases a reference that may be the last one to a library object: its
// destructor (a record set that finalises its statements, a form that closes
// its record sets) runs under the group's lock, waiting without the
// interpreter lock when a call of the group is running.
void DropUnderLock(std::shared_ptr<void> object, const GroupRef& group) noexcept;

}  // namespace sqldb::python
