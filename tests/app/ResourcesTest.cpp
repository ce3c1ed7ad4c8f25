// The resources as built into the program: the version block and the two images of icon 102.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "res/resource.h"

namespace {
// The program's own version block, read as the shell reads it.
std::string VersionBlock()
{
    char path[MAX_PATH];
    // A null module handle stands for the running executable, so the version block checked is the
    // one linked into the test program itself.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    std::string block(size, '\0');
    // A size of 0 means there is no version block to read. It is tested first, so the read is
    // skipped, and the caller sees an empty string for either failure.
    if (!size || !GetFileVersionInfoA(path, 0, size, &block[0]))
        return std::string();
    return block;
}

// The value found points into the block, so the block has to stay alive until the return has
// copied the text. A name that is not there gives "<missing>", which then shows up in the failed
// comparison.
std::string VersionString(std::string& block, const char* name)
{
    // The key is language 0x0409 followed by code page 0x04B0, which is 1200 in decimal: the same
    // pair the test expects under Translation.
    std::string query = std::string("\\StringFileInfo\\040904b0\\") + name;
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(&block[0], query.c_str(), reinterpret_cast<void**>(&value), &length))
        return "<missing>";
    return value;
}

#pragma pack(push, 2)
// Packing to 2 bytes keeps an entry at its stored 14 bytes. With default alignment the DWORD would
// round it up to 16, and every entry after the first would be read from the wrong place.
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id;
};
struct IconGroup {
    WORD reserved;
    WORD type;
    WORD count;
    // Marks where the entries start; the resource holds count of them in a row, so count must be
    // checked before a higher index is used.
    IconGroupEntry entries[1];
};
#pragma pack(pop)
}

TEST(Resources, VersionBlockCarriesTheProductNamesAndNumbers)
{
    std::string block = VersionBlock();
    ASSERT_FALSE(block.empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(&block[0], "\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major number and the low word the minor one: MAKELONG(0, 1) is
    // 0x00010000, version 1.0.
    EXPECT_EQ(MAKELONG(0, 1), fixed->dwFileVersionMS);
    EXPECT_EQ(0u, fixed->dwFileVersionLS);
    EXPECT_EQ(MAKELONG(0, 1), fixed->dwProductVersionMS);
    EXPECT_EQ(0x17u, fixed->dwFileFlagsMask);
    EXPECT_EQ(0u, fixed->dwFileFlags);
    EXPECT_EQ(static_cast<DWORD>(VOS__WINDOWS32), fixed->dwFileOS);
    EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed->dwFileType);
    EXPECT_EQ(0u, fixed->dwFileSubtype);

    struct Entry { const char* name; const char* value; };
    static const Entry kEntries[] = {
        {"FileDescription", "Quorl - Quorlscope Application"},
        {"FileVersion", "1, 0, 0, 0"},
        {"InternalName", "Quorl"},
        {"OriginalFilename", "Quorl.exe"},
        {"ProductName", " Quorl Application"},
        {"ProductVersion", "1, 0, 0, 0"},
        {"CompanyName", QUORL_AUTHOR},
        {"Comments", QUORL_WEB_ADDRESS},
    };
    // The texts are compared exactly, so the blank that begins ProductName counts too.
    for (const Entry& entry : kEntries)
        EXPECT_EQ(entry.value, VersionString(block, entry.name)) << entry.name;
    EXPECT_NE(std::string::npos, VersionString(block, "LegalCopyright").find(QUORL_AUTHOR));

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(&block[0], "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &length));
    // Four bytes are one pair of WORDs, language and code page, so both reads below stay within
    // the value.
    ASSERT_EQ(4u, length);
    EXPECT_EQ(0x0409, translation[0]);
    EXPECT_EQ(1200, translation[1]);
}

TEST(Resources, IconHoldsA48PixelTrueColourAndA16PixelSixteenColourImageAndA96PixelOneForLargerScales)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(IDI_APP), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_NE(nullptr, found);
    const IconGroup* group = static_cast<const IconGroup*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(nullptr, group);
    ASSERT_EQ(3, group->count);
    struct Image { BYTE size; WORD bitCount; };
    // Images are compared by position, so their order in the icon matters as well as their sizes.
    static const Image kImages[] = {{48, 24}, {16, 4}, {96, 24}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kImages[i].size, group->entries[i].width) << "image " << i;
        EXPECT_EQ(kImages[i].size, group->entries[i].height) << "image " << i;
        EXPECT_EQ(kImages[i].bitCount, group->entries[i].bitCount) << "image " << i;
    }
    // The group only describes the images; loading one shows that its picture can be used. The
    // icon is not shared, so the test destroys it.
    HICON large = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON,
                                                48, 48, LR_DEFAULTCOLOR));
    EXPECT_NE(nullptr, large);
    DestroyIcon(large);
}

TEST(Resources, NoManifestIsEmbedded)
{
    // Id 1 is where Windows looks for a program's own manifest; only that id is looked up here.
    EXPECT_EQ(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)));  // RT_MANIFEST
}
