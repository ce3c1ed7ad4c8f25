// SplitPath and MakePath: parts of ordinary paths, names without extension, dotted folders and the length limits.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "app/RefreshCycle.h"

namespace {
// The expected parts are strings, not char pointers, because the length cases build theirs at run
// time from repeated characters.
struct SplitCase {
    const char* name;
    std::string path;
    std::string drive;
    std::string directory;
    std::string fileName;
    std::string extension;
};

// The process name a refresh makes of a path: its file name and extension joined again.
std::string ProcessName(const std::string& fileName, const std::string& extension)
{
    // Every buffer starts as "stale", so a part that should come out empty must really be written:
    // an untouched buffer would compare unequal to "".
    char name[MAX_PATH] = "stale";
    MakePath(name, nullptr, nullptr, fileName.c_str(), extension.c_str());
    return name;
}

void ExpectSplit(const SplitCase& c)
{
    SCOPED_TRACE(c.name);
    char drive[MAX_PATH] = "stale";
    char directory[MAX_PATH] = "stale";
    char fileName[MAX_PATH] = "stale";
    char extension[MAX_PATH] = "stale";
    SplitPath(c.path.c_str(), drive, directory, fileName, extension);
    EXPECT_EQ(c.drive, drive);
    EXPECT_EQ(c.directory, directory);
    EXPECT_EQ(c.fileName, fileName);
    EXPECT_EQ(c.extension, extension);
    // Joins the parts just read, not the expected ones, and so checks that the two functions undo
    // each other: "app.setup" and ".exe" give "app.setup.exe", while "netcat" with an empty
    // extension must not gain a dot.
    EXPECT_EQ(c.fileName + c.extension, ProcessName(fileName, extension));
}
}

// The name starts after the last separator of either kind, and its extension at the last dot
// within the name alone, so the dot of "My.App" must not turn "App\tool" into an extension.
TEST(PathParts, SplitPathGivesDriveFolderNameAndExtensionWithItsDot)
{
    const SplitCase cases[] = {
        {"executable", "C:\\Windows\\System32\\svchost.exe", "C:", "\\Windows\\System32\\", "svchost", ".exe"},
        {"no extension", "C:\\Tools\\netcat", "C:", "\\Tools\\", "netcat", ""},
        {"dot in a folder, none in the name", "C:\\Program Files\\My.App\\tool", "C:", "\\Program Files\\My.App\\",
         "tool", ""},
        {"dots in folder and name", "C:\\v1.2\\app.setup.exe", "C:", "\\v1.2\\", "app.setup", ".exe"},
        {"forward slashes", "C:/Tools/nc.exe", "C:", "/Tools/", "nc", ".exe"},
        {"fixed process name", "System Idle Process", "", "", "System Idle Process", ""},
        {"empty path of a failed lookup", "", "", "", "", ""},
    };
    for (const SplitCase& c : cases)
        ExpectSplit(c);
}

TEST(PathParts, SplitPathReadsAtMost259Characters)
{
    // "C:\" (3), the folder (250) and "\" (1) make 254 characters. "x.exe" brings that to 259, the
    // most a MAX_PATH buffer holds before its terminator; "xy.exe" makes 260 and loses its last
    // letter, leaving ".ex".
    const std::string folder250(250, 'd');
    const SplitCase cases[] = {
        {"259 characters are read whole", "C:\\" + folder250 + "\\x.exe", "C:", "\\" + folder250 + "\\", "x",
         ".exe"},
        {"the 260th character is dropped", "C:\\" + folder250 + "\\xy.exe", "C:", "\\" + folder250 + "\\", "xy",
         ".ex"},
        {"a name of 255 characters fits", std::string(255, 'n') + ".exe", "", "", std::string(255, 'n'), ".exe"},
    };
    for (const SplitCase& c : cases)
        ExpectSplit(c);
}

TEST(PathParts, SplitPathWritesOnlyTheOutputsGivenAndNothingForNoPath)
{
    char fileName[MAX_PATH] = "stale";
    SplitPath("C:\\Windows\\notepad.exe", nullptr, nullptr, fileName, nullptr);
    EXPECT_STREQ("notepad", fileName);
    char drive[MAX_PATH] = "stale";
    char extension[MAX_PATH] = "stale";
    // A null path must leave even the outputs given untouched, so fileName still holds "notepad"
    // from the call before, not an empty text.
    SplitPath(nullptr, drive, nullptr, fileName, extension);
    EXPECT_STREQ("stale", drive);
    EXPECT_STREQ("notepad", fileName);
    EXPECT_STREQ("stale", extension);
}

TEST(PathParts, MakePathJoinsTheGivenPartsAndCutsTheResultTo259Characters)
{
    struct JoinCase {
        const char* name;
        const char* drive;
        std::string directory;   // absent when empty
        std::string fileName;
        const char* extension;
        std::string result;
    };
    const std::string folder250(250, 'd');
    // The name is cut to 255 characters before the extension is added, so ".exe" survives and the
    // total is 259. The whole join is cut as well: 254 characters of drive and folder plus
    // "longname.exe" make 266, of which the last 7 go.
    const std::string name300(300, 'n');
    const JoinCase cases[] = {
        {"name and extension", nullptr, "", "svchost", ".exe", "svchost.exe"},
        {"all four parts", "C:", "\\Windows\\", "notepad", ".exe", "C:\\Windows\\notepad.exe"},
        {"separator and dot supplied", "C:", "\\Windows", "notepad", "exe", "C:\\Windows\\notepad.exe"},
        {"empty extension", nullptr, "", "netcat", "", "netcat"},
        {"absent extension", nullptr, "", "netcat", nullptr, "netcat"},
        {"nothing at all", nullptr, "", "", "", ""},
        {"a long name keeps 255 characters", nullptr, "", name300, ".exe", std::string(255, 'n') + ".exe"},
        {"the join keeps 259 characters", "C:", "\\" + folder250 + "\\", "longname", ".exe",
         ("C:\\" + folder250 + "\\longname.exe").substr(0, 259)},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        char result[MAX_PATH] = "stale";
        // An empty directory is passed as null, whereas the extension column keeps null and ""
        // apart, since both must join without a dot.
        const char* directory = c.directory.empty() ? nullptr : c.directory.c_str();
        MakePath(result, c.drive, directory, c.fileName.c_str(), c.extension);
        EXPECT_EQ(c.result, result);
    }
}
