// The INI reader through its public interface, on real files.

#include "tests/settings/SettingsTestUtil.h"  // first: it brings <windows.h> on Windows

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/IniSettings.h"
#include "settings/IniText.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using rm::TIniSettingsLoad;
using rmtest::SystemBytes;
using rmtest::TempDir;
using rmtest::WriteBytes;

namespace {

// Error texts the reader sets; kReadError and kCreateError are prefixes that the exception class
// and message follow.
const std::string kReadError = "Ошибка вычитывания значения ";
const std::string kNoObject = "Не определен класс исходных данных";
const std::string kCreateError = "Ошибка Создания INI файла ";

// Sets the decimal separator for the scope of a test.
class SeparatorOverride {
  public:
    // Each object sets the separator in its constructor and calls the override again in its
    // destructor, so a case's separator lasts only for that object's scope.
    explicit SeparatorOverride(const std::string& sep) { rm::SetIniDecimalSeparatorOverride(sep); }
    ~SeparatorOverride() { rm::SetIniDecimalSeparatorOverride(""); }
};

#ifndef _WIN32
// Sets an environment variable for the scope of a test.
class EnvVar {
  public:
    // Remembers whether the variable was set and its old value, so that the destructor either
    // restores it or unsets it; fName is not copied and must outlive the object.
    EnvVar(const char* name, const std::string& value) : fName(name) {
        if (const char* old = std::getenv(name)) {
            fOld = old;
            fHad = true;
        }
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (fHad) {
            setenv(fName, fOld.c_str(), 1);
        } else {
            unsetenv(fName);
        }
    }

  private:
    const char* fName;
    std::string fOld;
    bool fHad = false;
};
#endif

// Files without a byte-order mark are read in the system's 8-bit code page; on Windows the
// tests that write such files with Russian letters need the Russian one.
#define REQUIRE_RUSSIAN_CODE_PAGE()                                               \
    if (!rmtest::RussianCodePage())                                               \
    GTEST_SKIP() << "the ANSI code page is not 1251: run the tests with Russian " \
                    "regional settings"

}  // namespace

// ---- Which file is read

TEST(IniFileChoice, BlankNameReadsTheDefaultFileBesideTheExecutable) {
    // Names that are blank after trimming blanks, tabs and line ends all select the default file,
    // and PathToFile reports it as UTF-8.
    rmtest::DefaultIniFile def("[Main]\nWho=default file\n");
    for (const std::string name : {"", "   ", " \t\r\n "}) {
        SCOPED_TRACE("name '" + name + "'");
        TIniSettingsLoad reader(name);
        EXPECT_EQ(reader.PathToFile(), rmtest::Utf8(def.path()));
        EXPECT_EQ(reader.GetValue("Main", "Who", "none"), "default file");
        EXPECT_EQ(reader.Error(), "");
    }
    TIniSettingsLoad byDefault;
    EXPECT_EQ(byDefault.PathToFile(), rmtest::Utf8(def.path()));
    EXPECT_EQ(byDefault.GetValue("Main", "Who", "none"), "default file");
}

TEST(IniFileChoice, NameWithBlanksAroundReadsTheFileNamedWithoutThem) {
    TempDir dir;
    WriteBytes(dir / "a.ini", "[S]\nK=v\n");
    // Blanks, tabs and line ends are trimmed from both ends of the name before it is used as a
    // path.
    TIniSettingsLoad reader(" \t" + (dir / "a.ini") + "  \n");
    EXPECT_EQ(reader.PathToFile(), dir / "a.ini");
    EXPECT_EQ(reader.GetValue("S", "K", "none"), "v");
}

TEST(IniFileChoice, MissingFileGivesEveryDefaultWithoutError) {
    TempDir dir;
    // Neither the file nor its folder exists; that still counts as no error, and every type
    // returns its default.
    TIniSettingsLoad reader(dir / "absent/x.ini");
    EXPECT_EQ(reader.Error(), "");
    EXPECT_EQ(reader.GetValue("S", "K", "dflt"), "dflt");
    EXPECT_EQ(reader.GetValue("S", "K", std::int32_t{-5}), -5);
    EXPECT_EQ(reader.GetValue("S", "K", true), true);
    EXPECT_EQ(reader.GetValue("S", "K", false), false);
    EXPECT_DOUBLE_EQ(reader.GetValue("S", "K", 2.5), 2.5);
    EXPECT_EQ(reader.Error(), "");
}

// ---- The text read

namespace {

// Each line serves one case below. "[broken section" has no ']' and starts no section, so "Dup"
// and "=nameless" still count as part of Connect.
const char* const kLayoutFile =
    "; a comment line\n"
    "Outside=before any section\n"
    "[Connect]\n"
    "server = srv1\n"
    "Quoted=   \"srv1\"   \n"
    "Single='two words'\n"
    "InnerBlanks=\" a b \"\n"
    "Unmatched=\"abc'\n"
    "LoneQuote=\"\n"
    "Empty=\n"
    "Blank=   \t\n"
    "  Equals = a=b = c \n"
    "no equals sign here\n"
    "[broken section\n"
    "Dup=first\n"
    "Dup=second\n"
    "=nameless\n"
    "\t[ Other ]  trailing words\n"
    "Key=other value\n"
    "[CONNECT]\n"
    "Late=in the second Connect section\n"
    "[Настройки]\n"
    "Путь=C:\\Данные\n";

// A reader call with its default, and the string the call must return.
struct TextCase {
    const char* section;
    const char* key;
    const char* dflt;
    const char* expected;
};

}  // namespace

TEST(IniTextRead, ValuesFollowTheFileRules) {
    const std::vector<TextCase> cases = {
        {"Connect", "Server", "-", "srv1"},          // key in other letter case
        {"connect", "SERVER", "-", "srv1"},          // section too
        {"Connect", "Quoted", "-", "srv1"},          // blanks and quotes around
        {"Connect", "Single", "-", "two words"},     // single quotes
        {"Connect", "InnerBlanks", "-", " a b "},    // blanks inside quotes stay
        {"Connect", "Unmatched", "-", "\"abc'"},     // quotes that do not match stay
        {"Connect", "LoneQuote", "-", "\""},         // one quote is no pair
        {"Connect", "Empty", "-", ""},               // present but empty: not the default
        {"Connect", "Blank", "-", ""},               //
        {"Connect", "Equals", "-", "a=b = c"},       // after the first "="
        {"Connect", "Dup", "-", "first"},            // the first of two keys
        {"Connect", "Late", "-", "-"},               // only the first section of a name counts
        {"Connect", "Outside", "-", "-"},            // keys before any section are not in it
        {"Connect", "", "-", "-"},                   // a nameless key is not readable
        {"Other", "key", "-", "other value"},        // blanks inside brackets, text after them
        {"Настройки", "путь", "-", "C:\\Данные"},    // Cyrillic names, other case
        {"НАСТРОЙКИ", "ПУТЬ", "-", "C:\\Данные"},    //
        {"Connect", "Missing", "dflt  \t", "dflt"},  // default loses trailing blanks...
        {"Connect", "Missing", "  dflt", "  dflt"},  // ...but not leading ones
        {"Missing", "Server", "x ", "x"},            // missing section
    };
    // The file is written in the 8-bit code page and holds Cyrillic names, so without 1251 the
    // expected values could not match.
    REQUIRE_RUSSIAN_CODE_PAGE();
    TempDir dir;
    // SystemBytes gives the literal's text in the system's 8-bit code page, the encoding the
    // reader assumes for a file without a byte-order mark.
    WriteBytes(dir / "layout.ini", SystemBytes(kLayoutFile));
    TIniSettingsLoad reader(dir / "layout.ini");
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(reader.GetValue(c.section, c.key, c.dflt), c.expected);
    }
    EXPECT_EQ(reader.Error(), "");
}

TEST(IniTextRead, LineEndsAndEncodings) {
    REQUIRE_RUSSIAN_CODE_PAGE();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // UTF-16 with its byte-order mark, CR LF line ends.
    const std::u16string utf16 = u"[Connect]\r\nServer=сервер\r\n";
    // A lone CR also ends a line, and a last line without a line end is still read.
    const std::vector<Case> cases = {
        // Without a byte-order mark: the system's 8-bit code page (Windows-1251 on Windows).
        {"LF", SystemBytes("[Connect]\nServer=сервер\nX=1\n")},
        {"CR LF", SystemBytes("[Connect]\r\nServer=сервер\r\nX=1\r\n")},
        {"CR", SystemBytes("[Connect]\rServer=сервер\rX=1\r")},
        {"no end", SystemBytes("[Connect]\nServer=сервер")},
        {"UTF-8 BOM", "\xEF\xBB\xBF[Connect]\nServer=сервер\n"},
        {"UTF-16 LE", rmtest::Utf16LE(utf16)},
        {"UTF-16 BE", rmtest::Utf16BE(utf16)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "enc.ini", c.bytes);
        TIniSettingsLoad reader(dir / "enc.ini");
        EXPECT_EQ(reader.GetValue("Connect", "Server", "-"), "сервер");
    }
}

// The cut counts characters, not bytes: 3000 "ж" (two UTF-8 bytes each) come back as 2047
// characters, 4094 bytes. A value of exactly 2047 characters is returned whole.
TEST(IniTextRead, LongValuesAreCutTo2047Characters) {
    REQUIRE_RUSSIAN_CODE_PAGE();
    const std::string latin(3000, 'a');
    std::string cyrillic;
    for (int i = 0; i < 3000; ++i) {
        cyrillic += "ж";  // two bytes each in UTF-8
    }
    TempDir dir;
    WriteBytes(dir / "long.ini",
               SystemBytes("[S]\nLatin=" + latin + "\nQuoted=\"" + latin + "\"\nCyr=" + cyrillic +
                           "\nExact=" + latin.substr(0, 2047) + "\n"));
    TIniSettingsLoad reader(dir / "long.ini");
    EXPECT_EQ(reader.GetValue("S", "Latin", ""), latin.substr(0, 2047));
    // The cut also applies to a quoted value, and what is returned holds no quote.
    EXPECT_EQ(reader.GetValue("S", "Quoted", ""), latin.substr(0, 2047));
    EXPECT_EQ(reader.GetValue("S", "Cyr", ""), cyrillic.substr(0, 2047 * 2));
    EXPECT_EQ(reader.GetValue("S", "Exact", ""), latin.substr(0, 2047));
}

// Case-insensitive matching covers Ukrainian, Cyrillic, accented Latin and Greek letters, while a
// letter with a diacritic never matches its bare letter.
TEST(IniTextRead, NamesIgnoreLetterCaseForEveryLetter) {
    // UTF-16, so that every letter can stand in the file on every system.
    const std::u16string file =
        u"[Ґанок]\r\nЄвро=1\r\n"
        u"[Élan Ωmega]\r\nÉté=2\r\nÆøå=3\r\n"
        u"[Ёлка]\r\nЇжак=4\r\n";
    const std::vector<TextCase> cases = {
        {"ґанок", "євро", "-", "1"},      // Ukrainian letters
        {"ҐАНОК", "ЄВРО", "-", "1"},      //
        {"élan ωmega", "ÉTÉ", "-", "2"},  // Latin with accents, Greek
        {"ÉLAN ΩMEGA", "été", "-", "2"},  //
        {"Élan Ωmega", "æØÅ", "-", "3"},  //
        {"ёЛКА", "їЖАК", "-", "4"},       //
        {"Ганок", "Євро", "-", "-"},      // Г is not Ґ
        {"elan omega", "Été", "-", "-"},  // e is not é
    };
    TempDir dir;
    WriteBytes(dir / "letters.ini", rmtest::Utf16LE(file));
    TIniSettingsLoad reader(dir / "letters.ini");
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(reader.GetValue(c.section, c.key, c.dflt), c.expected);
    }
}

TEST(IniTextRead, LinesLongerThanTheKeptPartFollowTheSameRules) {
    // Each long value is three times kLineKeep, well past the part of a line that is kept.
    const std::string many(3 * rm::ini::kLineKeep, 'x');
    const std::string blanks(3 * rm::ini::kLineKeep, ' ');
    const std::string first2047(2047, 'x');
    TempDir dir;
    WriteBytes(dir / "wide.ini",
               "[S]\n"
               "Quoted=\"" +
                   many +
                   "\"   \n"
                   "Single='" +
                   many +
                   "'\n"
                   "Unmatched=\"" +
                   many +
                   "'\n"
                   "Plain=  " +
                   many +
                   " \t \n"
                   "Blanks=ab" +
                   blanks +
                   "\n"
                   "QuoteThenBlanks=\"ab\"" +
                   blanks +
                   "\n"
                   "Last=v\n");
    TIniSettingsLoad reader(dir / "wide.ini");
    EXPECT_EQ(reader.GetValue("S", "Quoted", "-"), first2047);
    EXPECT_EQ(reader.GetValue("S", "Single", "-"), first2047);
    // Unmatched quotes stay, and the quote counts toward the 2047: one '"' followed by 2046 'x'.
    EXPECT_EQ(reader.GetValue("S", "Unmatched", "-"), "\"" + first2047.substr(1));
    EXPECT_EQ(reader.GetValue("S", "Plain", "-"), first2047);
    // Blanks beyond the kept part are still trimmed: "ab" followed by 3 * kLineKeep blanks gives
    // "ab", and with quotes the quotes come off as well.
    EXPECT_EQ(reader.GetValue("S", "Blanks", "-"), "ab");
    EXPECT_EQ(reader.GetValue("S", "QuoteThenBlanks", "-"), "ab");
    // A line after the long lines is still found, so line ends are kept track of past the cut.
    EXPECT_EQ(reader.GetValue("S", "Last", "-"), "v");
    EXPECT_EQ(reader.Error(), "");
}

TEST(IniTextRead, ALargeFileIsReadThrough) {
    // 64 MiB of other sections between the first value and the last, then 64 MiB of zero bytes
    // (sparse where the file system allows) in one line without end.
    TempDir dir;
    const std::string path = dir / "large.ini";
    constexpr std::size_t kSize = 64u << 20;
    {
        std::string block;
        // Numbered sections are added until the block reaches at least 1 MiB; it is then written
        // again and again until at least kSize bytes are out.
        for (int i = 0; block.size() < (1u << 20); ++i) {
            block += "[Other" + std::to_string(i) + "]\r\nKey=some value of no interest here\r\n";
        }
        std::ofstream out(rmtest::PathOf(path), std::ios::binary);
        out << "[Connect]\r\nServer=srv1\r\n";
        for (std::size_t written = 0; written < kSize; written += block.size()) {
            out << block;
        }
        out << "[Connect]\r\nDatabase=in the second Connect section\r\n[Tail]\r\nKey=last\r\n";
    }
    TIniSettingsLoad reader(path);
    EXPECT_EQ(reader.GetValue("Connect", "Server", "-"), "srv1");
    EXPECT_EQ(reader.GetValue("Tail", "Key", "-"), "last");
    // The first-section rule still holds when the second Connect section is 64 MiB further on.
    EXPECT_EQ(reader.GetValue("Connect", "Database", "-"), "-");
    EXPECT_EQ(reader.GetValue("Missing", "Key", "-"), "-");

    const std::string sparse = dir / "zeros.ini";
    { std::ofstream(rmtest::PathOf(sparse), std::ios::binary) << "[Head]\nKey=first\n"; }
    // Pads the file with zero bytes up to kSize. After "Key=first\n" these zeros form one line
    // with no end until the appended "\n".
    std::filesystem::resize_file(rmtest::PathOf(sparse), kSize);
    {
        std::ofstream out(rmtest::PathOf(sparse), std::ios::binary | std::ios::app);
        out << "\n[Tail]\nKey=after the zeros\n";
    }
    TIniSettingsLoad zeros(sparse);
    EXPECT_EQ(zeros.GetValue("Head", "Key", "-"), "first");
    EXPECT_EQ(zeros.GetValue("Tail", "Key", "-"), "after the zeros");
    // Joined so that one check covers both readers.
    EXPECT_EQ(reader.Error() + zeros.Error(), "");
}

// The scan sees the file in pieces as they are read: any split, even inside a byte-order mark,
// a CR LF pair or a UTF-16 character, gives what the whole file gives.
TEST(IniScan, PiecesOfAnySizeGiveTheSameValues) {
    const std::string crlf = "[Connect]\r\nServer = \"srv1\"\r\n\r\n[Путь]\r\nДиск=C:\\Данные\r\n";
    // Files cover the 8-bit code page, CR LF, a UTF-8 mark, UTF-16 LE ending in a lone CR, UTF-16
    // BE, and CR-only line ends with no final end.
    const std::vector<std::string> files = {
        SystemBytes(kLayoutFile),
        crlf,
        "\xEF\xBB\xBF" + crlf,
        rmtest::Utf16LE(u"[Connect]\r\nServer=сервер\r\n[Путь]\r\nДиск=C:\\Данные\r"),
        rmtest::Utf16BE(u"[Connect]\r\nServer=сервер\r\n[Путь]\r\nДиск=C:\\Данные\r\n"),
        "[Connect]\rServer=srv1\r\r[Путь]\rДиск=C:\\Данные",
    };
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Connect", "Server"}, {"Путь", "диск"}, {"Connect", "Late"}, {"Missing", "Key"}};
    for (std::size_t f = 0; f < files.size(); ++f) {
        for (const auto& [section, key] : names) {
            const auto whole = rm::ini::FindValue(files[f], section, key);
            for (const std::size_t piece : {1, 2, 3, 5, 64}) {
                SCOPED_TRACE("file " + std::to_string(f) + ", " + section + "/" + key +
                             ", pieces of " + std::to_string(piece));
                // A new scanner for each piece size: it is fed piece by piece, and Feed returning
                // false ends the feeding early.
                rm::ini::ValueScanner scan(section, key);
                for (std::size_t at = 0; at < files[f].size(); at += piece) {
                    if (!scan.Feed(std::string_view(files[f]).substr(at, piece))) {
                        break;
                    }
                }
                // End is always called, so a last line with no line end is dealt with just as
                // FindValue deals with it.
                scan.End();
                EXPECT_EQ(scan.Result(), whole);
            }
        }
        // The whole-file search must succeed here, so the comparisons above are not only between
        // two empty results.
        EXPECT_TRUE(rm::ini::FindValue(files[f], "connect", "SERVER").has_value()) << f;
    }
}

// Each GetValue reads the file again: a rewrite is seen at once, and a removed file gives the
// default with no error.
TEST(IniTextRead, EachReadSeesTheFileAsItIsNow) {
    TempDir dir;
    WriteBytes(dir / "live.ini", "[S]\nK=one\n");
    TIniSettingsLoad reader(dir / "live.ini");
    EXPECT_EQ(reader.GetValue("S", "K", "-"), "one");
    WriteBytes(dir / "live.ini", "[S]\nK=two\n");
    EXPECT_EQ(reader.GetValue("S", "K", "-"), "two");
    std::filesystem::remove(rmtest::PathOf(dir / "live.ini"));
    EXPECT_EQ(reader.GetValue("S", "K", "-"), "-");
    EXPECT_EQ(reader.Error(), "");
}

// ---- Typed reads

TEST(IniTypedRead, IntegerRule) {
    // Decimal, 0x/0X and $ hexadecimal, with a sign before the prefix. Hex up to 32 bits wraps
    // into signed ($FFFFFFFF is -1), leading zeros do not count toward the length, and anything
    // else gives the default.
    struct Case {
        const char* text;
        std::int32_t expected;  // 99 is the default
    };
    const std::vector<Case> cases = {
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"0042", 42},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$1F", 31},
        {"-$1", -1},
        {"-0x10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$000000000000001F", 31},  // leading zeros do not overflow
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"\" 7\"", 7},  // leading blanks inside quotes
        {"2147483648", 99},
        {"-2147483649", 99},
        {"$100000000", 99},
        {"99999999999999999999", 99},
        {"12abc", 99},
        {"1.0", 99},
        {"\"7 \"", 99},  // trailing blank inside quotes
        {"", 99},
        {"   ", 99},
        {"-", 99},
        {"$", 99},
        {"0x", 99},
        {"-$", 99},
        {"x1F", 99},
        {"$1G", 99},
        {"true", 99},
    };
    TempDir dir;
    std::string file = "[N]\n";
    // One key per case, K0, K1 and so on, all in section N.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        file += "K" + std::to_string(i) + "=" + cases[i].text + "\n";
    }
    WriteBytes(dir / "int.ini", file);
    TIniSettingsLoad reader(dir / "int.ini");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string("value '") + cases[i].text + "'");
        EXPECT_EQ(reader.GetValue("N", "K" + std::to_string(i), std::int32_t{99}),
                  cases[i].expected);
    }
    EXPECT_EQ(reader.GetValue("N", "Missing", std::int32_t{99}), 99);
    EXPECT_EQ(reader.Error(), "");
}

// A value that reads as an integer gives true when it is not zero ("$10" is 16, so true); any
// other value gives the default, so "true" read with a false default is false.
TEST(IniTypedRead, BooleanRule) {
    struct Case {
        const char* text;
        bool withFalseDefault;
        bool withTrueDefault;
    };
    const std::vector<Case> cases = {
        {"1", true, true},   {"-1", true, true},     {"7", true, true},     {"$10", true, true},
        {"0", false, false}, {"0x0", false, false},  {"true", false, true}, {"yes", false, true},
        {"", false, true},   {"false", false, true}, {"1.5", false, true},
    };
    TempDir dir;
    std::string file = "[B]\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        file += "K" + std::to_string(i) + "=" + cases[i].text + "\n";
    }
    WriteBytes(dir / "bool.ini", file);
    TIniSettingsLoad reader(dir / "bool.ini");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string("value '") + cases[i].text + "'");
        const std::string key = "K" + std::to_string(i);
        EXPECT_EQ(reader.GetValue("B", key, false), cases[i].withFalseDefault);
        EXPECT_EQ(reader.GetValue("B", key, true), cases[i].withTrueDefault);
    }
    EXPECT_EQ(reader.Error(), "");
}

TEST(IniTypedRead, NumberRuleFollowsTheDecimalSeparator) {
    struct Case {
        const char* sep;
        const char* text;
        double expected;  // -7.0 is the default
    };
    // Only the current separator converts, exponents are allowed, and group separators, inf, nan,
    // hex and values beyond the range of a double give the default -7.0.
    const std::vector<Case> cases = {
        {",", "1,5", 1.5},       {",", "1.5", -7.0},  // the other separator does not convert
        {",", "-0,25", -0.25},   {",", "+3", 3.0},
        {",", ",5", 0.5},        {",", "2,", 2.0},
        {",", "1,5E3", 1500.0},  {",", "1,5e-2", 0.015},
        {",", "\" 4,5 \"", 4.5},  // blanks around the number
        {",", "1 000,5", -7.0},   // no group separators
        {",", "1,000,5", -7.0},  {",", "1e", -7.0},
        {",", "e5", -7.0},       {",", ",", -7.0},
        {",", "-", -7.0},        {",", "inf", -7.0},
        {",", "nan", -7.0},      {",", "0x10", -7.0},
        {",", "1e400", -7.0},  // beyond the range of a double
        {",", "", -7.0},         {".", "1.5", 1.5},
        {".", "1,5", -7.0},      {".", "6.02e23", 6.02e23},
    };
    TempDir dir;
    std::string file = "[F]\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        file += "K" + std::to_string(i) + "=" + cases[i].text + "\n";
    }
    WriteBytes(dir / "float.ini", file);
    TIniSettingsLoad reader(dir / "float.ini");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string("separator '") + cases[i].sep + "', value '" + cases[i].text +
                     "'");
        // Set inside the loop, so each read sees the separator of its own case and the override
        // ends with the iteration.
        SeparatorOverride sep(cases[i].sep);
        EXPECT_DOUBLE_EQ(reader.GetValue("F", "K" + std::to_string(i), -7.0), cases[i].expected);
    }
    EXPECT_EQ(reader.Error(), "");
}

#ifdef _WIN32
TEST(IniTypedRead, DecimalSeparatorComesFromTheUsersRegionalSettings) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    // The expected comma holds only for a Russian user locale, so any other machine skips the
    // test.
    if (std::wstring(name) != L"ru-RU") {
        GTEST_SKIP() << "run the tests with Russian regional settings";
    }
    EXPECT_EQ(rm::IniDecimalSeparator(), ",");
    TempDir dir;
    WriteBytes(dir / "f.ini", "[F]\nA=1,5\nB=1.5\n");
    TIniSettingsLoad reader(dir / "f.ini");
    EXPECT_DOUBLE_EQ(reader.GetValue("F", "A", 0.0), 1.5);
    EXPECT_DOUBLE_EQ(reader.GetValue("F", "B", 0.0), 0.0);
}
#else
TEST(IniTypedRead, DecimalSeparatorComesFromTheUsersLocale) {
    {
        EnvVar all("LC_ALL", "C");
        // With LC_ALL=C the separator is "."; a locale that does not exist also gives ".".
        EXPECT_EQ(rm::IniDecimalSeparator(), ".");
    }
    {
        EnvVar all("LC_ALL", "xx_NOWHERE.UTF-8");  // no such locale
        EXPECT_EQ(rm::IniDecimalSeparator(), ".");
    }
    // A Russian locale compiled into a private folder, when the machine has the sources for it.
    TempDir dir;
    const std::string out = dir / "ru_RU.UTF-8";
    // Builds ru_RU.UTF-8 into the temporary folder; LOCPATH below makes the C library look for
    // locales there, so the system's own locales are not needed.
    const std::string cmd = "localedef -i ru_RU -f UTF-8 '" + out + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(out)) {
        GTEST_SKIP() << "localedef could not build ru_RU.UTF-8";
    }
    EnvVar path("LOCPATH", dir.path().string());
    EnvVar all("LC_ALL", "ru_RU.UTF-8");
    EXPECT_EQ(rm::IniDecimalSeparator(), ",");
    WriteBytes(dir / "f.ini", "[F]\nA=1,5\nB=1.5\n");
    TIniSettingsLoad reader(dir / "f.ini");
    EXPECT_DOUBLE_EQ(reader.GetValue("F", "A", 0.0), 1.5);
    EXPECT_DOUBLE_EQ(reader.GetValue("F", "B", 0.0), 0.0);
}
#endif

// ---- Errors

TEST(IniErrors, PathThatCannotBeReadGivesDefaultsAndAReadError) {
    TempDir dir;
    std::filesystem::create_directory(rmtest::PathOf(dir / "folder.ini"));
    // A pipe whose writer never writes: the reader must not wait for it.
#ifdef _WIN32
    const std::string pipe = "\\\\.\\pipe\\rm-test-" + std::to_string(GetCurrentProcessId());
    // One instance waiting for a reader (in the background) for each of the four reads below.
    struct Listening {
        HANDLE h = INVALID_HANDLE_VALUE;
        OVERLAPPED o{};
        ~Listening() { CloseHandle(h); }
    } instances[4];
    for (Listening& l : instances) {
        l.h = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                               PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        ASSERT_NE(l.h, INVALID_HANDLE_VALUE);
        ASSERT_FALSE(ConnectNamedPipe(l.h, &l.o));
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    }
#else
    const std::string pipe = dir / "pipe.ini";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
#endif
    struct Case {
        std::string path;
        std::string why;
    };
    // A directory and a pipe, each with the reason text that ends its expected error message.
    const std::vector<Case> cases = {
        {dir / "folder.ini", "Is a directory"},
        {pipe, "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TIniSettingsLoad reader(c.path);
        EXPECT_EQ(reader.Error(), "");  // creating the reader does not touch the file
        // The message is kReadError, then the exception class, the quoted path and the reason.
        const std::string expected =
            kReadError + "EFOpenError: Cannot open file \"" + c.path + "\". " + c.why;
        // On a read error the default is returned as given, trailing blanks included, while a
        // missing key gives it with trailing blanks trimmed.
        EXPECT_EQ(reader.GetValue("S", "K", "dflt  "), "dflt  ");  // default unchanged
        EXPECT_EQ(reader.Error(), expected);
        // The error is cleared before each read, so each typed read is shown to set the error by
        // itself.
        reader.SetError("");
        EXPECT_EQ(reader.GetValue("S", "K", std::int32_t{3}), 3);
        EXPECT_EQ(reader.Error(), expected);
        reader.SetError("");
        EXPECT_EQ(reader.GetValue("S", "K", true), true);
        EXPECT_EQ(reader.Error(), expected);
        reader.SetError("");
        EXPECT_DOUBLE_EQ(reader.GetValue("S", "K", 0.5), 0.5);
        EXPECT_EQ(reader.Error(), expected);
    }
}

// A successful read, or a key that is missing, leaves Error as it was: only a failed read changes
// it.
TEST(IniErrors, ALaterSuccessfulReadKeepsTheEarlierError) {
    TempDir dir;
    const std::string path = dir / "later.ini";
    std::filesystem::create_directory(rmtest::PathOf(path));
    TIniSettingsLoad reader(path);
    EXPECT_EQ(reader.GetValue("S", "K", "-"), "-");
    const std::string failed = reader.Error();
    ASSERT_NE(failed, "");

    std::filesystem::remove(rmtest::PathOf(path));
    WriteBytes(path, "[S]\nK=v\n");
    EXPECT_EQ(reader.GetValue("S", "K", "-"), "v");
    EXPECT_EQ(reader.GetValue("S", "Missing", "-"), "-");
    EXPECT_EQ(reader.Error(), failed);
}

TEST(IniErrors, NameWithANullCharacterLeavesTheReaderWithoutAFile) {
    // Passed on as a C string, the name would stop at the null character and name another file.
    TempDir dir;
    WriteBytes(dir / "a", "[S]\nK=wrong file\n");
    // The name is a path to a real file, then a null character and ".ini".
    const std::string name = (dir / "a") + std::string(1, '\0') + ".ini";
    TIniSettingsLoad reader(name);
    EXPECT_EQ(reader.Error(),
              kCreateError + "EArgumentException: File name contains a null character");

    // Every read now replaces the creation error and returns its default as given.
    EXPECT_EQ(reader.GetValue("S", "K", "dflt  "), "dflt  ");
    // With no file to read, a read sets kNoObject in place of the creation error and returns its
    // default with trailing blanks kept.
    EXPECT_EQ(reader.Error(), kNoObject);
    reader.SetError("");
    EXPECT_EQ(reader.GetValue("S", "K", std::int32_t{4}), 4);
    EXPECT_EQ(reader.Error(), kNoObject);
    reader.SetError("");
    EXPECT_EQ(reader.GetValue("S", "K", false), false);
    EXPECT_EQ(reader.Error(), kNoObject);
    reader.SetError("");
    EXPECT_DOUBLE_EQ(reader.GetValue("S", "K", 1.25), 1.25);
    EXPECT_EQ(reader.Error(), kNoObject);
}
