// Stand-ins for the driver-neutral definitions of driver.h until driver.cpp
// exists; removed when it does.
#include <cctype>

#include "platform/drivers/driver.h"

namespace sqldb::drivers {

ProviderFailure::ProviderFailure(int32_t number, std::u16string source, std::u16string description,
                                 std::vector<ProviderError> records)
    : Failure(number, std::move(source), std::move(description)), records_(std::move(records)) {}

// Walks the text once, with i at select, j at top, d at the number and e just past it, and returns
// the statement unchanged as soon as a step does not match. "Select Top 5 * From t;" keeps "Select
// " up to j, loses "Top 5" and becomes "Select * From t Limit 5".
std::u16string RewriteTopToLimit(std::u16string_view statement) {
  auto lower = [](char16_t c) { return c < 128 ? static_cast<char16_t>(std::tolower(c)) : c; };
  size_t i = 0;
  while (i < statement.size() && statement[i] == u' ') ++i;
  const std::u16string_view select = u"select", top = u"top";
  for (size_t k = 0; k < select.size(); ++k)
    if (i + k >= statement.size() || lower(statement[i + k]) != select[k]) return std::u16string(statement);
  size_t j = i + select.size();
  if (j >= statement.size() || statement[j] != u' ') return std::u16string(statement);
  while (j < statement.size() && statement[j] == u' ') ++j;
  for (size_t k = 0; k < top.size(); ++k)
    if (j + k >= statement.size() || lower(statement[j + k]) != top[k]) return std::u16string(statement);
  size_t d = j + top.size();
  if (d >= statement.size() || statement[d] != u' ') return std::u16string(statement);
  while (d < statement.size() && statement[d] == u' ') ++d;
  size_t e = d;
  while (e < statement.size() && statement[e] >= u'0' && statement[e] <= u'9') ++e;
  if (e == d) return std::u16string(statement);
  // Trailing blanks and semicolons go first, since the Limit clause is appended at the end and
  // must stay inside the statement.
  std::u16string rest(statement.substr(e));
  while (!rest.empty() && (rest.back() == u' ' || rest.back() == u';')) rest.pop_back();
  // With nothing after the number the search gives npos, on which substr would throw, so the size
  // of rest is used instead.
  return std::u16string(statement.substr(0, j)) + std::u16string(rest.substr(rest.find_first_not_of(u' ') == std::u16string::npos ? rest.size() : rest.find_first_not_of(u' '))) +
         u" Limit " + std::u16string(statement.substr(d, e - d));
}

}  // namespace sqldb::drivers
