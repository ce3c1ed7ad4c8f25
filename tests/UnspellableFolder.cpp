// UnspellableFolder: made beside the test executable, filled with copies of its programs, removed with them.
#include "UnspellableFolder.h"
#include "ChildProcess.h"

namespace {
// "Ωmega測試": a Greek capital and two Chinese characters, which no single-byte code page has all of.
const wchar_t kName[] = L"\u03A9mega\u6E2C\u8A66-";

// The text of the ANSI code page in wide characters; names of the test executable's folder are plain ASCII.
std::wstring Widened(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length - 1 : 0);
    return wide;
}
}

UnspellableFolder::UnspellableFolder()
{
    std::wstring candidate = Widened(ChildProcess::PathOf("")) + kName + std::to_wstring(GetCurrentProcessId());
    if (CreateDirectoryW(candidate.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        path = candidate;
}

UnspellableFolder::~UnspellableFolder()
{
    for (const std::wstring& copy : copies)
        DeleteFileW(copy.c_str());
    if (!path.empty())
        RemoveDirectoryW(path.c_str());
}

std::wstring UnspellableFolder::Copy(const char* programName)
{
    return CopyAs(programName, Widened(programName));
}

std::wstring UnspellableFolder::CopyAs(const char* programName, const std::wstring& fileName)
{
    if (path.empty())
        return L"";
    std::wstring copy = path + L"\\" + fileName;
    if (!CopyFileW(Widened(ChildProcess::PathOf(programName)).c_str(), copy.c_str(), FALSE))
        return L"";
    copies.push_back(copy);
    return copy;
}

std::string UnspellableFolder::Ansi(const std::wstring& text)
{
    std::string ansi(4 * text.size() + 1, '\0');
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &ansi[0], static_cast<int>(ansi.size()), nullptr,
                                     nullptr);
    ansi.resize(length > 0 ? length - 1 : 0);
    return ansi;
}

// UTF-8 (65001) spells every character, and refuses the best-fit flag and the stand-in report.
bool UnspellableFolder::Spellable(const std::wstring& text)
{
    const bool utf8 = GetACP() == CP_UTF8;
    BOOL standIn = FALSE;
    int length = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr,
                                     utf8 ? nullptr : &standIn);
    return length > 0 && !standIn;
}
