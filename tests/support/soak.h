// A soak of concurrent forms on one table. Several processes, each with its
// own connection and form, add, update and delete rows of table Soak for a
// bounded time and log every operation with the result the object reported.
// Afterwards the table is checked against the logs:
//   - a row is in the table exactly when its Add was reported saved and no
//     Delete of it was reported done (nothing written that was reported
//     refused, nothing lost that was reported saved);
//   - the updates reported saved on one row form one chain of versions, no
//     version written twice (no change overwrote another unseen), and the
//     row holds the last of them;
//   - no refused update's text is in the table;
//   - after every refused operation nothing was left pending in the form.
// Used briefly by the test suite and at length by bench/soak.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sqldb::soak {

struct Options {
  std::u16string connection;  // every worker opens its own connection with it
  // When given, worker w opens its connection with connections[w % n]
  // instead (the nodes of a cluster), and a worker whose link is lost
  // reopens its form on the next one (ReopenOn).
  std::vector<std::u16string> connections;
  // The connection the table is checked through afterwards (connection
  // when empty).
  std::u16string checkConnection;
  // Run by the runner while the workers run, duringAt seconds after they
  // started (a node killed mid-run).
  std::function<void()> during;
  double duringAt = 0;
  int workers = 4;
  double seconds = 2;
  unsigned seed = 1;
  int seedRows = 20;
};

struct Report {
  int64_t operations = 0;               // adds, updates, deletes and moves tried
  int64_t saved = 0;                    // reported saved or done
  std::map<int32_t, int64_t> refusals;  // by error number
  int64_t mismatches = 0;               // must be 0
  int64_t reopened = 0;                 // forms reopened on another node
  std::vector<std::string> details;     // the first mismatches, described
  // One line of figures, then the refusals by number, then the details.
  std::string Summary() const;
};

// Drops and creates table Soak with its seed rows, runs the workers (one
// process each) and checks the table against their logs.
Report Run(const Options& options);

}  // namespace sqldb::soak
