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
    } else if (v.IsArray()) {  // bytes
      for (const Variant& b : v.Elements()) text += static_cast<char16_t>(b.ToLong() + 0x100);
    } else {
      text += static_cast<char16_t>(static_cast<int>(v.Type()) + 0x20);  // 1 and '1' differ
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
                                       const Connection& connection,
                                       std::vector<Variant>& parameters) const {
  parameters.clear();
  std::vector<std::u16string> select;
  for (const std::u16string& c : columns_) select.push_back(connection.QuoteName(c));
  for (const std::u16string& k : keyFields_) {
    if (std::none_of(columns_.begin(), columns_.end(), [&](const auto& c) { return SameName(c, k); }))
      select.push_back(connection.QuoteName(k));
  }
  std::vector<std::u16string> names;
  for (const std::u16string& k : keyFields_) names.push_back(connection.QuoteName(k));
  // A page is read by its keys, each bound as a parameter. A full page of
  // keys always makes the same text, which the driver keeps prepared; a
  // short page repeats its last key to the same length.
  std::vector<const std::vector<Variant>*> bound;
  bool nullKey = false;
  for (const auto& key : keys) {
    if (std::any_of(key.begin(), key.end(), [](const Variant& v) { return v.IsNull() || v.IsEmpty(); })) {
      nullKey = true;  // = ? finds no Null: these are looked for with Is Null
    } else {
      bound.push_back(&key);
    }
  }
  std::u16string where;
  if (!bound.empty()) {
    while (bound.size() < static_cast<size_t>(kPageRows)) bound.push_back(bound.back());
    if (names.size() == 1) {
      where = names[0] + u" In (";
      for (size_t i = 0; i < bound.size(); ++i) {
        where += i == 0 ? u"?" : u",?";
        parameters.push_back((*bound[i])[0]);
      }
      where += u")";
    } else {
      for (size_t i = 0; i < bound.size(); ++i) {
        where += i == 0 ? u"(" : u" Or (";
        for (size_t k = 0; k < names.size(); ++k) {
          where += (k == 0 ? u"" : u" And ") + names[k] + u"=?";
          parameters.push_back((*bound[i])[k]);
        }
        where += u")";
      }
    }
  }
  if (nullKey) {
    for (const auto& key : keys) {
      if (std::none_of(key.begin(), key.end(), [](const Variant& v) { return v.IsNull() || v.IsEmpty(); }))
        continue;
      std::u16string term;
      for (size_t k = 0; k < names.size(); ++k) {
        term += k == 0 ? u"" : u" And ";
        if (key[k].IsNull() || key[k].IsEmpty()) {
          term += names[k] + u" Is Null";
        } else {
          term += names[k] + u"=?";
          parameters.push_back(key[k]);
        }
      }
      where += (where.empty() ? u"(" : u" Or (") + term + u")";
    }
  }
  if (where.empty()) return {};
  return u"Select " + Join(select) + u" From " + connection.QuoteName(form_.TableName()) + u" Where " +
         where;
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
  try {
    std::vector<Variant> parameters;
    const std::u16string statement = PageStatement(pageKeys, *connection_, parameters);
    if (statement.empty()) return;
    Recordset rs;
    rs.Open(statement, parameters, connection_, adOpenForwardOnly, adLockReadOnly);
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
      // The row's key as the database holds it, as the key list holds it.
      for (size_t k = 0; k < keyAt.size(); ++k)
        key[k] = keyAt[k] < fields.size() ? fields[keyAt[k]].StoredValue() : Variant::Null();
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
