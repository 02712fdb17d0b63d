#include "platform/recordset/recycle.h"

#include "platform/recordset/core.h"

namespace sqldb::detail {
namespace {
// Two are enough for a form: the row shown and the one being fetched.
constexpr size_t kSpares = 2;
}  // namespace

std::shared_ptr<RecordsetPool> RecordsetPool::Make() {
  return std::shared_ptr<RecordsetPool>(new RecordsetPool());
}

std::shared_ptr<Recordset> RecordsetPool::Take() {
  std::unique_ptr<Recordset> recordset;
  if (spare_.empty()) {
    recordset = std::make_unique<Recordset>();
  } else {
    recordset = std::move(spare_.back());
    spare_.pop_back();
  }
  std::weak_ptr<RecordsetPool> pool = weak_from_this();
  std::shared_ptr<Recordset> out(recordset.get(), [pool](Recordset* r) noexcept {
    if (const std::shared_ptr<RecordsetPool> keeper = pool.lock()) {
      keeper->Give(r);
    } else {
      delete r;
    }
  });
  recordset.release();
  return out;
}

void RecordsetPool::Give(Recordset* recordset) noexcept {
  std::unique_ptr<Recordset> owned(recordset);
  RecordsetCore& core = owned->Core();
  // A Field or Property handle still reads this record set's rows.
  if (spare_.size() >= kSpares || core.weak_from_this().use_count() != 1) return;
  try {
    spare_.reserve(kSpares);
    core.Recycle();
    spare_.push_back(std::move(owned));
  } catch (...) {
    // Out of memory: the record set is freed instead.
  }
}

}  // namespace sqldb::detail
