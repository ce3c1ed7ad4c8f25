// UnspellableFolder: a folder beside the test executable whose name the ANSI code page cannot spell, with its files.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

class UnspellableFolder {
public:
    // Creates the folder, named "Ωmega測試" and the test's process ID.
    UnspellableFolder();
    // Removes the files copied into it, then the folder.
    ~UnspellableFolder();
    UnspellableFolder(const UnspellableFolder&) = delete;
    UnspellableFolder& operator=(const UnspellableFolder&) = delete;

    // Copies the named program of the test executable's folder into the folder; answers the copy's path, or the
    // empty text when the folder or the copy could not be made.
    std::wstring Copy(const char* programName);
    // The same, under another file name.
    std::wstring CopyAs(const char* programName, const std::wstring& fileName);
    // The text in the ANSI code page as the ANSI functions give it, with stand-ins where the page has no character.
    static std::string Ansi(const std::wstring& text);
    // Whether the ANSI code page spells the text without a stand-in.
    static bool Spellable(const std::wstring& text);

    std::wstring path;

private:
    std::vector<std::wstring> copies;
};
