// Every shipped DLL and EXE carries the project's version: the fixed numbers that Explorer shows, the
// version strings, its own file name, the licence's copyright line and the file type of what it is.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "driver.h"
#include "shipped_programs.h"

namespace {

// Looks the key up in the block for US English (0409) and Unicode (04B0, code page 1200). A
// program whose strings sit under another language, or that lacks the key, yields "(none)", so the
// caller's comparison fails with a readable value.
std::string StringValue(std::vector<char>& info, const char* key) {
    char* value = nullptr;
    UINT length = 0;
    std::string query = std::string("\\StringFileInfo\\040904B0\\") + key;
    if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        return "(none)";
    // The length counts the closing zero: "1.2.3" comes back as 6 and gives 5 characters. A length
    // of 0 is kept at 0, since the unsigned subtraction would wrap to a huge count.
    return std::string(value, length ? length - 1 : 0);
}

class VersionInfo : public ::testing::TestWithParam<const char*> {};

TEST_P(VersionInfo, CarriesTheProjectVersion) {
    std::string file = GetParam();
    std::string path = DistPath(file);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << file << ": no VERSIONINFO";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

    EXPECT_EQ(StringValue(info, "FileVersion"), EXPECTED_VERSION) << file;
    EXPECT_EQ(StringValue(info, "ProductVersion"), EXPECTED_VERSION) << file;
    EXPECT_EQ(StringValue(info, "OriginalFilename"), file);
    EXPECT_EQ(StringValue(info, "LegalCopyright"), EXPECTED_COPYRIGHT) << file;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first, so minor comes before major: version 2.5.1 gives ms
    // 0x00020005 and ls 0x00010000, the fourth number being 0.
    const DWORD ms = MAKELONG(EXPECTED_VERSION_MINOR, EXPECTED_VERSION_MAJOR);
    const DWORD ls = MAKELONG(0, EXPECTED_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, ms) << file;
    EXPECT_EQ(fixed->dwFileVersionLS, ls) << file;
    EXPECT_EQ(fixed->dwProductVersionMS, ms) << file;
    EXPECT_EQ(fixed->dwProductVersionLS, ls) << file;
    // The size test keeps the subtraction from wrapping on a short name. The comparison is
    // case-sensitive, and a name without this ending is expected to be a DLL.
    bool exe = file.size() > 4 && file.compare(file.size() - 4, 4, ".exe") == 0;
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(exe ? VFT_APP : VFT_DLL)) << file;
}

INSTANTIATE_TEST_SUITE_P(Shipped, VersionInfo, ::testing::ValuesIn(kShippedPrograms),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows no dot in a test name, so "player.dll" becomes
                             // "player". Names must also be unique, so two shipped files may not
                             // share the part before the first dot.
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
