// The search box: the first key that begins with what was typed, letter
// case ignored where the database ignores it in a Like (SQLite, for ASCII
// letters, and SQL Server; not PostgreSQL).
//
// The object's Find compares whole values or finds a value anywhere in the
// key, so a beginning is found in two steps: where the key list is in the
// order of the searched field, the first key at or after the typed text
// (">="), which begins with it whenever any key does; otherwise, or where
// case is ignored, the first key that holds the text (mode 8), taken when it
// begins with it. A key found that does not begin with the text is not a
// hit: the form goes back to the row it was on.
#include <QLocale>
#include <QLineEdit>

#include "sqldb/qt/qvariant_conversion.h"
#include "sqldb/qt/record_navigator.h"

namespace sqldb::qt {
namespace {

char16_t FoldAscii(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool HasAsciiLetters(const std::u16string& text) {
  for (char16_t c : text) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
  }
  return false;
}

bool IsNumberType(DataTypeEnum type) {
  switch (type) {
    case adSmallInt: case adInteger: case adSingle: case adDouble: case adCurrency:
    case adDecimal: case adTinyInt: case adUnsignedTinyInt: case adUnsignedSmallInt:
    case adUnsignedInt: case adBigInt: case adUnsignedBigInt: case adNumeric:
      return true;
    default:
      return false;
  }
}

// Whether the order clause sorts by field first, ascending.
bool OrderedBy(std::u16string order, const std::u16string& field) {
  for (char16_t& c : order) c = FoldAscii(c);
  std::u16string name = field;
  for (char16_t& c : name) c = FoldAscii(c);
  size_t at = 0;
  while (at < order.size() && order[at] == u' ') ++at;
  if (order.compare(at, name.size(), name) != 0) return false;
  at += name.size();
  const std::u16string rest = order.substr(at, order.find(u',', at) == std::u16string::npos
                                                   ? std::u16string::npos
                                                   : order.find(u',', at) - at);
  return rest.find(u"desc") == std::u16string::npos &&
         (rest.empty() || rest[0] == u' ' || rest[0] == u',');
}

}  // namespace

bool RecordNavigator::StartsWith(const std::u16string& key, const std::u16string& prefix) const {
  if (key.size() < prefix.size()) return false;
  const std::u16string dbms = connection_ ? connection_->DbmsName() : std::u16string();
  if (dbms == u"PostgreSQL") return key.compare(0, prefix.size(), prefix) == 0;
  if (dbms == u"SQLite") {
    for (size_t i = 0; i < prefix.size(); ++i) {
      if (FoldAscii(key[i]) != FoldAscii(prefix[i])) return false;
    }
    return true;
  }
  return ToQString(key).startsWith(ToQString(prefix), Qt::CaseInsensitive);
}

bool RecordNavigator::SearchPrefix(const std::u16string& wanted) {
  RecordsetRef row = form_.GetRSObj();
  auto current = [&]() -> std::u16string {
    row = form_.GetRSObj();
    if (!row || row->IsEOF() || row->IsBOF()) return {};
    const Variant v = row->GetField(Variant(searchField_)).Value();
    return v.IsNull() ? std::u16string() : v.ToText();
  };
  bool number = false;
  try {
    number = row && IsNumberType(row->GetField(Variant(searchField_)).Type());
  } catch (const Failure&) {
  }
  if (number) return form_.Find(searchField_, wanted);  // a number is found whole
  const bool foldsCase = !connection_ || connection_->DbmsName() != u"PostgreSQL";
  const bool ordered = OrderedBy(form_.OrderClause(), searchField_);
  auto refused = [&] { return form_.GetErrNo() != 0 || !form_.GetErrMsg().empty(); };
  auto atOrAfter = [&](const std::u16string& probe) {
    return form_.Find(searchField_, probe, 6) && StartsWith(current(), wanted);
  };
  if (ordered && !(foldsCase && HasAsciiLetters(wanted))) {
    if (atOrAfter(wanted)) return true;
    if (refused()) return false;
  }
  if (form_.Find(searchField_, wanted, 8) && StartsWith(current(), wanted)) return true;
  if (refused() || !ordered || !foldsCase || !HasAsciiLetters(wanted)) return false;
  // The first key holding the text is not one that begins with it (AC05
  // before C05): in key order, the beginning as typed and in capitals.
  if (atOrAfter(wanted)) return true;
  std::u16string upper = wanted;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper != wanted && !refused() && atOrAfter(upper);
}

void RecordNavigator::Search(const QString& text) {
  const std::u16string wanted = FromQString(text.trimmed());
  if (wanted.empty() || adding_ || !MayLeaveRow()) return;
  const int32_t before = form_.GetRSPosition();
  bool found = false;
  try {
    found = SearchPrefix(wanted);
  } catch (const Failure& failure) {
    ReportFailure(failure);
    UpdateState();
    emit keysReloaded();
    return;
  }
  // A search that misses reads the key list again: the grid follows.
  emit keysReloaded();
  if (found) {
    if (ShowRow()) SetStatus({}, false);
    return;
  }
  const bool failure = form_.GetErrNo() != 0 || !form_.GetErrMsg().empty();
  const QString message =
      failure ? ErrorText()
              : QStringLiteral("找不到%1以「%2」開頭的資料。")
                    .arg(LabelOfField(searchField_), ToQString(wanted));
  // A key found that does not begin with the text moved the form: back to
  // the row it was on.
  if (!failure && before > 0 && form_.GetRSPosition() != before) {
    try {
      form_.MoveTo(before - 1);
    } catch (const Failure&) {
    }
  }
  ShowRow();
  SetStatus(message, true);
  emit failed(message);
}

}  // namespace sqldb::qt
