#include "settings/IniText.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include <locale.h>

#include "platform/Platform.h"
#include "platform/Utf8.h"

namespace rm::ini {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsBlankUnit(char32_t u) {
    return u == ' ' || u == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string DecodeUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t k = 0; k < units.size(); ++k) {
        const char16_t u = units[k];
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size()) {
            const char16_t v = units[k + 1];
            if (v >= 0xDC00 && v <= 0xDFFF) {
                utf8::Append(out,
                             0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(v) - 0xDC00));
                ++k;
                continue;
            }
        }
        utf8::Append(out, (u >= 0xD800 && u <= 0xDFFF) ? char32_t{0xFFFD} : char32_t{u});
    }
    return out;
}

std::string_view TrimLeadingBlanks(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && IsBlank(s[b]))
        ++b;
    return s.substr(b);
}

std::string_view CutToChars(std::string_view s, std::size_t aMaxChars) {
    std::size_t i = 0;
    std::size_t chars = 0;
    while (i < s.size() && chars < aMaxChars) {
        i += utf8::SequenceLength(s, i);
        ++chars;
    }
    return s.substr(0, i);
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
    return TrimTrailingBlanks(TrimLeadingBlanks(s));
}

std::string_view TrimTrailingBlanks(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1]))
        --e;
    return s.substr(0, e);
}

// ---- LineReader

std::string LineReader::Decide() {
    const std::string_view s = fStart;
    std::string_view rest = s;
    if (s.size() >= 2 && s[0] == '\xFF' && s[1] == '\xFE') {
        fEncoding = Encoding::Utf16LE;
        rest.remove_prefix(2);
    } else if (s.size() >= 2 && s[0] == '\xFE' && s[1] == '\xFF') {
        fEncoding = Encoding::Utf16BE;
        rest.remove_prefix(2);
    } else if (s.substr(0, 3) == "\xEF\xBB\xBF") {
        fEncoding = Encoding::Utf8;
        rest.remove_prefix(3);
    } else {
        fEncoding = Encoding::System8Bit;
    }
    std::string pending(rest);
    fStart.clear();
    return pending;
}

bool LineReader::Feed(std::string_view aBytes) {
    if (fStopped)
        return false;
    if (fEncoding == Encoding::Undecided) {
        // The byte-order marks are at most three bytes long.
        const std::size_t take = std::min(aBytes.size(), 3 - fStart.size());
        fStart.append(aBytes.substr(0, take));
        aBytes.remove_prefix(take);
        if (fStart.size() < 3)
            return true;
        if (!FeedDecided(Decide()))
            return false;
    }
    return FeedDecided(aBytes);
}

void LineReader::End() {
    if (fEncoding == Encoding::Undecided && !FeedDecided(Decide()))
        return;
    if (fStopped)
        return;
    // A last line without a line end; a UTF-16 file's odd last byte is no character.
    if (!fLine8.empty() || !fLine16.empty() || fCut)
        EndLine();
}

bool LineReader::FeedDecided(std::string_view aBytes) {
    if (fStopped)
        return false;
    const bool go = (fEncoding == Encoding::Utf16LE || fEncoding == Encoding::Utf16BE)
                        ? FeedUtf16(aBytes)
                        : FeedBytes(aBytes);
    fStopped = !go;
    return go;
}

bool LineReader::FeedBytes(std::string_view aBytes) {
    const char* p = aBytes.data();
    const std::size_t n = aBytes.size();
    std::size_t i = 0;
    while (i < n) {
        if (fAfterCR) {
            fAfterCR = false;
            if (p[i] == '\n') {
                ++i;
                continue;
            }
        }
        std::size_t j = i;
        while (j < n && p[j] != '\n' && p[j] != '\r')
            ++j;
        Keep8(p + i, j - i);
        if (j == n)
            break;
        fAfterCR = p[j] == '\r';
        i = j + 1;
        if (!EndLine())
            return false;
    }
    return true;
}

bool LineReader::FeedUtf16(std::string_view aBytes) {
    const bool little = fEncoding == Encoding::Utf16LE;
    for (const char c : aBytes) {
        const auto b = static_cast<unsigned char>(c);
        if (fOddByte < 0) {
            fOddByte = b;
            continue;
        }
        const auto first = static_cast<unsigned>(fOddByte);
        fOddByte = -1;
        const auto u = static_cast<char16_t>(little ? (first | (b << 8)) : ((first << 8) | b));
        if (fAfterCR) {
            fAfterCR = false;
            if (u == u'\n')
                continue;
        }
        if (u == u'\n' || u == u'\r') {
            fAfterCR = u == u'\r';
            if (!EndLine())
                return false;
            continue;
        }
        Keep16(u);
    }
    return true;
}

void LineReader::Keep8(const char* aFrom, std::size_t aCount) {
    if (!fHasFirst) {
        for (std::size_t k = 0; k < aCount; ++k) {
            if (!IsBlank(aFrom[k])) {
                fHasFirst = true;
                fFirst = static_cast<unsigned char>(aFrom[k]);
                break;
            }
        }
    }
    if (fLine8.size() < kLineKeep) {
        const std::size_t take = std::min(aCount, kLineKeep - fLine8.size());
        fLine8.append(aFrom, take);
        aFrom += take;
        aCount -= take;
    }
    if (aCount == 0)
        return;
    fCut = true;
    for (std::size_t k = aCount; k > 0; --k) {
        if (!IsBlank(aFrom[k - 1])) {
            fTailLast = static_cast<unsigned char>(aFrom[k - 1]);
            break;
        }
    }
}

void LineReader::Keep16(char16_t aUnit) {
    if (!fHasFirst && !IsBlankUnit(aUnit)) {
        fHasFirst = true;
        fFirst = aUnit;
    }
    if (fLine16.size() < kLineKeep) {
        fLine16 += aUnit;
    } else {
        fCut = true;
        if (!IsBlankUnit(aUnit))
            fTailLast = aUnit;
    }
}

bool LineReader::EndLine() {
    const bool go = OnLine();
    fLine8.clear();
    fLine16.clear();
    fHasFirst = false;
    fFirst = 0;
    fCut = false;
    fTailLast = 0;
    return go;
}

std::string LineReader::LineText() const {
    switch (fEncoding) {
        case Encoding::Utf16LE:
        case Encoding::Utf16BE:
            return DecodeUtf16(fLine16);
        case Encoding::Utf8:
            return fLine8;
        case Encoding::System8Bit:
        case Encoding::Undecided:
            break;
    }
    return platform::AnsiToUtf8(fLine8);
}

// ---- ValueScanner

bool ValueScanner::OnLine() {
    if (LineIsBlank())
        return true;
    const char32_t first = LineFirst();
    if (first == ';' || first == '#')
        return true;
    // Outside the section only section lines count: the others need not even be decoded.
    if (first != '[' && !fInSection)
        return true;

    const std::string text = LineText();
    // A line cut short has no trailing blanks of its own: its end lies beyond the kept part.
    const bool cut = LineCut() && LineTailLast() != 0;
    std::string_view line = cut ? TrimLeadingBlanks(text) : TrimBlanks(text);
    if (line.empty())
        return true;
    if (line.front() == '[') {
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos)
            return true;  // fits no form
        // Only the first section of that name is searched.
        if (fInSection)
            return false;
        fInSection = SameName(TrimBlanks(line.substr(1, close - 1)), fSection);
        return true;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return true;
    const std::string_view key = TrimBlanks(line.substr(0, eq));
    if (key.empty() || !SameName(key, fKey))
        return true;
    std::string_view value = TrimLeadingBlanks(line.substr(eq + 1));
    if (!cut) {
        if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
    } else if (!value.empty() && IsQuote(value.front()) &&
               LineTailLast() == static_cast<unsigned char>(value.front())) {
        value.remove_prefix(1);  // its closing mark lies beyond the kept part
    }
    fResult = std::string(CutToChars(value, kMaxValueChars));
    return false;
}

std::optional<std::string> FindValue(std::string_view aFileBytes, std::string_view aSection,
                                     std::string_view aKey) {
    ValueScanner scan(aSection, aKey);
    scan.Feed(aFileBytes);
    scan.End();
    return scan.Result();
}

std::string DecodeFileBytes(std::string_view aFileBytes) {
    class Collect : public LineReader {
      public:
        std::string text;

      protected:
        bool OnLine() override {
            text += LineText();
            text += '\n';
            return true;
        }
    };
    Collect c;
    c.Feed(aFileBytes);
    c.End();
    return std::move(c.text);
}

bool SameName(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::size_t la = utf8::SequenceLength(a, i);
        const std::size_t lb = utf8::SequenceLength(b, j);
        const char32_t ca = utf8::CodePoint(a, i, la);
        const char32_t cb = utf8::CodePoint(b, j, lb);
        // A byte that starts no valid sequence is no letter: it equals only the same byte.
        const bool invalidA = la == 1 && ca >= 0x80;
        const bool invalidB = lb == 1 && cb >= 0x80;
        if (invalidA != invalidB)
            return false;
        if (ca != cb && (invalidA || platform::LowerCase(ca) != platform::LowerCase(cb)))
            return false;
        i += la;
        j += lb;
    }
    return i == a.size() && j == b.size();
}

bool ParseInt32(std::string_view text, std::int32_t& out) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size())
        return false;  // no digits
    std::uint64_t v = 0;
    if (hex) {
        for (; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<unsigned>(d);
            if (v > 0xFFFFFFFFull)
                return false;
        }
        // A 32-bit pattern; the sign negates the pattern's value.
        std::uint32_t bits = static_cast<std::uint32_t>(v);
        if (negative)
            bits = 0u - bits;
        out = static_cast<std::int32_t>(bits);
        return true;
    }
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return false;
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
        if (v > limit)
            return false;
    }
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v))
                   : static_cast<std::int32_t>(v);
    return true;
}

bool ParseNumber(std::string_view text, std::string_view aSeparator, double& out) {
    if (aSeparator.empty())
        aSeparator = ".";
    const std::string_view t = TrimBlanks(text);
    // Checked here by hand and rewritten with ".", so that the conversion below does not depend
    // on the process's locale.
    std::string norm;
    norm.reserve(t.size() + 1);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        norm += t[i++];
    std::size_t digits = 0;
    while (i < t.size() && IsDigit(t[i])) {
        norm += t[i++];
        ++digits;
    }
    if (t.substr(i, aSeparator.size()) == aSeparator) {
        i += aSeparator.size();
        norm += '.';
        while (i < t.size() && IsDigit(t[i])) {
            norm += t[i++];
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        norm += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            norm += t[i++];
        std::size_t expDigits = 0;
        while (i < t.size() && IsDigit(t[i])) {
            norm += t[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != t.size())
        return false;

#ifdef _WIN32
    static const _locale_t cLocale = _create_locale(LC_NUMERIC, "C");
    if (cLocale == nullptr)
        return false;
    const double v = _strtod_l(norm.c_str(), nullptr, cLocale);
#else
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0))
        return false;
    const double v = strtod_l(norm.c_str(), nullptr, cLocale);
#endif
    if (std::isinf(v) || std::isnan(v))
        return false;  // beyond the range of a double
    out = v;
    return true;
}

}  // namespace rm::ini
