// The text rules of the INI reader. The file is scanned as it is read, piece by piece: only the
// line being read (at most kLineKeep characters of it) and the value once found are kept, so
// reading costs memory for what is kept, not for the file's size. Used by the reader and by the
// fuzz target; none of these functions opens a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rm::ini {

// Longest value a text read yields, in characters.
inline constexpr std::size_t kMaxValueChars = 2047;

// How much of one line is kept, in bytes (UTF-16 files: in characters). A value is cut to 2047
// characters anyway; of a longer line only the last character that is not a blank is noted, so
// that quotation marks around a long value are still seen. Only a line whose section or key
// name, or the blanks before them, reach beyond this can read otherwise than from a whole line.
inline constexpr std::size_t kLineKeep = 64 * 1024;

// Splits the bytes of a file, fed piece by piece, into lines (ended by LF, CR LF or CR) and
// hands each line over as it ends. The encoding comes from the file's first bytes: a UTF-16
// byte-order mark (little- or big-endian) gives UTF-16, a UTF-8 byte-order mark UTF-8, and any
// other file is in the system's 8-bit code page (Windows: the ANSI code page; elsewhere UTF-8).
class LineReader {
  public:
    virtual ~LineReader() = default;
    // False once OnLine has stopped the reading: the rest of the file need not be fed.
    bool Feed(std::string_view bytes);
    // The end of the file: hands over the last line.
    void End();

  protected:
    // One line has ended (its end not included). Returns false to stop the reading.
    virtual bool OnLine() = 0;
    // Inside OnLine: whether the line holds blanks only; else its first character that is not a
    // blank, as it stands in the file (a byte, or a UTF-16 unit).
    bool LineIsBlank() const { return !fHasFirst; }
    char32_t LineFirst() const { return fFirst; }
    // The kept part of the line as UTF-8; whether the line went on beyond it; and then the last
    // character of the rest that is not a blank, as it stands in the file (0: blanks only).
    std::string LineText() const;
    bool LineCut() const { return fCut; }
    char32_t LineTailLast() const { return fTailLast; }

  private:
    enum class Encoding { Undecided, System8Bit, Utf8, Utf16LE, Utf16BE };
    std::string Decide();
    bool FeedDecided(std::string_view bytes);
    bool FeedBytes(std::string_view bytes);
    bool FeedUtf16(std::string_view bytes);
    void Keep8(const char* from, std::size_t count);
    void Keep16(char16_t unit);
    bool EndLine();

    Encoding fEncoding = Encoding::Undecided;
    std::string fStart;  // the first bytes, until the encoding is decided
    bool fStopped = false;
    bool fAfterCR = false;  // the last line ended with CR: an LF right after it belongs to it
    int fOddByte = -1;      // UTF-16: the first byte of a unit whose second byte is still to come
    std::string fLine8;
    std::u16string fLine16;
    bool fHasFirst = false;
    char32_t fFirst = 0;
    bool fCut = false;
    char32_t fTailLast = 0;
};

// Looks for the value of a key in the first section of that name while the file is read.
class ValueScanner : public LineReader {
  public:
    ValueScanner(std::string_view section, std::string_view key) : fSection(section), fKey(key) {}
    // After End(): the value, or nothing when the section or the key is missing.
    const std::optional<std::string>& Result() const { return fResult; }

  protected:
    bool OnLine() override;

  private:
    std::string fSection;
    std::string fKey;
    bool fInSection = false;
    std::optional<std::string> fResult;
};

// The same on a file's bytes already in memory.
std::optional<std::string> FindValue(std::string_view fileBytes, std::string_view section,
                                     std::string_view key);

// A file's text as the reader sees it: UTF-8, each line ended by LF.
std::string DecodeFileBytes(std::string_view fileBytes);

// Names compared without regard to letter case, for every letter that has a lower case.
bool SameName(std::string_view a, std::string_view b);

// Leading/trailing blanks (space, tab).
std::string_view TrimBlanks(std::string_view s);
std::string_view TrimTrailingBlanks(std::string_view s);

// The integer rule: blanks, optional sign, decimal digits or hexadecimal digits after "$" or
// "0x" (a 32-bit pattern). False when the text does not convert.
bool ParseInt32(std::string_view text, std::int32_t& out);

// The number rule with the given decimal separator. False when the text does not convert or
// the number lies beyond the range of a double.
bool ParseNumber(std::string_view text, std::string_view separator, double& out);

}  // namespace rm::ini
