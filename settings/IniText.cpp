/*
 * Turns a file's bytes, fed in pieces, into lines and looks a key up in them. LineReader settles
 * the encoding from the first three bytes and splits the rest at LF, CR or CR LF. It keeps at most
 * kLineKeep of each line, plus the first and last non-blank characters beyond that, and passes
 * each finished line to OnLine. ValueScanner's OnLine follows the section lines, takes the first
 * matching key and returns false, which stops all further feeding. Callers feed with Feed and
 * finish with End; FindValue and DecodeFileBytes do both on bytes already in memory.
 */
#include "settings/IniText.h"

#include <algorithm>
#include <cstdlib>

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
bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600. Any surrogate without its partner becomes U+FFFD.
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
    while (b < s.size() && IsBlank(s[b])) {
        ++b;
    }
    return s.substr(b);
}

// Steps over whole sequences as utf8::SequenceLength measures them, so the cut never splits a
// character. For Cyrillic text, 2047 characters can take about twice as many bytes.
std::string_view CutToChars(std::string_view s, std::size_t maxChars) {
    std::size_t i = 0;
    std::size_t chars = 0;
    while (i < s.size() && chars < maxChars) {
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
    while (e > 0 && IsBlank(s[e - 1])) {
        --e;
    }
    return s.substr(0, e);
}

// ---- LineReader

std::string LineReader::Decide() {
    // Bytes after a byte-order mark, or all the start bytes when there is no mark, are returned so
    // they are read as file text. A file shorter than three bytes reaches this point from End.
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

bool LineReader::Feed(std::string_view bytes) {
    if (fStopped) {
        return false;
    }
    if (fEncoding == Encoding::Undecided) {
        // The byte-order marks are at most three bytes long.
        const std::size_t take = std::min(bytes.size(), 3 - fStart.size());
        fStart.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (fStart.size() < 3) {
            return true;
        }
        // The held start bytes go in before the rest of this piece, which keeps the file's byte
        // order.
        if (!FeedDecided(Decide())) {
            return false;
        }
    }
    return FeedDecided(bytes);
}

void LineReader::End() {
    // Feed and End always decide before any line is passed on, so OnLine never sees Undecided.
    if (fEncoding == Encoding::Undecided && !FeedDecided(Decide())) {
        return;
    }
    if (fStopped) {
        return;
    }
    // A last line without a line end; a UTF-16 file's odd last byte is no character.
    if (!fLine8.empty() || !fLine16.empty() || fCut) {
        EndLine();
    }
}

bool LineReader::FeedDecided(std::string_view bytes) {
    if (fStopped) {
        return false;
    }
    const bool go = (fEncoding == Encoding::Utf16LE || fEncoding == Encoding::Utf16BE)
                        ? FeedUtf16(bytes)
                        : FeedBytes(bytes);
    // Once set, fStopped stays set: every later Feed or End returns without reading.
    fStopped = !go;
    return go;
}

bool LineReader::FeedBytes(std::string_view bytes) {
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // A CR at the end of one piece and an LF at the start of the next still form a single line
        // end.
        if (fAfterCR) {
            fAfterCR = false;
            if (p[i] == '\n') {
                ++i;
                continue;
            }
        }
        std::size_t j = i;
        while (j < n && p[j] != '\n' && p[j] != '\r') {
            ++j;
        }
        Keep8(p + i, j - i);
        // No line end in the rest of this piece, so the line goes on in the next one.
        if (j == n) {
            break;
        }
        fAfterCR = p[j] == '\r';
        i = j + 1;
        if (!EndLine()) {
            return false;
        }
    }
    return true;
}

bool LineReader::FeedUtf16(std::string_view bytes) {
    const bool little = fEncoding == Encoding::Utf16LE;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Units can be split across pieces; the odd byte waits here. In little-endian, bytes 41 00
        // give U+0041; in big-endian, bytes 04 10 give U+0410.
        if (fOddByte < 0) {
            fOddByte = b;
            continue;
        }
        const auto first = static_cast<unsigned>(fOddByte);
        fOddByte = -1;
        const auto u = static_cast<char16_t>(little ? (first | (b << 8)) : ((first << 8) | b));
        if (fAfterCR) {
            fAfterCR = false;
            if (u == u'\n') {
                continue;
            }
        }
        if (u == u'\n' || u == u'\r') {
            fAfterCR = u == u'\r';
            if (!EndLine()) {
                return false;
            }
            continue;
        }
        Keep16(u);
    }
    return true;
}

void LineReader::Keep8(const char* from, std::size_t count) {
    // The first non-blank is searched in all the bytes, including those past the kept part. A line
    // beginning with more than kLineKeep blanks is therefore still recognised.
    if (!fHasFirst) {
        for (std::size_t k = 0; k < count; ++k) {
            if (!IsBlank(from[k])) {
                fHasFirst = true;
                fFirst = static_cast<unsigned char>(from[k]);
                break;
            }
        }
    }
    if (fLine8.size() < kLineKeep) {
        const std::size_t take = std::min(count, kLineKeep - fLine8.size());
        fLine8.append(from, take);
        from += take;
        count -= take;
    }
    if (count == 0) {
        return;
    }
    fCut = true;
    // Only the last non-blank of the dropped bytes is noted; a dropped run of blanks only leaves
    // the previous note as it was. A dropped tail ending in a quote followed by blanks notes the
    // quote.
    for (std::size_t k = count; k > 0; --k) {
        if (!IsBlank(from[k - 1])) {
            fTailLast = static_cast<unsigned char>(from[k - 1]);
            break;
        }
    }
}

void LineReader::Keep16(char16_t unit) {
    if (!fHasFirst && !IsBlankUnit(unit)) {
        fHasFirst = true;
        fFirst = unit;
    }
    if (fLine16.size() < kLineKeep) {
        fLine16 += unit;
    } else {
        fCut = true;
        if (!IsBlankUnit(unit)) {
            fTailLast = unit;
        }
    }
}

// Per-line state is reset after OnLine whatever it returns.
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
    if (LineIsBlank()) {
        return true;
    }
    const char32_t first = LineFirst();
    if (first == ';' || first == '#') {
        return true;
    }
    // Outside the section only section lines count: the others need not even be decoded.
    if (first != '[' && !fInSection) {
        return true;
    }

    const std::string text = LineText();
    // A line cut short has no trailing blanks of its own: its end lies beyond the kept part.
    const bool cut = LineCut() && LineTailLast() != 0;
    std::string_view line = cut ? TrimLeadingBlanks(text) : TrimBlanks(text);
    if (line.empty()) {
        return true;
    }
    if (line.front() == '[') {
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos) {
            return true;  // fits no form
        }
        // Only the first section of that name is searched.
        if (fInSection) {
            // A second section line after the wanted one ends the search: the key was not in that
            // section, so Result stays empty.
            return false;
        }
        // The name lies between "[" and the first "]" and is trimmed; anything after "]" is
        // ignored. So "[ Connect ] x" matches "connect".
        fInSection = SameName(TrimBlanks(line.substr(1, close - 1)), fSection);
        return true;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return true;
    }
    // The key ends at the first "=": "Server = a=b" gives key "Server" and value "a=b".
    const std::string_view key = TrimBlanks(line.substr(0, eq));
    if (key.empty() || !SameName(key, fKey)) {
        return true;
    }
    std::string_view value = TrimLeadingBlanks(line.substr(eq + 1));
    if (!cut) {
        // Only one matching pair is removed: "'abc'" gives abc, while a lone quote or "a' is kept
        // as it is.
        if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
    } else if (!value.empty() && IsQuote(value.front()) &&
               LineTailLast() == static_cast<unsigned char>(value.front())) {
        value.remove_prefix(1);  // its closing mark lies beyond the kept part
    }
    fResult = std::string(CutToChars(value, kMaxValueChars));
    // Returning false stops the read, so a key that occurs twice yields its first value.
    return false;
}

std::optional<std::string> FindValue(std::string_view fileBytes, std::string_view section,
                                     std::string_view key) {
    ValueScanner scan(section, key);
    // Feed's result is not needed here: after a stop, End returns at once.
    scan.Feed(fileBytes);
    scan.End();
    return scan.Result();
}

// Every line ends with LF in the result, including a CR or CR LF line and a last line that had no
// line end.
std::string DecodeFileBytes(std::string_view fileBytes) {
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
    c.Feed(fileBytes);
    c.End();
    return std::move(c.text);
}

// Walks both names one code point at a time, so a letter may take a different number of bytes in
// each name. The names match only if both are used up: "ab" does not match "abc".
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
        if (invalidA != invalidB) {
            return false;
        }
        if (ca != cb && (invalidA || platform::LowerCase(ca) != platform::LowerCase(cb))) {
            return false;
        }
        i += la;
        j += lb;
    }
    return i == a.size() && j == b.size();
}

}  // namespace rm::ini
