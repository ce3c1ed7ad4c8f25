// The 32-bit release's programs load on Windows XP SP3: import tables against the committed lists, headers' versions.
#include <gtest/gtest.h>
#include <windows.h>
#include "ChildProcess.h"
#include "app/ReleaseImportsResource.h"
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
// "DLL function" with the DLL name in upper case (the loader does not mind its case); "DLL #n" for an ordinal.
typedef std::set<std::string> ImportSet;

std::string Upper(std::string text)
{
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

std::string ImportName(const std::string& dll, const std::string& function)
{
    return Upper(dll) + " " + function;
}

// A PE file read whole, with its headers and the file offset of a relative virtual address.
class PeFile {
public:
    explicit PeFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // The 32-bit headers, or null when the file is no PE32 image.
    const IMAGE_NT_HEADERS32* Headers() const
    {
        if (bytes.size() < sizeof(IMAGE_DOS_HEADER))
            return nullptr;
        LONG offset = At<IMAGE_DOS_HEADER>(0)->e_lfanew;
        if (offset <= 0 || bytes.size() < offset + sizeof(IMAGE_NT_HEADERS32))
            return nullptr;
        const IMAGE_NT_HEADERS32* headers = At<IMAGE_NT_HEADERS32>(offset);
        return headers->Signature == IMAGE_NT_SIGNATURE
            && headers->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC ? headers : nullptr;
    }

    // The text at a relative virtual address, empty when it lies in no section.
    std::string TextAt(DWORD rva) const
    {
        size_t offset = Offset(rva);
        return offset ? std::string(&bytes[offset], strnlen(&bytes[offset], bytes.size() - offset)) : std::string();
    }

    template <class T>
    const T* AtRva(DWORD rva) const
    {
        size_t offset = Offset(rva);
        return offset && offset + sizeof(T) <= bytes.size() ? At<T>(offset) : nullptr;
    }

private:
    template <class T>
    const T* At(size_t offset) const
    {
        return reinterpret_cast<const T*>(&bytes[offset]);
    }

    size_t Offset(DWORD rva) const
    {
        const IMAGE_NT_HEADERS32* headers = Headers();
        const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
        for (WORD k = 0; k < headers->FileHeader.NumberOfSections; ++k, ++section) {
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->SizeOfRawData)
                return rva - section->VirtualAddress + section->PointerToRawData;
        }
        return 0;
    }

    std::vector<char> bytes;
};

// Every function of one DLL's import descriptor, by name or by ordinal.
void AddDllImports(const PeFile& pe, const IMAGE_IMPORT_DESCRIPTOR& descriptor, ImportSet& imports)
{
    const std::string dll = pe.TextAt(descriptor.Name);
    DWORD thunkRva = descriptor.OriginalFirstThunk ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
    for (const IMAGE_THUNK_DATA32* thunk = pe.AtRva<IMAGE_THUNK_DATA32>(thunkRva); thunk && thunk->u1.AddressOfData;
         thunk = pe.AtRva<IMAGE_THUNK_DATA32>(thunkRva += sizeof(IMAGE_THUNK_DATA32))) {
        if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal))
            imports.insert(ImportName(dll, "#" + std::to_string(IMAGE_ORDINAL32(thunk->u1.Ordinal))));
        else
            imports.insert(ImportName(dll, pe.TextAt(thunk->u1.AddressOfData + offsetof(IMAGE_IMPORT_BY_NAME, Name))));
    }
}

ImportSet ReadImports(const PeFile& pe)
{
    ImportSet imports;
    const IMAGE_DATA_DIRECTORY& directory = pe.Headers()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    DWORD rva = directory.VirtualAddress;
    for (const IMAGE_IMPORT_DESCRIPTOR* descriptor = pe.AtRva<IMAGE_IMPORT_DESCRIPTOR>(rva);
         descriptor && descriptor->Name;
         descriptor = pe.AtRva<IMAGE_IMPORT_DESCRIPTOR>(rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)))
        AddDllImports(pe, *descriptor, imports);
    return imports;
}

// A list this test carries as a resource: one "DLL function" a line, '#' lines and blank lines left out.
ImportSet AllowedImports(int listId)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(listId), MAKEINTRESOURCEA(10));
    const char* text = found ? static_cast<const char*>(LockResource(LoadResource(nullptr, found))) : nullptr;
    ImportSet allowed;
    if (!text)
        return allowed;
    std::istringstream lines(std::string(text, SizeofResource(nullptr, found)));
    std::string dll;
    std::string function;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        if (line.empty() || line[0] == '#' || !(words >> dll >> function))
            continue;
        allowed.insert(ImportName(dll, function));
    }
    return allowed;
}

// The members of one set missing from the other, one a line.
std::string Missing(const ImportSet& from, const ImportSet& in)
{
    std::string missing;
    for (const std::string& name : from) {
        if (!in.count(name))
            missing += "  " + name + "\n";
    }
    return missing;
}

// The release's programs: the file each is copied to beside the tests, its list and the subsystem it runs in.
struct ReleaseProgram {
    const char* fileName;
    int listId;
    const char* listFile;
    WORD subsystem;
};

const ReleaseProgram kReleasePrograms[] = {
    {"QuorlRelease.exe", IDR_ALLOWED_IMPORTS, "tests/app/ReleaseImports.txt", IMAGE_SUBSYSTEM_WINDOWS_GUI},
    {"QuorlConRelease.exe", IDR_ALLOWED_CONSOLE_IMPORTS, "tests/app/ConsoleImports.txt", IMAGE_SUBSYSTEM_WINDOWS_CUI},
};
}

// Both builds' suites read the release itself, the 32-bit Quorl.exe and QuorlCon.exe of its own tree, copied beside
// them.
TEST(ReleaseImports, The32BitReleaseImportsExactlyTheFunctionsCheckedAgainstWindowsXp)
{
    for (const ReleaseProgram& program : kReleasePrograms) {
        SCOPED_TRACE(program.fileName);
        PeFile release(ChildProcess::PathOf(program.fileName));
        ASSERT_NE(nullptr, release.Headers()) << program.fileName << " beside the tests is no 32-bit program";
        const ImportSet allowed = AllowedImports(program.listId);
        ASSERT_FALSE(allowed.empty()) << "the allowed list is missing";
        const ImportSet imports = ReadImports(release);
        EXPECT_EQ("", Missing(imports, allowed)) << "imported, not checked against Windows XP SP3 and listed";
        EXPECT_EQ("", Missing(allowed, imports)) << "listed, no longer imported: remove from " << program.listFile;
    }
}

TEST(ReleaseImports, The32BitReleaseAsksForNoWindowsNewerThanXp)
{
    for (const ReleaseProgram& program : kReleasePrograms) {
        SCOPED_TRACE(program.fileName);
        PeFile release(ChildProcess::PathOf(program.fileName));
        const IMAGE_NT_HEADERS32* headers = release.Headers();
        ASSERT_NE(nullptr, headers);
        const IMAGE_OPTIONAL_HEADER32& optional = headers->OptionalHeader;
        EXPECT_LE(MAKELONG(optional.MinorSubsystemVersion, optional.MajorSubsystemVersion), MAKELONG(1, 5));
        EXPECT_LE(MAKELONG(optional.MinorOperatingSystemVersion, optional.MajorOperatingSystemVersion),
                  MAKELONG(1, 5));
        EXPECT_EQ(program.subsystem, optional.Subsystem);
    }
}
