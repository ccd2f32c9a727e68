// The program's Windows resources, compiled into this test from the same resource script as
// the program, read back the way Windows reads them: the version information Explorer shows,
// the manifest the loader applies, the icon the shell and the taskbar take.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns the running test executable's full path; GetModuleFileNameW reports how many characters
// it copied, so the string carries none of the buffer's trailing zeros.
std::wstring OwnPath() {
    wchar_t buf[4096] = {};
    const DWORD n = GetModuleFileNameW(nullptr, buf, 4096);
    return std::wstring(buf, n);
}

// Reads a resource of the given type and integer id from the executable itself (module nullptr)
// and returns its bytes; a resource that is not there gives an empty string, which the tests turn
// into a failed assertion.
std::string Resource(const wchar_t* type, int id) {
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) {
        return {};
    }
    const HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* data = static_cast<const char*>(LockResource(loaded));
    return std::string(data, SizeofResource(nullptr, found));
}

// The icon group: an entry (width, height) per image.
#pragma pack(push, 2)
struct GroupIconDir {
    // Header of an RT_GROUP_ICON resource; count is the number of GroupIconEntry records that
    // follow it directly.
    WORD reserved;
    WORD type;
    WORD count;
};
// One record per image; with 2-byte packing it is 14 bytes, so records can be stepped by sizeof;
// id names the RT_ICON resource holding the image.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

}  // namespace

TEST(AppResources, VersionInformationNamesTheProgram) {
    const std::wstring path = OwnPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    // Looks a value up in the string table block named in the query; len counts the terminating
    // zero, so one character is dropped, and a missing value yields an empty string that fails the
    // comparison.
    auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT len = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\041904b0\\") + name;
        if (!VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &len)) {
            return std::wstring();
        }
        return std::wstring(value, len > 0 ? len - 1 : 0);
    };
    EXPECT_EQ(text(L"FileDescription"), L"Изменение ставки НДС для товаров");
    EXPECT_EQ(text(L"ProductName"), L"Ratemend");
    EXPECT_EQ(text(L"OriginalFilename"), L"Ratemend.exe");
    // Prefixing L"" makes the version literal from the build wide by concatenation, so
    // RATEMEND_VERSION_TEXT must be a string literal.
    EXPECT_EQ(text(L"ProductVersion"), L"" RATEMEND_VERSION_TEXT);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Major is the high word and minor the low word of dwFileVersionMS: version 2.5 is stored as
    // 0x00020005.
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), RATEMEND_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), RATEMEND_VERSION_MINOR);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST(AppResources, ManifestAsksForTheInvokersRightsCommonControls6AndThePixelDensity) {
    // Type 24 with id 1 is the manifest the loader reads for an executable; find matches exact
    // text, so attribute order and quoting matter.
    const std::string manifest = Resource(MAKEINTRESOURCEW(24), 1);  // RT_MANIFEST
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    // The window scales the design itself: the system is told so and does not stretch it.
    EXPECT_NE(manifest.find("<dpiAware"), std::string::npos);
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);

    // The loader applied it: comctl32.dll comes from the common controls 6 assembly. (Its
    // DllGetVersion would say so on Windows; Wine's says 5.81 for both of its copies.)
    ACTCTX_SECTION_KEYED_DATA redirect{};
    redirect.cbSize = sizeof redirect;
    // Succeeds only if the active activation context redirects comctl32.dll, which the manifest's
    // common controls dependency sets up.
    EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                         L"comctl32.dll", &redirect));
    // Makes sure comctl32.dll is loaded, so GetModuleHandleW finds it.
    InitCommonControls();
    const HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    wchar_t file[1024] = {};
    GetModuleFileNameW(comctl, file, 1024);
    std::wstring lower(file);
    // Lowercased because find compares case-sensitively, so the match does not depend on the
    // folder's letter case.
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
              std::wstring::npos)
        << "comctl32.dll from " << std::string(lower.begin(), lower.end());
}

TEST(AppResources, IconInTheSizesWindowsAsksFor) {
    // The group's bytes must be exactly the header plus count records: three images give 6 + 3 ×
    // 14 = 48 bytes.
    const std::string group = Resource(MAKEINTRESOURCEW(14), 1);  // RT_GROUP_ICON
    ASSERT_GE(group.size(), sizeof(GroupIconDir));
    const auto* dir = reinterpret_cast<const GroupIconDir*>(group.data());
    ASSERT_EQ(group.size(), sizeof(GroupIconDir) + dir->count * sizeof(GroupIconEntry));
    std::vector<int> sizes;
    for (WORD i = 0; i < dir->count; ++i) {
        const auto* e = reinterpret_cast<const GroupIconEntry*>(
            group.data() + sizeof(GroupIconDir) + i * sizeof(GroupIconEntry));
        EXPECT_EQ(e->width, e->height);
        EXPECT_EQ(e->bitCount, 32);
        sizes.push_back(e->width);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));

    for (const int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        // With an explicit size, LoadImageW takes the image for that size from icon group 1; its
        // colour bitmap's dimensions are checked against it.
        const auto icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm{};
        GetObjectW(info.hbmColor, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, size);
        EXPECT_EQ(bm.bmHeight, size);
        // GetIconInfo creates both bitmaps for the caller, so they and the icon are released on
        // each round.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}
