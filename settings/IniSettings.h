// A small INI reader with typed reads and defaults. No operation raises: a failure yields the
// caller's default and leaves its text in Error. The file is never written.
//
// File rules, in short: a line "[name]" opens a section; a line "key=value" inside a section
// gives the key its value (the text after the first "=", blanks and one pair of matching quotes
// removed, at most 2047 characters). Section and key names are matched without regard to letter
// case, for every letter that has one (Ґ/ґ, É/é as well as Latin and Russian letters). Lines
// that fit neither form, comment lines (";" or "#") and keys outside any section are skipped.
// When a section or a key occurs twice, the first one counts. A file that begins with a UTF-16
// byte-order mark is read as UTF-16, one that begins with a UTF-8 byte-order mark as UTF-8, and
// any other file in the system's 8-bit code page: the ANSI code page on Windows, UTF-8
// elsewhere. A missing file reads as defaults and is no error; a path that exists but cannot be
// read (a folder, a file without read permission, a pipe or a device) is a read error.
//
// Each read scans the file as it reads it and stops at the value: memory goes to the line being
// read (at most 64 KiB of it) and the value, not to the file's size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace rm {

class IniFile;  // bound to one path; reads the file at each read, keeps no cache

class TIniSettings {
  public:
    explicit TIniSettings(const std::string& afilename);
    virtual ~TIniSettings();
    TIniSettings(const TIniSettings&) = delete;
    TIniSettings& operator=(const TIniSettings&) = delete;

    const std::string& Error() const { return fError; }
    void SetError(const std::string& text) { fError = text; }
    const std::string& PathToFile() const { return fPathToFile; }

  protected:
    void Ini_Create(const std::string& afilename);
    void Ini_Destroy();
    IniFile* IniFileObject() const { return fIniFile.get(); }

  private:
    std::string fPathToFile;
    std::unique_ptr<IniFile> fIniFile;
    std::string fError;
};

class TIniSettingsLoad : public TIniSettings {
  public:
    TIniSettingsLoad();  // the default file ini/LocalSetting.ini beside the executable
    explicit TIniSettingsLoad(const std::string& afilename);
    ~TIniSettingsLoad() override;

    bool GetValue(const std::string& aSectionName, const std::string& aItemName,
                  bool aDefaultBoolValue);
    std::string GetValue(const std::string& aSectionName, const std::string& aItemName,
                         const std::string& aDefaultStrValue);
    // Keeps a string literal from choosing the Boolean overload.
    std::string GetValue(const std::string& aSectionName, const std::string& aItemName,
                         const char* aDefaultStrValue) {
        return GetValue(aSectionName, aItemName, std::string(aDefaultStrValue));
    }
    std::int32_t GetValue(const std::string& aSectionName, const std::string& aItemName,
                          std::int32_t aDefaultIntValue);
    double GetValue(const std::string& aSectionName, const std::string& aItemName,
                    double aDefaultFloatValue);
};

// The decimal separator that floating-point reads expect: the one of the user's regional
// settings (read at each call, "." when it cannot be had), unless an override is set.
std::string IniDecimalSeparator();
// Sets the separator used instead of the user's; the empty text returns to the user's.
void SetIniDecimalSeparatorOverride(const std::string& separator);

}  // namespace rm
