#include "support/soak.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "sqldb/clsSQLDB.h"
#include "sqldb/property_control.h"

namespace sqldb::soak {
namespace {

// What an operation's report said about the row.
enum Outcome { kRefused = 0, kSaved = 1, kUnknown = 2 };

std::u16string U(const std::string& text) { return FromUtf8(text); }

Variant KeyNames() { return Variant(std::vector<Variant>{Variant(u"Code")}); }

// The log of a worker of the run that the process runner started.
std::string LogPath(pid_t runner, int worker) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/sqldb-soak-" + std::to_string(runner) + "-" +
         std::to_string(worker) + ".log";
}

// The outcome a host reads from a save's result and record.
Outcome OutcomeOf(bool result, const clsSQLDB& form) {
  if (result) return kSaved;
  if (form.GetErrMsg().rfind(u"資料已存檔,", 0) == 0) return kSaved;  // stored, not re-read
  if (form.GetErrNo() == err::ConnectionLost) return kUnknown;
  return kRefused;
}

// One worker: its own connection and form, random operations until the
// deadline, one log line per operation.
class Worker {
 public:
  Worker(const Options& options, int id, std::FILE* log)
      : options_(options),
        id_(id),
        log_(log),
        random_(options.seed * 7919u + static_cast<unsigned>(id)) {}

  void Run() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options_.seconds);
    for (int n = 1; std::chrono::steady_clock::now() < deadline; ++n) {
      // A form that could not be opened whole (a lock) is opened again
      // before it is used.
      if (!open_ && !(open_ = Open())) continue;
      const unsigned r = random_() % 10;
      if (r < 4) {
        Add(n);
      } else if (r < 8) {
        Update(n);
      } else {
        Delete();
      }
      if (n % 25 == 0) Reload();
    }
  }

 private:
  // Opens a new connection and form with its bindings; false when any step
  // failed.
  bool Open() {
    try {
      cn_ = Connection::Open(options_.connection);
      form_ = std::make_unique<clsSQLDB>();
      form_->TableName(u"Soak");
      form_->IDName(KeyNames());
      if (!form_->OpenRSObj(cn_) || !form_->GetAllID()) return false;
      form_->RelativeObj(u"Code", code_, 1);
      form_->RelativeObj(u"Version", version_, 1);
      form_->RelativeObj(u"Note", note_, 1);
      return true;
    } catch (const Failure&) {
      return false;
    }
  }

  void Add(int n) {
    const std::string key = "w" + std::to_string(id_) + "-" + std::to_string(n);
    const std::string token = key + ":a";
    code_->Put(u"Text", Variant(U(key)));
    version_->Put(u"Text", Variant(u"0"));
    note_->Put(u"Text", Variant(U(token)));
    Outcome outcome = kRefused;
    int32_t number = 0;
    std::string message;
    try {
      outcome = OutcomeOf(form_->Add(), *form_);
      number = form_->GetErrNo();
      message = ToUtf8(form_->GetErrMsg());
    } catch (const Failure& f) {
      number = f.Number();  // raised before anything was written
      message = f.what();
    }
    std::fprintf(log_, "A %s %s %d %d %s\n", key.c_str(), token.c_str(), outcome, number,
                 message.c_str());
    if (outcome != kSaved) CheckNothingPending();
    if (outcome == kSaved) mine_.push_back(key);
  }

  void Update(int n) {
    try {
      const int count = form_->GetRSCount();
      if (count == 0) return;
      if (!form_->MoveTo(static_cast<int32_t>(random_() % static_cast<unsigned>(count)))) {
        std::fprintf(log_, "M %d %s\n", form_->GetErrNo(), ToUtf8(form_->GetErrMsg()).c_str());
        return;
      }
      if (form_->IsZeroRecords()) return;  // deleted by another worker
      if (!form_->Show()) {
        std::fprintf(log_, "M %d\n", form_->GetErrNo());
        return;
      }
    } catch (const Failure& f) {
      std::fprintf(log_, "M %d %s\n", f.Number(), f.what());
      return;
    }
    const RecordsetRef row = form_->GetRSObj();
    const std::string key = ToUtf8(row->GetField(Variant(u"Code")).Value().ToText());
    const int64_t version = row->GetField(Variant(u"Version")).Value().ToLongLong() + 1;
    const std::string token = "w" + std::to_string(id_) + "-" + std::to_string(n) + ":u";
    version_->Put(u"Text", Variant(U(std::to_string(version))));
    note_->Put(u"Text", Variant(U(token)));
    Outcome outcome = kRefused;
    int32_t number = 0;
    std::string message;
    try {
      outcome = OutcomeOf(form_->Update(), *form_);
      number = form_->GetErrNo();
      message = ToUtf8(form_->GetErrMsg());
    } catch (const Failure& f) {
      number = f.Number();
      message = f.what();
    }
    std::fprintf(log_, "U %s %lld %s %d %d %s\n", key.c_str(), static_cast<long long>(version),
                 token.c_str(), outcome, number, message.c_str());
    if (outcome != kSaved) CheckNothingPending();
  }

  // Deletes one of the rows this worker added with the form's Delete: finds
  // its key, then deletes the current row.
  void Delete() {
    if (mine_.empty()) return;
    const size_t at = random_() % mine_.size();
    const std::string key = mine_[at];
    Outcome outcome = kRefused;
    int32_t number = 0;
    std::string message;
    try {
      if (!form_->Find(u"Code", U(key))) {
        std::fprintf(log_, "M %d %s\n", form_->GetErrNo(), ToUtf8(form_->GetErrMsg()).c_str());
        return;
      }
      // "資料已刪除," : the row is gone, only its neighbour was not fetched.
      const bool done = form_->Delete() || form_->GetErrMsg().rfind(u"資料已刪除,", 0) == 0;
      outcome = done ? kSaved : form_->GetErrNo() == err::ConnectionLost ? kUnknown : kRefused;
      number = form_->GetErrNo();
      message = ToUtf8(form_->GetErrMsg());
    } catch (const Failure& f) {
      number = f.Number();
      message = f.what();
      outcome = f.Number() == err::ConnectionLost ? kUnknown : kRefused;
    }
    std::fprintf(log_, "D %s %d %d %s\n", key.c_str(), outcome, number, message.c_str());
    if (outcome != kSaved) CheckNothingPending();
    if (outcome == kSaved) mine_.erase(mine_.begin() + static_cast<std::ptrdiff_t>(at));
  }

  // Reads the key list again, to see what the other workers added.
  void Reload() {
    try {
      if (!form_->RecoverRS(u"", u"", false))
        std::fprintf(log_, "M %d %s\n", form_->GetErrNo(), ToUtf8(form_->GetErrMsg()).c_str());
    } catch (const Failure& f) {
      // The form keeps the key list and the row it had.
      std::fprintf(log_, "M %d %s\n", f.Number(), f.what());
    }
  }

  void CheckNothingPending() {
    const RecordsetRef row = form_->GetRSObj();
    if (row && row->State() == adStateOpen && row->EditMode() != adEditNone)
      std::fprintf(log_, "P pending-after-refusal\n");
  }

  const Options& options_;
  int id_;
  std::FILE* log_;
  std::mt19937 random_;
  ConnectionRef cn_;
  std::unique_ptr<clsSQLDB> form_;
  PropertyControlRef code_ = controls::MakeTextBox(u"txtCode"),
                     version_ = controls::MakeTextBox(u"txtVersion"),
                     note_ = controls::MakeTextBox(u"txtNote");
  std::vector<std::string> mine_;
  bool open_ = false;
};

void CreateTable(const Options& options) {
  ConnectionRef cn = Connection::Open(options.connection);
  cn->Execute(u"DROP TABLE IF EXISTS Soak");
  cn->Execute(
      u"CREATE TABLE Soak(Code varchar(16) NOT NULL PRIMARY KEY, Version int NOT NULL, Note "
      u"varchar(40))");
  for (int i = 0; i < options.seedRows; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "s%02d", i);
    cn->Execute(u"INSERT INTO Soak VALUES('" + U(key) + u"', 0, '" + U(key) + u":a')");
  }
  cn->Close();
}

struct Stored {
  int64_t version = 0;
  std::string note;
};

std::map<std::string, Stored> ReadTable(const Options& options) {
  std::map<std::string, Stored> rows;
  ConnectionRef cn = Connection::Open(options.connection);
  RecordsetRef rs = cn->Execute(u"Select Code, Version, Note From Soak");
  for (; !rs->IsEOF(); rs->MoveNext()) {
    Stored& row = rows[ToUtf8(rs->GetField(Variant(int32_t{0})).Value().ToText())];
    row.version = rs->GetField(Variant(int32_t{1})).Value().ToLongLong();
    const Variant note = rs->GetField(Variant(int32_t{2})).Value();
    row.note = note.IsNull() ? "<null>" : ToUtf8(note.ToText());
  }
  return rows;
}

struct UpdateEntry {
  int64_t version;
  std::string token;
  int outcome;
};

void Mismatch(Report& report, std::string what) {
  ++report.mismatches;
  if (report.details.size() < 20) report.details.push_back(std::move(what));
}

void Check(const Options& options, pid_t runner, Report& report) {
  std::map<std::string, int> added;
  std::set<std::string> deleted, unknown;
  std::map<std::string, std::vector<UpdateEntry>> updates;
  std::set<std::string> refusedTokens;
  for (int w = 0; w < options.workers; ++w) {
    std::ifstream in(LogPath(runner, w));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string kind, key, token;
      int outcome = 0;
      int32_t number = 0;
      int64_t version = 0;
      fields >> kind;
      if (kind == "A") {
        fields >> key >> token >> outcome >> number;
        added[key] = outcome;
      } else if (kind == "U") {
        fields >> key >> version >> token >> outcome >> number;
        updates[key].push_back({version, token, outcome});
        if (outcome == kRefused) refusedTokens.insert(token);
        if (outcome == kUnknown) unknown.insert(key);
      } else if (kind == "D") {
        fields >> key >> outcome >> number;
        if (outcome == kSaved) deleted.insert(key);
        if (outcome == kUnknown) unknown.insert(key);
      } else if (kind == "M") {
        fields >> number;
        outcome = kRefused;
      } else if (kind == "P") {
        Mismatch(report,
                 "worker " + std::to_string(w) + ": an edit stayed pending after a refused save");
        continue;
      } else {
        continue;
      }
      ++report.operations;
      if (outcome == kSaved) ++report.saved;
      if (outcome != kSaved) ++report.refusals[number];
    }
  }

  const std::map<std::string, Stored> table = ReadTable(options);
  for (const auto& [key, outcome] : added) {
    if (outcome == kUnknown || unknown.count(key)) continue;
    const bool expected = outcome == kSaved && !deleted.count(key);
    if (expected != (table.count(key) > 0))
      Mismatch(report, "row " + key +
                           (expected ? " reported saved is not in the table"
                                     : " reported refused or deleted is in the table"));
  }
  for (int i = 0; i < options.seedRows; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "s%02d", i);
    if (!table.count(key)) Mismatch(report, std::string("seed row ") + key + " is gone");
  }
  for (const auto& [key, row] : table) {
    if (key[0] != 's' && !added.count(key)) Mismatch(report, "row " + key + " was never added");
    if (refusedTokens.count(row.note))
      Mismatch(report, "row " + key + " holds refused update " + row.note);
    if (unknown.count(key)) continue;
    std::vector<UpdateEntry> saved;
    for (const UpdateEntry& u : updates[key])
      if (u.outcome == kSaved) saved.push_back(u);
    std::sort(saved.begin(), saved.end(),
              [](const auto& a, const auto& b) { return a.version < b.version; });
    for (size_t i = 1; i < saved.size(); ++i)
      if (saved[i].version == saved[i - 1].version)
        Mismatch(report, "row " + key + ": version " + std::to_string(saved[i].version) +
                             " written twice (" + saved[i - 1].token + ", " + saved[i].token + ")");
    const int64_t version = saved.empty() ? 0 : saved.back().version;
    const std::string note = saved.empty() ? key + ":a" : saved.back().token;
    if (row.version != version || row.note != note)
      Mismatch(report, "row " + key + " holds version " + std::to_string(row.version) + " '" +
                           row.note + "', the last saved update was version " +
                           std::to_string(version) + " '" + note + "'");
  }
}

}  // namespace

std::string Report::Summary() const {
  std::string out = "operations " + std::to_string(operations) + ", saved " +
                    std::to_string(saved) + ", mismatches " + std::to_string(mismatches) + "\n";
  for (const auto& [number, count] : refusals)
    out += "  refused " + std::to_string(count) + " x number " + std::to_string(number) + "\n";
  for (const std::string& d : details) out += "  mismatch: " + d + "\n";
  return out;
}

Report Run(const Options& options) {
  CreateTable(options);
  const pid_t runner = getpid();
  std::vector<pid_t> children;
  for (int w = 0; w < options.workers; ++w) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      int status = 0;
      std::FILE* log = std::fopen(LogPath(runner, w).c_str(), "w");
      if (!log) _exit(2);
      try {
        Worker(options, w, log).Run();
      } catch (...) {
        std::fprintf(log, "P worker-failed\n");
        status = 1;
      }
      std::fclose(log);
      _exit(status);  // the parent's handles and exit handlers are the parent's
    }
    if (pid > 0) children.push_back(pid);
  }
  Report report;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      Mismatch(report, "a worker ended abnormally");
  }
  Check(options, runner, report);
  // The logs of a run with mismatches stay for reading.
  for (int w = 0; w < options.workers; ++w) {
    if (report.mismatches == 0) std::remove(LogPath(runner, w).c_str());
  }
  if (report.mismatches > 0)
    report.details.push_back("logs kept: " + LogPath(runner, 0) + " and the others");
  return report;
}

}  // namespace sqldb::soak
