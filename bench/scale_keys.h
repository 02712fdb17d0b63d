// Loading a whole key list of the scale databases in a fresh process, ours
// (GetAllID, then the first Find on the key, which builds the Optimize
// index) or the plain loop (sqlite3_step into a std::vector), with its time
// and what it made resident.
//
// A fresh process per load (this program run again, told what to do by its
// environment) starts with none of an earlier load's pages or high-water
// mark. Resident memory is the growth of the process's anonymous pages
// (RssAnon: the heap; the pages of the file and the program are excluded);
// the high-water mark is VmHWM, set back to the resident pages just before
// the load (clear_refs), less the pages of the program's files that became
// resident meanwhile.
#pragma once

#include <cstdint>
#include <optional>

namespace sqldb::bench::scale {

enum class KeyKind : int {
  Text8,      // ID, 8 bytes of text
  Integer,    // N
  Text16,     // Code, 16 bytes of text
  Composite,  // ID and N
};
const char* KeyKindName(KeyKind kind);

struct KeyLoad {
  double seconds = 0;     // the load alone
  double cpu = 0;         // the processor time of the load (less than seconds on a loaded machine)
  double resident = 0;    // bytes resident more after the load
  double peak = 0;        // bytes above the start at the load's peak
  double sqlite = 0;      // of resident: what SQLite's own allocations grew by (its page cache)
  // After the first Find on the key column (ours only): with its index.
  double residentIndexed = 0;
  double peakIndexed = 0;
  double indexSeconds = 0;  // the first Find, which builds the index, with its fetch
  double rows = 0;        // keys loaded
};

// Runs the load in a fresh process; nothing when it failed.
std::optional<KeyLoad> LoadInChild(int64_t rows, KeyKind kind, bool plain);

// main(): the load of a child started by LoadInChild when this process is
// one (its exit code), -1 otherwise.
int RunScaleChildIfAsked();

}  // namespace sqldb::bench::scale
