// The guides' QuorlCon examples that list rows, run over the rows they show: the lines are what QuorlCon writes.
#include "console/ConsoleFixture.h"
#include "console/GuidesResource.h"
#include "FakeServiceManager.h"
#include <sstream>

namespace {
// A guide as the test carries it, and how it writes its examples: the prompt, the end of an example's block, and the
// entities it writes characters as.
struct Guide {
    const char* name;
    int resourceId;
    const char* prompt;
    const char* blockEnd;
    bool html;
};

const Guide kGuides[] = {
    {"README.md", IDR_README_GUIDE, "C:\\Quorl> QuorlCon", "```", false},
    {"README-windows.html", IDR_WINDOWS_GUIDE, "C:\\Quorl&gt; QuorlCon", "</pre>", true},
};

// One example: the arguments after QuorlCon and the lines shown under it, each ended by CR LF as QuorlCon ends them.
struct Example {
    std::string arguments;
    std::string lines;
};

std::string GuideText(int resourceId)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(resourceId), MAKEINTRESOURCEA(10));
    const char* text = found ? static_cast<const char*>(LockResource(LoadResource(nullptr, found))) : nullptr;
    return text ? std::string(text, SizeofResource(nullptr, found)) : std::string();
}

// Replaces every occurrence of a text in the line.
void ReplaceAll(std::string& line, const std::string& from, const std::string& to)
{
    for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
        line.replace(at, from.size(), to);
}

// The line as a reader sees it: without the block's tags and, in HTML, with its entities as characters.
std::string Shown(std::string line, const Guide& guide)
{
    if (!guide.html)
        return line;
    ReplaceAll(line, "<pre>", "");
    ReplaceAll(line, "</pre>", "");
    ReplaceAll(line, "&gt;", ">");
    ReplaceAll(line, "&lt;", "<");
    ReplaceAll(line, "&amp;", "&");
    return line;
}

// Every example of the guide: a line that begins with the prompt, and the lines up to the next prompt or the block's
// end, which may close the last line.
std::vector<Example> Examples(const Guide& guide)
{
    std::vector<Example> examples;
    std::istringstream text(GuideText(guide.resourceId));
    std::string line;
    bool inExample = false;
    while (std::getline(text, line)) {
        const std::string start = Shown(line, guide);
        const std::string prompt = Shown(guide.prompt, guide);
        if (start.compare(0, prompt.size(), prompt) == 0) {
            examples.push_back({start.size() > prompt.size() ? start.substr(prompt.size() + 1) : "", ""});
            inExample = line.find(guide.blockEnd) == std::string::npos;
            continue;
        }
        if (!inExample)
            continue;
        inExample = line.find(guide.blockEnd) == std::string::npos;
        if (line.compare(0, std::string(guide.blockEnd).size(), guide.blockEnd) != 0)
            examples.back().lines += Shown(line, guide) + "\r\n";
    }
    return examples;
}

// Whether QuorlCon writes the example's lines to its output: it has no option, no redirection and no second command.
bool ListsRows(const Example& example)
{
    return example.arguments.find_first_of("-/>&") == std::string::npos;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

MIB_TCPROW_OWNER_PID Tcp(DWORD state, DWORD local, WORD localPort, DWORD remote, WORD remotePort, DWORD owner)
{
    return {state, local, htons(localPort), remote, htons(remotePort), owner};
}

MIB_UDPROW_OWNER_PID Udp(DWORD local, WORD localPort, DWORD owner)
{
    return {local, htons(localPort), owner};
}

// No process opens, so that the process list alone names the guides' processes whatever runs under their IDs here.
HANDLE WINAPI NoProcessOpens(DWORD, BOOL, DWORD)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

class GuideExamplesTest : public ConsoleFixture {
protected:
    // The rows and processes that the guides' examples show.
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        tables.tcp = {Tcp(MIB_TCP_STATE_LISTEN, Octets(0, 0, 0, 0), 135, Octets(0, 0, 0, 0), 0, 868),
                      Tcp(MIB_TCP_STATE_ESTAB, Octets(192, 168, 1, 20), 1049, Octets(10, 0, 0, 5), 110, 2412)};
        tables.udp = {Udp(Octets(127, 0, 0, 1), 53, 880), Udp(Octets(0, 0, 0, 0), 500, 868)};
        tables.tcp6 = {Tcp6Row(MIB_TCP_STATE_LISTEN, "::", 3000, "::", 0, 5120),
                       Tcp6Row(MIB_TCP_STATE_ESTAB, "::1", 3000, "::1", 50712, 5120),
                       Tcp6Row(MIB_TCP_STATE_ESTAB, "::1", 50712, "::1", 3000, 4412)};
        fake.processIds = {0, 4, 868, 880, 2412, 4412, 5120};
        fake.processList = {{868, "svchost.exe"}, {880, "dns.exe"}, {2412, "mail.exe"}, {4412, "browser.exe"},
                            {5120, "server.exe"}};
        fakeServices.services = {{868, L"RpcSs"}, {868, L"RpcEptMapper"}};
        BindProcessList();
        inspector.openProcessFn = NoProcessOpens;
    }
};
}

TEST_F(GuideExamplesTest, TheLinesOfEveryExampleThatListsRowsAreThoseQuorlConWritesForThem)
{
    for (const Guide& guide : kGuides) {
        const std::vector<Example> examples = Examples(guide);
        ASSERT_FALSE(examples.empty()) << guide.name << " shows no QuorlCon example";
        int compared = 0;
        for (const Example& example : examples) {
            if (!ListsRows(example))
                continue;
            SCOPED_TRACE(std::string(guide.name) + ": QuorlCon " + example.arguments);
            const std::vector<std::string> words = Words(example.arguments);
            std::vector<const char*> arguments;
            for (const std::string& word : words)
                arguments.push_back(word.c_str());
            EXPECT_EQ(ConsoleProgram::kSucceeded, Run(arguments));
            EXPECT_EQ(example.lines, output);
            ++compared;
        }
        EXPECT_EQ(5, compared) << guide.name << ": the listing, the filtered listing, a port, an address and a service";
    }
}
