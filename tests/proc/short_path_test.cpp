// The path for the file operations: where the ANSI path names no file, the short path of the wide one, if spelt.
#include "FakePsapiFixture.h"
#include "ChildProcess.h"
#include "UnspellableFolder.h"

namespace {
const char kProgram[] = "IdleChild.exe";

// A file system with short names switched off: the short path of a file is its long path.
DWORD WINAPI LongNamesOnly(LPCWSTR path, LPWSTR shortPath, DWORD size)
{
    DWORD length = lstrlenW(path);
    if (length >= size)
        return length + 1;
    lstrcpynW(shortPath, path, size);
    return length;
}

// The file's short path; empty when it has none that the ANSI code page spells.
std::wstring ShortPathOf(const std::wstring& path)
{
    wchar_t shortPath[MAX_PATH];
    DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    bool spelt = length > 0 && length < MAX_PATH && UnspellableFolder::Spellable(shortPath);
    return spelt ? shortPath : L"";
}

// The conversion as Windows answers it for UTF-8, which refuses the best-fit flag and the stand-in report as an invalid
// parameter (Wine takes them).
int WINAPI WindowsWideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH text, int length, LPSTR buffer, int size,
                                      LPCCH defaultChar, LPBOOL usedDefaultChar)
{
    if (codePage == CP_UTF8 && (flags != 0 || defaultChar || usedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WideCharToMultiByte(codePage, flags, text, length, buffer, size, defaultChar, usedDefaultChar);
}

std::string Utf8(const std::wstring& text)
{
    char utf8[4 * MAX_PATH];
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8, sizeof(utf8), nullptr, nullptr);
    return std::string(utf8, length > 0 ? length - 1 : 0);
}

// Which path a lookup gives the file operations.
enum class FileGiven { kPathShown, kShortPath };

struct ShortPathCase {
    const char* name;
    bool ansiNamesFile;   // the ANSI query answers a path that names a file
    bool wideAnswers;     // the wide query answers the file's wide path
    bool shortNames;      // the file system gives files short names
    bool imageQuery;      // the image query is bound and names the executable; else the module query does
    bool utf8;            // the ANSI code page is UTF-8 (65001), as with Windows' "Beta: Use Unicode UTF-8"
    FileGiven expected;
    int expectedWideCalls;
};

const ShortPathCase kShortPathCases[] = {
    {"an ANSI path that names a file is kept, and no wide path asked for", true, true, true, false, false,
     FileGiven::kPathShown, 0},
    {"an ANSI path that names no file: the short path of the module query's wide path", false, true, true, false,
     false, FileGiven::kShortPath, 1},
    {"an ANSI path that names no file: the short path of the image query's wide path", false, true, true, true,
     false, FileGiven::kShortPath, 1},
    {"the ANSI code page UTF-8: the short path, converted without the flags UTF-8 refuses", false, true, true, false,
     true, FileGiven::kShortPath, 1},
    {"short names switched off: the ANSI path as it is", false, true, false, false, false, FileGiven::kPathShown, 1},
    {"the wide query fails: the ANSI path as it is", false, false, true, false, false, FileGiven::kPathShown, 1},
};

using ShortPathTest = FakePsapiFixture;
}

TEST_F(ShortPathTest, AFileTheCodePageCannotSpellIsReachedByItsShortPathAndThePathShownStaysAnsi)
{
    UnspellableFolder folder;
    const std::wstring copy = folder.Copy(kProgram);
    ASSERT_FALSE(copy.empty()) << "no copy in a folder the code page cannot spell";
    ASSERT_FALSE(UnspellableFolder::Spellable(copy)) << "the code page spells the folder's name";
    const std::wstring shortPath = ShortPathOf(copy);
    ASSERT_NE(L"", shortPath) << "the file system gives the copy no short path that the code page spells";
    const std::string spellable = ChildProcess::PathOf(kProgram);
    const std::string unspelt = UnspellableFolder::Ansi(copy);
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(unspelt.c_str())) << "the ANSI path names the file";
    TakeSnapshot({self});
    BindWideQueries();
    inspector.wideCharToMultiByteFn = WindowsWideCharToMultiByte;
    for (const ShortPathCase& check : kShortPathCases) {
        SCOPED_TRACE(check.name);
        const std::string ansiPath = check.ansiNamesFile ? spellable : unspelt;
        const std::wstring widePath = check.wideAnswers ? copy : L"";
        fake.modulePath = ansiPath;
        fake.imagePath = ansiPath;
        fake.wideModulePath = widePath;
        fake.wideImagePath = widePath;
        fake.wideModuleCalls = 0;
        fake.wideImageCalls = 0;
        inspector.queryFullProcessImageNameFn = check.imageQuery ? FakeQueryFullProcessImageName : nullptr;
        inspector.getShortPathNameWFn = check.shortNames ? GetShortPathNameW : LongNamesOnly;
        inspector.ansiCodePage = check.utf8 ? CP_UTF8 : GetACP();
        const std::string shortFile = check.utf8 ? Utf8(shortPath) : UnspellableFolder::Ansi(shortPath);
        FileResult found = FileOf(self);
        EXPECT_EQ(1, found.result);
        EXPECT_EQ(ansiPath, found.path);
        EXPECT_EQ(check.expected == FileGiven::kShortPath ? shortFile : ansiPath, found.file);
        const int wideCalls = fake.wideModuleCalls + fake.wideImageCalls;
        EXPECT_EQ(check.expectedWideCalls, check.imageQuery ? fake.wideImageCalls : fake.wideModuleCalls);
        EXPECT_EQ(check.expectedWideCalls, wideCalls) << "only the query that named the process is asked again";
        EXPECT_EQ(ansiPath, PathOf(self).text);
        EXPECT_EQ(wideCalls, fake.wideModuleCalls + fake.wideImageCalls) << "a lookup without a file asks no more";
    }
}

TEST_F(ShortPathTest, WithoutAQueriedPathTheFileIsTheNameItselfOrEmpty)
{
    struct NameCase {
        const char* name;
        DWORD processId;
        int expectedResult;
        const char* expected;
    };
    const NameCase cases[] = {
        {"the idle process's fixed name", 0, 1, "System Idle Process"},
        {"the process list's file name", self, 1, "proc_tests.exe"},
        {"no name at all", 3, 0, ""},
    };
    BindWideQueries();
    BindProcessList();
    fake.moduleFailures = -1;
    fake.wideModulePath = L"C:\\any.exe";
    fake.processList = {{self, "proc_tests.exe"}};
    TakeSnapshot({0, self, 3});
    for (const NameCase& check : cases) {
        SCOPED_TRACE(check.name);
        FileResult found = FileOf(check.processId);
        EXPECT_EQ(check.expectedResult, found.result);
        EXPECT_EQ(check.expected, found.path);
        EXPECT_EQ(check.expected, found.file);
    }
    EXPECT_EQ(0, fake.wideModuleCalls) << "no wide path without an ANSI one";
}
