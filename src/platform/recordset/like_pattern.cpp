// Like patterns: parsing into literal runs, single-character wildcards and
// character sets, and matching them against texts (see criteria.h).
#include <optional>

#include "platform/recordset/criteria.h"
#include "platform/recordset/text_compare.h"

namespace sqldb::criteria {

namespace {

char16_t Fold(char16_t c, drivers::LikeCase rule) { return detail::FoldCase(c, rule); }
char32_t Fold32(char32_t c, drivers::LikeCase rule) {
  return c < 0x10000 ? Fold(static_cast<char16_t>(c), rule) : c;
}

bool IsAnyRun(char16_t c) { return c == u'*' || c == u'%'; }
bool IsAnyOne(char16_t c) { return c == u'?' || c == u'_'; }

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The character at text[i] (a surrogate pair is one) and its length in code units.
char32_t CharAt(std::u16string_view text, size_t i, size_t& length) {
  if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
    length = 2;
    return 0x10000 + ((char32_t{text[i]} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  length = 1;
  return text[i];
}

// Glob matching of text against pieces split at the wildcards (see
// LikePattern): the first piece starts the text, the last ends it, the
// others are found leftmost in order, which is exact for a pattern whose
// only wildcard matches any run. fold maps a text character to the folded
// form the pieces are in.
template <class Ch, class F>
bool MatchPieces(std::basic_string_view<Ch> text, const std::vector<std::basic_string<Ch>>& pieces, F fold) {
  auto sameAt = [&](size_t at, const std::basic_string<Ch>& piece) {
    for (size_t k = 0; k < piece.size(); ++k)
      if (fold(text[at + k]) != piece[k]) return false;
    return true;
  };
  if (pieces.size() == 1) return text.size() == pieces[0].size() && sameAt(0, pieces[0]);
  const auto& head = pieces.front();
  const auto& tail = pieces.back();
  if (text.size() < head.size() + tail.size()) return false;
  if (!sameAt(0, head)) return false;
  const size_t end = text.size() - tail.size();
  if (!sameAt(end, tail)) return false;
  size_t pos = head.size();
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    const auto& piece = pieces[i];
    if (piece.empty()) continue;
    const Ch first = piece[0];
    size_t at = pos;
    for (; at + piece.size() <= end; ++at)
      if (fold(text[at]) == first && sameAt(at, piece)) break;
    if (at + piece.size() > end) return false;
    pos = at + piece.size();
  }
  return true;
}

// Leftmost search of piece in text[pos, end) without folding: memchr and
// memcmp do the work.
size_t FindExact(std::string_view text, size_t pos, size_t end, std::string_view piece) {
  const size_t at = text.substr(0, end).find(piece, pos);
  return at == std::string_view::npos ? end + 1 : at;
}

bool MatchExactUtf8(std::string_view text, const std::vector<std::string>& pieces) {
  if (pieces.size() == 1) return text == pieces[0];
  const std::string_view head = pieces.front(), tail = pieces.back();
  if (text.size() < head.size() + tail.size()) return false;
  if (text.substr(0, head.size()) != head) return false;
  const size_t end = text.size() - tail.size();
  if (text.substr(end) != tail) return false;
  size_t pos = head.size();
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    if (pieces[i].empty()) continue;
    const size_t at = FindExact(text, pos, end, pieces[i]);
    if (at > end) return false;
    pos = at + pieces[i].size();
  }
  return true;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

LikePattern::LikePattern(std::u16string_view pattern, drivers::LikeCase rule) : rule_(rule) {
  std::vector<Atom> atoms;
  for (size_t i = 0; i < pattern.size();) {
    const char16_t c = pattern[i];
    if (IsAnyRun(c)) {
      atoms.push_back(Atom{Atom::Run, 0, 0});
      ++i;
      continue;
    }
    if (IsAnyOne(c)) {
      atoms.push_back(Atom{Atom::One, 0, 0});
      simple_ = false;
      ++i;
      continue;
    }
    if (c == u'[') {
      // A set: [abc], [a-z], [!a-z] or [^a-z]; the first ] after at least
      // one character closes it. A [ that nothing closes stands for itself.
      size_t j = i + 1;
      bool negated = false;
      if (j + 1 < pattern.size() && (pattern[j] == u'!' || pattern[j] == u'^') && pattern[j + 1] != u']') {
        negated = true;
        ++j;
      }
      const size_t close = j < pattern.size() ? pattern.find(u']', j + 1) : std::u16string_view::npos;
      if (close != std::u16string_view::npos) {
        Set set;
        set.negated = negated;
        for (size_t k = j; k < close;) {
          size_t length = 0;
          const char32_t low = CharAt(pattern.substr(0, close), k, length);
          k += length;
          char32_t high = low;
          if (k + 1 < close && pattern[k] == u'-') {
            high = CharAt(pattern.substr(0, close), k + 1, length);
            k += 1 + length;
          }
          // A range written backwards ([z-a]) holds nothing.
          set.ranges.push_back(Range{low, high, Fold32(low, rule), Fold32(high, rule)});
        }
        const bool one = !negated && set.ranges.size() == 1 && set.ranges[0].low == set.ranges[0].high;
        if (one) {
          atoms.push_back(Atom{Atom::Char, Fold32(set.ranges[0].low, rule), 0});  // [*], [?], [[]: the character
        } else {
          sets_.push_back(std::move(set));
          atoms.push_back(Atom{Atom::InSet, 0, sets_.size() - 1});
          simple_ = false;
        }
        i = close + 1;
        continue;
      }
    }
    size_t length = 0;
    const char32_t ch = CharAt(pattern, i, length);
    atoms.push_back(Atom{Atom::Char, Fold32(ch, rule), 0});
    i += length;
  }
  path_ = !simple_ ? Path::Atoms
          : rule == drivers::LikeCase::Exact ? Path::ExactPieces
          : rule == drivers::LikeCase::Ascii ? Path::AsciiPieces
                                              : Path::WidePieces;
  if (simple_) {
    // Runs of characters between the wildcards, matched by the fast path.
    pieces_.emplace_back();
    for (const Atom& atom : atoms) {
      if (atom.kind == Atom::Run) {
        pieces_.emplace_back();
      } else if (atom.c < 0x10000) {
        pieces_.back() += static_cast<char16_t>(atom.c);
      } else {
        pieces_.back() += static_cast<char16_t>(0xD800 + ((atom.c - 0x10000) >> 10));
        pieces_.back() += static_cast<char16_t>(0xDC00 + ((atom.c - 0x10000) & 0x3FF));
      }
    }
    if (rule != drivers::LikeCase::Broad)
      for (const std::u16string& piece : pieces_) pieces8_.push_back(ToUtf8(piece));
  } else {
    atoms_ = std::move(atoms);
  }
}

bool LikePattern::AtomMatches(const Atom& atom, char32_t c) const {
  switch (atom.kind) {
    case Atom::Char: return Fold32(c, rule_) == atom.c;
    case Atom::One: return true;
    case Atom::InSet: {
      const Set& set = sets_[atom.set];
      const char32_t folded = Fold32(c, rule_);
      bool in = false;
      for (const Range& r : set.ranges) {
        in = (c >= r.low && c <= r.high) || (folded >= r.foldedLow && folded <= r.foldedHigh);
        if (in) break;
      }
      return in != set.negated;
    }
    case Atom::Run: break;
  }
  return false;
}

// Wildcard matching with a return to the last run wildcard: a character
// that does not fit lets that run take one character more. Exact for
// patterns whose other parts each match one character.
bool LikePattern::MatchAtoms(std::u16string_view text) const {
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t p = 0, t = 0;
  size_t runAt = kNone, runText = 0;
  while (t < text.size()) {
    size_t length = 0;
    const char32_t c = CharAt(text, t, length);
    if (p < atoms_.size() && atoms_[p].kind == Atom::Run) {
      runAt = p++;
      runText = t;
      continue;
    }
    if (p < atoms_.size() && AtomMatches(atoms_[p], c)) {
      ++p;
      t += length;
      continue;
    }
    if (runAt == kNone) return false;
    p = runAt + 1;
    size_t skipped = 0;
    CharAt(text, runText, skipped);
    runText += skipped;
    t = runText;
  }
  while (p < atoms_.size() && atoms_[p].kind == Atom::Run) ++p;
  return p == atoms_.size();
}

bool LikePattern::Matches(std::u16string_view text) const {
  if (!simple_) return MatchAtoms(text);
  return MatchPieces(text, pieces_, [this](char16_t c) { return Fold(c, rule_); });
}

bool LikePattern::MatchesUtf8(std::string_view text) const {
  switch (path_) {
    case Path::ExactPieces: return MatchExactUtf8(text, pieces8_);
    case Path::AsciiPieces: return MatchPieces(text, pieces8_, FoldAscii);
    case Path::WidePieces: break;
    case Path::Atoms: return MatchAtoms(FromUtf8(text));
  }
  return Matches(FromUtf8(text));
}

}  // namespace sqldb::criteria
