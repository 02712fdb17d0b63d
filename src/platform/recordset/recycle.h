// Record sets handed out anew for every fetch of a current row, without
// allocating and building a record set each time.
#pragma once

#include <memory>
#include <vector>

#include "sqldb/recordset.h"

namespace sqldb::detail {

// A record set given out by Take is an ordinary new, closed record set.
// When the last reference to it goes and nothing else refers to its
// insides either (no Field or Property handle), it is put back into the
// state of a new one and kept for the next Take, with the memory of its
// texts and lists. Every Take is a shared_ptr of its own, so a weak_ptr to
// an earlier record set never refers to a later one, even at the same
// address. Record sets that outlive the pool are simply freed.
class RecordsetPool : public std::enable_shared_from_this<RecordsetPool> {
 public:
  static std::shared_ptr<RecordsetPool> Make();
  RecordsetPool(const RecordsetPool&) = delete;
  RecordsetPool& operator=(const RecordsetPool&) = delete;

  std::shared_ptr<Recordset> Take();

 private:
  RecordsetPool() = default;
  // The last reference to recordset went: keep it or free it. Never fails.
  void Give(Recordset* recordset) noexcept;

  std::vector<std::unique_ptr<Recordset>> spare_;
};

}  // namespace sqldb::detail
