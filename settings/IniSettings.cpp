#include "settings/IniSettings.h"

#include "settings/Trim.h"

#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/Platform.h"
#include "settings/IniText.h"

namespace rm {

namespace {

const char* const kCreateErrorPrefix = "Ошибка Создания INI файла ";
const char* const kReadErrorPrefix = "Ошибка вычитывания значения ";
const char* const kNoIniObject = "Не определен класс исходных данных";

// A failure inside the reader, with the type name under which it is reported in Error.
class IniError : public std::runtime_error {
  public:
    IniError(std::string typeName, const std::string& message)
        : std::runtime_error(message), fTypeName(std::move(typeName)) {}
    const std::string& TypeName() const { return fTypeName; }

  private:
    std::string fTypeName;
};

// "<type name>: <message>" of the exception being handled. Call only inside a catch block.
std::string DescribeCurrentException() {
    try {
        throw;
    } catch (const IniError& e) {
        return e.TypeName() + ": " + e.what();
    } catch (const std::bad_alloc&) {
        return "EOutOfMemory: Out of memory";
    } catch (const std::exception& e) {
        return std::string("Exception: ") + e.what();
    } catch (...) {
        return "Exception: Unknown error";
    }
}

std::string ExecutableFolder() {
    try {
        return platform::ExecutableFolder();
    } catch (const platform::SystemError& e) {
        throw IniError("EOSError", platform::OsErrorText(e.Code(), e.what()));
    }
}

// Bytes read from the file at a time: the reader keeps no more of the file than this, the line
// being read and the value found.
constexpr std::size_t kReadPiece = 64 * 1024;

// Scans the file for the key as it is read. False when the file does not exist.
bool ScanFile(const std::string& path, ini::ValueScanner& scan) {
    try {
        platform::InputFile file;
        if (!file.Open(path)) {
            return false;
        }
        std::string piece(kReadPiece, '\0');
        for (;;) {
            const std::size_t n = file.Read(piece.data(), piece.size());
            if (n == 0 || !scan.Feed(std::string_view(piece.data(), n))) {
                break;
            }
        }
        scan.End();
        return true;
    } catch (const platform::FileError& e) {
        if (e.GetStep() == platform::FileError::Step::Open) {
            throw IniError("EFOpenError", "Cannot open file \"" + path + "\". " + e.what());
        }
        throw IniError("EReadError", "Cannot read file \"" + path + "\". " + e.what());
    }
}

std::mutex gSeparatorMutex;
std::string gSeparatorOverride;

}  // namespace

// The INI file object: knows its path only; every read opens, reads and closes the file.
class IniFile {
  public:
    explicit IniFile(std::string path) : fPath(std::move(path)) {
        // The path goes to the system as a C string: a null character inside it would silently
        // name another file.
        if (fPath.find('\0') != std::string::npos) {
            throw IniError("EArgumentException", "File name contains a null character");
        }
    }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const {
        ini::ValueScanner scan(section, key);
        if (ScanFile(fPath, scan) && scan.Result()) {
            return *scan.Result();
        }
        return std::string(ini::TrimTrailingBlanks(fallback));
    }

    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t fallback) const {
        std::int32_t v = 0;
        return ini::ParseInt32(ReadString(section, key, ""), v) ? v : fallback;
    }

    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const {
        return ReadInteger(section, key, fallback ? 1 : 0) != 0;
    }

    double ReadFloat(const std::string& section, const std::string& key, double fallback) const {
        const std::string text = ReadString(section, key, "");
        if (text.empty()) {
            return fallback;
        }
        double v = 0;
        return ini::ParseNumber(text, IniDecimalSeparator(), v) ? v : fallback;
    }

  private:
    std::string fPath;
};

// ---- TIniSettings

TIniSettings::TIniSettings(const std::string& afilename) {
    try {
        fError.clear();
        Ini_Create(TrimControl(afilename));
    } catch (...) {
        try {
            fError = kCreateErrorPrefix + DescribeCurrentException();
        } catch (...) {  // nothing more can be said without memory
        }
    }
}

TIniSettings::~TIniSettings() {
    Ini_Destroy();
}

void TIniSettings::Ini_Create(const std::string& afilename) {
    try {
        if (!afilename.empty()) {
            fPathToFile = afilename;
        } else {
            fPathToFile = ExecutableFolder() + platform::kPathSeparator + "ini" +
                          platform::kPathSeparator + "LocalSetting.ini";
        }
        fIniFile = std::make_unique<IniFile>(fPathToFile);
    } catch (...) {
        fIniFile.reset();
        try {
            fError = kCreateErrorPrefix + DescribeCurrentException();
        } catch (...) {
        }
    }
}

void TIniSettings::Ini_Destroy() {
    // Absent first, then released.
    std::unique_ptr<IniFile> object = std::move(fIniFile);
    object.reset();
}

// ---- TIniSettingsLoad

namespace {

// Runs one read of the INI file object with the reader's error rules.
template <typename T, typename Read>
T GuardedRead(TIniSettings& holder, IniFile* object, const T& fallback, Read read) {
    try {
        if (object == nullptr) {
            holder.SetError(kNoIniObject);
            return fallback;
        }
        return read(*object);
    } catch (...) {
        try {
            holder.SetError(kReadErrorPrefix + DescribeCurrentException());
        } catch (...) {
        }
    }
    return fallback;
}

}  // namespace

TIniSettingsLoad::TIniSettingsLoad() : TIniSettings(std::string()) {}

TIniSettingsLoad::TIniSettingsLoad(const std::string& afilename) : TIniSettings(afilename) {}

TIniSettingsLoad::~TIniSettingsLoad() {
    Ini_Destroy();
}

bool TIniSettingsLoad::GetValue(const std::string& aSectionName, const std::string& aItemName,
                                bool aDefaultBoolValue) {
    return GuardedRead(*this, IniFileObject(), aDefaultBoolValue, [&](const IniFile& f) {
        return f.ReadBool(aSectionName, aItemName, aDefaultBoolValue);
    });
}

std::string TIniSettingsLoad::GetValue(const std::string& aSectionName,
                                       const std::string& aItemName,
                                       const std::string& aDefaultStrValue) {
    try {
        return GuardedRead(*this, IniFileObject(), aDefaultStrValue, [&](const IniFile& f) {
            return f.ReadString(aSectionName, aItemName, aDefaultStrValue);
        });
    } catch (...) {  // copying the default itself failed
        return std::string();
    }
}

std::int32_t TIniSettingsLoad::GetValue(const std::string& aSectionName,
                                        const std::string& aItemName,
                                        std::int32_t aDefaultIntValue) {
    return GuardedRead(*this, IniFileObject(), aDefaultIntValue, [&](const IniFile& f) {
        return f.ReadInteger(aSectionName, aItemName, aDefaultIntValue);
    });
}

double TIniSettingsLoad::GetValue(const std::string& aSectionName, const std::string& aItemName,
                                  double aDefaultFloatValue) {
    return GuardedRead(*this, IniFileObject(), aDefaultFloatValue, [&](const IniFile& f) {
        return f.ReadFloat(aSectionName, aItemName, aDefaultFloatValue);
    });
}

// ---- helpers

std::string IniDecimalSeparator() {
    {
        const std::lock_guard<std::mutex> lock(gSeparatorMutex);
        if (!gSeparatorOverride.empty()) {
            return gSeparatorOverride;
        }
    }
    return platform::UserDecimalSeparator();
}

void SetIniDecimalSeparatorOverride(const std::string& separator) {
    const std::lock_guard<std::mutex> lock(gSeparatorMutex);
    gSeparatorOverride = separator;
}

}  // namespace rm
