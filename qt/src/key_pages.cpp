#include "key_pages.h"

#include <algorithm>
#include <unordered_map>

#include "sqldb/qt/qvariant_conversion.h"

namespace sqldb::qt::detail {
namespace {

bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::u16string Join(const std::vector<std::u16string>& names) {
  std::u16string out;
  for (const std::u16string& n : names) {
    if (!out.empty()) out += u",";
    out += n;
  }
  return out;
}

}  // namespace

CellKind KindOf(DataTypeEnum type) {
  switch (type) {
    case adSmallInt: case adInteger: case adSingle: case adDouble: case adCurrency:
    case adDecimal: case adTinyInt: case adUnsignedTinyInt: case adUnsignedSmallInt:
    case adUnsignedInt: case adBigInt: case adUnsignedBigInt: case adNumeric:
      return CellKind::Number;
    case adBoolean:
      return CellKind::Boolean;
    case adDate: case adDBDate: case adDBTimeStamp:
      return CellKind::Date;
    default:
      return CellKind::Text;
  }
}

std::u16string KeyText(const std::vector<Variant>& key) {
  std::u16string text;
  for (const Variant& v : key) {
    if (v.IsNull() || v.IsEmpty()) {
      text += u'\x01';
    } else {
      text += v.ToText();
    }
    text += u'\x1f';
  }
  return text;
}

void KeyPages::SetColumns(std::vector<std::u16string> columns) {
  columns_ = std::move(columns);
  pages_.clear();
  ReadKinds();
}

void KeyPages::ReadKinds() {
  kinds_.assign(columns_.size(), CellKind::Text);
  RecordsetRef row = form_.GetRSObj();
  if (!row) return;
  for (size_t c = 0; c < columns_.size(); ++c) {
    try {
      kinds_[c] = KindOf(row->GetField(Variant(columns_[c])).Type());
    } catch (const Failure&) {
      // not a column of the table: its page read will say so
    }
  }
}

CellKind KeyPages::Kind(int column) const {
  return column >= 0 && static_cast<size_t>(column) < kinds_.size()
             ? kinds_[static_cast<size_t>(column)]
             : CellKind::Text;
}

bool KeyPages::Holds(int32_t row) const {
  const int32_t first = row - row % kPageRows;
  return std::any_of(pages_.begin(), pages_.end(), [&](const Page& p) { return p.first == first; });
}

const Page& KeyPages::PageOf(int32_t row, int32_t* count) {
  const int32_t first = row - row % kPageRows;
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    if (it->first != first) continue;
    if (it != pages_.begin()) pages_.splice(pages_.begin(), pages_, it);
    return pages_.front();
  }
  Page page;
  page.first = first;
  Read(page, count);
  pages_.push_front(std::move(page));
  while (pages_.size() > kPagesKept) pages_.pop_back();
  return pages_.front();
}

void KeyPages::DropFrom(int32_t row) {
  const int32_t first = row - row % kPageRows;
  pages_.remove_if([&](const Page& p) { return p.first >= first; });
}

void KeyPages::DropPageOf(int32_t row) {
  const int32_t first = row - row % kPageRows;
  pages_.remove_if([&](const Page& p) { return p.first == first; });
}

std::u16string KeyPages::PageStatement(const std::vector<std::vector<Variant>>& keys,
                                       const Connection& connection) const {
  std::vector<std::u16string> select = columns_;
  for (const std::u16string& k : keyFields_) {
    if (std::none_of(select.begin(), select.end(), [&](const auto& c) { return SameName(c, k); }))
      select.push_back(k);
  }
  std::u16string where;
  if (keyFields_.size() == 1) {
    // One key field: a list of its values, and Is Null for a Null key.
    std::u16string list;
    bool null = false;
    for (const auto& key : keys) {
      if (key[0].IsNull()) {
        null = true;
        continue;
      }
      std::u16string literal;
      try {
        literal = connection.SqlLiteral(key[0]);
      } catch (const Failure&) {
        continue;  // a key no statement can carry: its row shows as unread
      }
      if (!list.empty()) list += u",";
      list += literal;
    }
    if (!list.empty()) where = keyFields_[0] + u" In (" + list + u")";
    if (null) where += (where.empty() ? u"" : u" Or ") + keyFields_[0] + u" Is Null";
  } else {
    for (const auto& key : keys) {
      std::u16string term;
      try {
        for (size_t i = 0; i < keyFields_.size(); ++i) {
          if (!term.empty()) term += u" And ";
          term += key[i].IsNull() ? keyFields_[i] + u" Is Null"
                                  : keyFields_[i] + u"=" + connection.SqlLiteral(key[i]);
        }
      } catch (const Failure&) {
        continue;
      }
      if (!where.empty()) where += u" Or ";
      where += u"(" + term + u")";
    }
  }
  if (where.empty()) return {};
  return u"Select " + Join(select) + u" From " + form_.TableName() + u" Where " + where;
}

void KeyPages::Read(Page& page, int32_t* count) {
  Variant keys;
  try {
    const int32_t rows = form_.GetKeysAt(page.first + 1, kPageRows, keys);
    if (count) *count = rows;
  } catch (const Failure& failure) {
    page.failure = ToQString(failure.Description());
    return;
  }
  std::vector<std::vector<Variant>> pageKeys;
  for (const Variant& row : keys.Elements()) pageKeys.push_back(row.Elements());
  if (pageKeys.empty()) return;
  if (keyFields_.size() != pageKeys.front().size()) {
    keyFields_.clear();
    for (size_t i = 0; i < pageKeys.front().size(); ++i)
      keyFields_.push_back(form_.GetIDName(static_cast<int16_t>(i)));
  }
  page.rows.resize(pageKeys.size());
  std::unordered_map<std::u16string, size_t> byKey;
  for (size_t r = 0; r < pageKeys.size(); ++r) {
    page.rows[r].key = pageKeys[r];
    page.rows[r].texts.resize(columns_.size());
    page.rows[r].values.resize(columns_.size());
    byKey.emplace(KeyText(pageKeys[r]), r);
  }
  if (RecordsetRef current = form_.GetRSObj()) {
    if (ConnectionRef cn = current->ActiveConnection()) connection_ = std::move(cn);
  }
  if (!connection_) {
    page.failure = QStringLiteral("沒有連線,讀不到這幾筆資料。");
    return;
  }
  const std::u16string statement = PageStatement(pageKeys, *connection_);
  if (statement.empty()) return;
  try {
    Recordset rs;
    rs.Open(statement, connection_, adOpenForwardOnly, adLockReadOnly);
    const Settings& settings = connection_->GetSettings();
    const size_t shown = columns_.size();
    std::vector<Field> fields;
    for (int32_t i = 0; i < rs.GetFields().Count(); ++i) fields.push_back(rs.GetField(Variant(i)));
    // Where each key field is among the columns read.
    std::vector<size_t> keyAt;
    for (const std::u16string& k : keyFields_) {
      size_t at = 0;
      while (at < fields.size() && !SameName(fields[at].Name(), k)) ++at;
      keyAt.push_back(at);
    }
    std::vector<Variant> key(keyFields_.size());
    std::vector<Variant> values(fields.size());
    for (; !rs.IsEOF(); rs.MoveNext()) {
      for (size_t i = 0; i < fields.size(); ++i) values[i] = fields[i].Value();
      for (size_t k = 0; k < keyAt.size(); ++k)
        key[k] = keyAt[k] < values.size() ? values[keyAt[k]] : Variant::Null();
      auto found = byKey.find(KeyText(key));
      if (found == byKey.end()) continue;
      PageRow& row = page.rows[found->second];
      row.found = true;
      for (size_t c = 0; c < shown && c < values.size(); ++c) {
        row.texts[c] = CellText(values[c], Kind(static_cast<int>(c)), settings);
        row.values[c] = values[c].IsNull() ? QVariant() : ToQVariant(values[c]);
      }
    }
  } catch (const Failure& failure) {
    page.failure = ToQString(failure.Description());
  }
}

QString KeyPages::CellText(const Variant& value, CellKind kind, const Settings& settings) const {
  if (value.IsNull() || value.IsEmpty() || kind == CellKind::Boolean) return {};
  QString text = ToQString(value.ToText(settings));
  if (kind == CellKind::Text) {
    // One line per row: a memo's line breaks show as spaces.
    for (QChar& c : text) {
      if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
    }
  }
  return text;
}

}  // namespace sqldb::qt::detail
