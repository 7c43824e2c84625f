#include "reader/text_fold.h"

#include "core/utf8.h"

namespace nobaru::reader {

namespace {

// Half-width katakana U+FF61..U+FF9F as their full-width forms, in code order.
constexpr char32_t kHalfKana[] = {
    U'。', U'「', U'」', U'、', U'・', U'ヲ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ャ', U'ュ', U'ョ', U'ッ', U'ー',
    U'ア', U'イ', U'ウ', U'エ', U'オ', U'カ', U'キ', U'ク', U'ケ', U'コ', U'サ', U'シ', U'ス', U'セ', U'ソ', U'タ',
    U'チ', U'ツ', U'テ', U'ト', U'ナ', U'ニ', U'ヌ', U'ネ', U'ノ', U'ハ', U'ヒ', U'フ', U'ヘ', U'ホ', U'マ', U'ミ',
    U'ム', U'メ', U'モ', U'ヤ', U'ユ', U'ヨ', U'ラ', U'リ', U'ル', U'レ', U'ロ', U'ワ', U'ン', U'゛', U'゜'};
static_assert(std::size(kHalfKana) == 0xFF9F - 0xFF61 + 1);

constexpr char32_t kVoicedMark = 0xFF9E, kSemiVoicedMark = 0xFF9F;

// The voiced form of a full-width kana, or 0 when it has none.
char32_t Voiced(char32_t c) {
  if (c == U'ウ') return U'ヴ';
  if ((c >= U'カ' && c <= U'チ' && (c - U'カ') % 2 == 0) ||
      (c >= U'ハ' && c <= U'ホ' && (c - U'ハ') % 3 == 0))
    return c + 1;
  // ッ before ツ shifts the pattern by one.
  if (c == U'ツ' || c == U'テ' || c == U'ト') return c + 1;
  return 0;
}

char32_t SemiVoiced(char32_t c) {
  if (c >= U'ハ' && c <= U'ホ' && (c - U'ハ') % 3 == 0) return c + 2;
  return 0;
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0xA0; }

}  // namespace

std::string FoldForMatch(std::string_view text) {
  std::u32string folded;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    if (c >= 0xFF01 && c <= 0xFF5E) c = c - 0xFF01 + 0x21;
    else if (c == 0x3000) c = U' ';
    // The wave dash: CP932's "～" decodes as U+FF5E, an IME may type U+301C for it.
    else if (c == 0x301C) c = U'~';
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    if (c >= 0xFF61 && c <= 0xFF9F) {
      // A voicing mark joins the kana before it when that kana takes one.
      if ((c == kVoicedMark || c == kSemiVoicedMark) && !folded.empty()) {
        const char32_t joined =
            c == kVoicedMark ? Voiced(folded.back()) : SemiVoiced(folded.back());
        if (joined) {
          folded.back() = joined;
          continue;
        }
      }
      c = kHalfKana[c - 0xFF61];
    }
    folded.push_back(c);
  }
  std::string out;
  for (char32_t c : folded) AppendUtf8(out, c);
  return out;
}

std::string TrimBlanks(std::string_view text) {
  std::u32string cps;
  for (std::size_t i = 0; i < text.size();) cps.push_back(NextCodePoint(text, i));
  std::size_t b = 0, e = cps.size();
  while (b < e && IsBlank(cps[b])) ++b;
  while (e > b && IsBlank(cps[e - 1])) --e;
  std::string out;
  for (std::size_t k = b; k < e; ++k) AppendUtf8(out, cps[k]);
  return out;
}

}  // namespace nobaru::reader
