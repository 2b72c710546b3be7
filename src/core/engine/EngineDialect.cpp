#include "core/engine/EngineDialect.h"

#include "core/engine/EngineText.h"
#include "core/engine/OccurrenceIds.h"
#include "core/engine/SqliteEngine.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace nc {

namespace {

// Decodes UTF-8; a byte that does not start a valid sequence stands for itself
// (as if it were Latin-1), so foreign text never breaks a comparison.
void DecodeInto(std::u32string& out, std::string_view s) {
    out.clear();
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len <= 1 || i + len > s.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        char32_t cp = c & (0xFF >> (len + 1));
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
}

std::u32string Decode(std::string_view s) {
    std::u32string out;
    DecodeInto(out, s);
    return out;
}

locale_t Utf8Locale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

struct ClassSpec {
    bool negate = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool Matches(char32_t c) const {
        bool in = false;
        for (auto [lo, hi] : ranges)
            if (c >= lo && c <= hi) in = true;
        return in != negate;
    }
};

enum class TokKind { Literal, One, Any, Class };
struct Token {
    TokKind kind;
    char32_t ch = 0;
    ClassSpec cls;
};

std::vector<Token> Compile(const std::u32string& p, char32_t escape) {
    std::vector<Token> toks;
    for (size_t i = 0; i < p.size(); ++i) {
        char32_t c = p[i];
        if (escape != 0 && c == escape && i + 1 < p.size()) {
            toks.push_back({TokKind::Literal, FoldCase(p[++i]), {}});
        } else if (c == U'*') {
            if (toks.empty() || toks.back().kind != TokKind::Any) toks.push_back({TokKind::Any, 0, {}});
        } else if (c == U'?') {
            toks.push_back({TokKind::One, 0, {}});
        } else if (c == U'[') {
            // "[]]" holds a literal "]"; a "[" without its "]" stands for itself.
            const bool leadingClose = i + 1 < p.size() && p[i + 1] == U']';
            const size_t close = p.find(U']', leadingClose ? i + 2 : i + 1);
            if (close == std::u32string::npos) {
                toks.push_back({TokKind::Literal, U'[', {}});
                continue;
            }
            Token t{TokKind::Class, 0, {}};
            size_t j = i + 1;
            if (p[j] == U'!' && j + 1 < close) {
                t.cls.negate = true;
                ++j;
            }
            for (; j < close; ++j) {
                char32_t lo = FoldCase(p[j]);
                if (j + 2 < close && p[j + 1] == U'-') {
                    char32_t hi = FoldCase(p[j + 2]);
                    t.cls.ranges.emplace_back(lo, hi);
                    j += 2;
                } else {
                    t.cls.ranges.emplace_back(lo, lo);
                }
            }
            toks.push_back(std::move(t));
            i = close;
        } else {
            toks.push_back({TokKind::Literal, FoldCase(c), {}});
        }
    }
    return toks;
}

bool MatchOne(const Token& t, char32_t c) {
    switch (t.kind) {
    case TokKind::Literal:
        return t.ch == c;
    case TokKind::One:
        return true;
    case TokKind::Class:
        return t.cls.Matches(c);
    case TokKind::Any:
        break;
    }
    return false;
}

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A pattern of plain ASCII letters with "*" at one or both ends, the everyday filter: it is
// matched against the text's bytes directly.
enum class PatternShape { General, Equals, StartsWith, EndsWith, Contains };

struct CompiledPattern {
    std::vector<Token> tokens;
    PatternShape shape = PatternShape::General;
    std::string literal; // folded; the pattern without its "*" when the shape is not General
};

CompiledPattern CompilePattern(const std::u32string& p, char32_t escape) {
    CompiledPattern c;
    c.tokens = Compile(p, escape);
    const auto& t = c.tokens;
    const bool leading = !t.empty() && t.front().kind == TokKind::Any;
    const bool trailing = t.size() > 1 && t.back().kind == TokKind::Any;
    const size_t from = leading ? 1 : 0, to = t.size() - (trailing ? 1 : 0);
    if (from >= to) return c;
    std::string literal;
    for (size_t i = from; i < to; ++i) {
        if (t[i].kind != TokKind::Literal || t[i].ch >= 0x80) return c;
        literal += static_cast<char>(t[i].ch);
    }
    c.literal = std::move(literal);
    c.shape = leading ? (trailing ? PatternShape::Contains : PatternShape::EndsWith)
                      : (trailing ? PatternShape::StartsWith : PatternShape::Equals);
    return c;
}

inline unsigned char FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Whether text[at ..] begins with the folded ASCII literal.
bool FoldedAt(std::string_view text, size_t at, std::string_view literal) {
    for (size_t i = 0; i < literal.size(); ++i)
        if (FoldAscii(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(literal[i]))
            return false;
    return true;
}

// The answer for a pattern of one ASCII literal, or nothing where only the full match can
// tell: a non-ASCII character may fold to an ASCII letter (the Kelvin sign to "k").
std::optional<bool> MatchLiteral(const CompiledPattern& c, std::string_view text) {
    const std::string_view lit = c.literal;
    // An ASCII byte of UTF-8 text is always a whole character, so a match of bytes is real.
    switch (c.shape) {
    case PatternShape::Contains: {
        if (text.size() >= lit.size()) {
            const auto first = static_cast<unsigned char>(lit[0]);
            const unsigned char upper = (first >= 'a' && first <= 'z') ? first - 32 : first;
            const size_t last = text.size() - lit.size();
            for (size_t i = 0; i <= last; ++i) {
                const auto ch = static_cast<unsigned char>(text[i]);
                if ((ch == first || ch == upper) && FoldedAt(text, i + 1, lit.substr(1))) return true;
            }
        }
        break;
    }
    case PatternShape::StartsWith:
        if (text.size() >= lit.size() && FoldedAt(text, 0, lit)) return true;
        break;
    case PatternShape::EndsWith:
        if (text.size() >= lit.size() && FoldedAt(text, text.size() - lit.size(), lit)) return true;
        break;
    case PatternShape::Equals:
        if (text.size() == lit.size() && FoldedAt(text, 0, lit)) return true;
        break;
    case PatternShape::General:
        return std::nullopt;
    }
    if (IsAscii(text)) return false;
    return std::nullopt;
}

// Greedy walk with one back-track point per "*": linear in practice. at(i) gives the
// i-th character of the text, already folded.
template <class At> bool MatchFolded(const std::vector<Token>& toks, size_t size, At at) {
    size_t ti = 0, si = 0;
    size_t starTok = std::string::npos, starStr = 0;
    while (si < size) {
        if (ti < toks.size() && toks[ti].kind == TokKind::Any) {
            starTok = ti++;
            starStr = si;
        } else if (ti < toks.size() && MatchOne(toks[ti], at(si))) {
            ++ti;
            ++si;
        } else if (starTok != std::string::npos) {
            ti = starTok + 1;
            si = ++starStr;
        } else {
            return false;
        }
    }
    while (ti < toks.size() && toks[ti].kind == TokKind::Any)
        ++ti;
    return ti == toks.size();
}

bool MatchTokens(const std::vector<Token>& toks, std::string_view text);

bool MatchPattern(const CompiledPattern& c, std::string_view text) {
    if (const std::optional<bool> known = MatchLiteral(c, text)) return *known;
    return MatchTokens(c.tokens, text);
}

bool MatchTokens(const std::vector<Token>& toks, std::string_view text) {
    // Everyday text is ASCII: its bytes are its characters and fold without a table or a copy.
    if (IsAscii(text))
        return MatchFolded(toks, text.size(), [text](size_t i) {
            const auto c = static_cast<char32_t>(static_cast<unsigned char>(text[i]));
            return (c >= U'A' && c <= U'Z') ? c + 32 : c;
        });
    thread_local std::u32string s; // reused: no allocation per record
    DecodeInto(s, text);
    for (auto& c : s)
        c = FoldCase(c);
    return MatchFolded(toks, s.size(), [](size_t i) { return s[i]; });
}

void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    auto text = [](sqlite3_value* v) {
        const unsigned char* t = sqlite3_value_text(v);
        return std::string_view(reinterpret_cast<const char*>(t),
                                static_cast<size_t>(sqlite3_value_bytes(v)));
    };
    char32_t escape = 0;
    if (argc == 3) {
        std::u32string e = Decode(text(argv[2]));
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    // A constant pattern is compiled once per statement, not once per record.
    auto* compiled = static_cast<CompiledPattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!compiled) {
        compiled = new CompiledPattern(CompilePattern(Decode(text(argv[0])), escape));
        sqlite3_set_auxdata(ctx, 0, compiled, [](void* p) { delete static_cast<CompiledPattern*>(p); });
        compiled = static_cast<CompiledPattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!compiled) { // SQLite may drop the cache at once (a pattern that is no constant)
            sqlite3_result_int(ctx, LikeMatch(text(argv[0]), text(argv[1]), escape) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(ctx, MatchPattern(*compiled, text(argv[1])) ? 1 : 0);
}

// nc_fold(text): the text with every letter folded as LIKE folds it, for comparing many
// plain values at once.
void FoldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const unsigned char* t = sqlite3_value_text(argv[0]);
    const std::string folded = FoldText(std::string_view(reinterpret_cast<const char*>(t),
                                                         static_cast<size_t>(sqlite3_value_bytes(argv[0]))));
    sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// nc_fixed(number, decimals): the number with that many decimals and "." as the point, as the
// lists show numbers, so that a statement can compare what the user sees; null stays null.
void FixedFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int decimals = std::clamp(sqlite3_value_int(argv[1]), 0, 15);
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_value_double(argv[0]),
                                 std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_text(ctx, buffer, static_cast<int>(r.ptr - buffer), SQLITE_TRANSIENT);
}

void OccurrenceIdFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    const std::string id = NewOccurrenceId();
    sqlite3_result_text(ctx, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
}

} // namespace

std::string FoldText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : Decode(text))
        AppendUtf8(out, FoldCase(c));
    return out;
}

char32_t FoldCase(char32_t c) {
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    locale_t loc = Utf8Locale();
    if (loc == static_cast<locale_t>(nullptr)) return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc));
}

char32_t UpperCase(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 32 : c;
    locale_t loc = Utf8Locale();
    if (loc == static_cast<locale_t>(nullptr)) return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), loc));
}

std::string ChangeCaseText(std::string_view text, bool upper, bool firstUpper) {
    std::string out;
    out.reserve(text.size());
    bool first = true;
    for (char32_t c : Decode(text)) {
        AppendUtf8(out, upper || (firstUpper && first) ? UpperCase(c) : FoldCase(c));
        first = false;
    }
    return out;
}

bool LikeMatch(std::string_view pattern, std::string_view text, char32_t escape) {
    return MatchPattern(CompilePattern(Decode(pattern), escape), text);
}

std::string WithLikePrefixRange(const std::string& filter) {
    static const std::regex single(R"(^\s*(\[[^\]]+\])\s+LIKE\s+'((?:[^']|'')*)'\s*$)", std::regex::icase);
    std::smatch m;
    if (!std::regex_match(filter, m, single)) return filter;
    const std::string pattern = m[2].str();
    std::string prefix;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '\'') ++i; // doubled in the statement
        if (c == '*' || c == '?' || c == '[' || static_cast<unsigned char>(c) >= 0x7F) break;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        // Our LIKE folds a few non-ASCII letters to "i" and "k" (dotted capital I, Kelvin
        // sign), which the engine's NOCASE does not: the range stops before them.
        if (c == 'i' || c == 'k') break;
        prefix += c;
    }
    if (prefix.empty()) return filter;
    std::string upper = prefix;
    ++upper.back(); // at most 0x7F: still one ASCII character
    const auto quoted = QuoteSql;
    const std::string f = m[1].str();
    // The range first: two comparisons turn most records away before the pattern runs.
    return f + ">=" + quoted(prefix) + " COLLATE NOCASE AND " + f + "<" + quoted(upper) +
           " COLLATE NOCASE AND " + filter;
}

void RegisterDialect(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function(db, "like", 2, flags, nullptr, LikeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, LikeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "nc_fold", 1, flags, nullptr, FoldFunction, nullptr, nullptr);
    sqlite3_create_function(db, "nc_fixed", 2, flags, nullptr, FixedFunction, nullptr, nullptr);
    // A column default calls it, so it must be innocuous; it is not deterministic.
    sqlite3_create_function(db, kOccurrenceIdFunction, 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                            OccurrenceIdFunction, nullptr, nullptr);
}

} // namespace nc
