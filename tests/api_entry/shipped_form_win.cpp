// q7prefs.dll as it is shipped: a version resource with the project's version and the
// product and file names, and no debug information inside (a 32-bit host maps all of the
// file), only a debug link to the separate file that holds it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// The null module stands for the running test program, whose file name is then swapped for the
// DLL's: C:\t\tests.exe gives C:\t\q7prefs.dll. The buffer is filled before the string constructor
// reads it, since arguments are evaluated first.
std::wstring dllPath() {
    wchar_t path[MAX_PATH];
    std::wstring text(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
    return text.substr(0, text.find_last_of(L"\\/") + 1) + L"q7prefs.dll";
}

TEST(ShippedForm, VersionResourceNamesTheProductAndItsVersion) {
    const std::wstring path = dllPath();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // VerQueryValueW returns pointers into info rather than copies, so info must outlive fixed and
    // the values read below.
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 10));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(99, 0));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    struct Case {
        const wchar_t* name;
        const wchar_t* value;
    };
    const Case cases[] = {
        {L"FileVersion", L"10.0.0.99"},     {L"ProductVersion", L"10.0.0.99"},
        {L"ProductName", L"Zelbo Skyloom"}, {L"OriginalFilename", L"q7prefs.dll"},
        {L"InternalName", L"q7prefs"},
    };
    for (const Case& c : cases) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + c.name;
        wchar_t* value = nullptr;
        ASSERT_TRUE(
            ::VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
            << std::string(query.begin(), query.end());
        EXPECT_EQ(std::wstring(value), c.value) << std::string(query.begin(), query.end());
    }
}

// The section names of a PE file, long ones resolved through its string table, with
// each section's bytes in the file.
std::vector<std::pair<std::string, std::string>> sectionsOf(const std::string& file) {
    // Each header is copied out only after a check that the file is long enough. A file too short
    // for its headers yields an empty list, and a cut section table yields the sections read so
    // far.
    std::vector<std::pair<std::string, std::string>> out;
    if (file.size() < sizeof(IMAGE_DOS_HEADER))
        return out;
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, file.data(), sizeof dos);
    IMAGE_FILE_HEADER header;
    // e_lfanew leads to the four-byte PE signature; the file header follows it.
    const size_t at = static_cast<size_t>(dos.e_lfanew) + 4;
    if (file.size() < at + sizeof header)
        return out;
    std::memcpy(&header, file.data() + at, sizeof header);
    // The string table starts right behind the symbol table, whose records take 18 bytes each: a
    // table at 1000 with 10 symbols puts the strings at 1180.
    const size_t strings = header.PointerToSymbolTable + header.NumberOfSymbols * 18;
    size_t next = at + sizeof header + header.SizeOfOptionalHeader;
    for (WORD i = 0; i < header.NumberOfSections; ++i, next += sizeof(IMAGE_SECTION_HEADER)) {
        IMAGE_SECTION_HEADER section;
        if (file.size() < next + sizeof section)
            break;
        std::memcpy(&section, file.data() + next, sizeof section);
        // A name that fills all 8 bytes has no terminating null, hence the bounded length.
        std::string name(reinterpret_cast<const char*>(section.Name),
                         strnlen(reinterpret_cast<const char*>(section.Name), 8));
        // A name longer than 8 bytes, such as .gnu_debuglink, is stored as a slash and a decimal
        // offset into the string table: /4 means the text at strings + 4. If that lies outside the
        // file, the short form stays.
        if (name.size() > 1 && name[0] == '/' && header.PointerToSymbolTable != 0) {
            const size_t offset = strings + std::stoul(name.substr(1));
            if (offset < file.size())
                name = file.c_str() + offset;
        }
        std::string bytes;
        // A section whose data would run past the end of the file is still listed, with empty
        // bytes.
        if (section.PointerToRawData + section.SizeOfRawData <= file.size())
            bytes = file.substr(section.PointerToRawData, section.SizeOfRawData);
        out.emplace_back(name, bytes);
    }
    return out;
}

TEST(ShippedForm, DebugInformationLivesBesideTheDll) {
    // Binary mode matters: in text mode Windows would translate line ends and shift every offset.
    std::ifstream in(std::filesystem::path(dllPath()), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto sections = sectionsOf(file);
    ASSERT_FALSE(sections.empty());
    bool link = false;
    for (const auto& [name, bytes] : sections) {
        // rfind at position 0 is a test for a prefix: .debug_info matches, .gnu_debuglink does
        // not.
        EXPECT_NE(name.rfind(".debug", 0), 0u) << name << " is still inside the DLL";
        // The section begins with the name of the debug file; further bytes follow it, so only the
        // start is compared.
        if (name == ".gnu_debuglink")
            link = bytes.rfind("q7prefs.dll.debug", 0) == 0;
    }
    EXPECT_TRUE(link) << "no debug link to q7prefs.dll.debug";
    EXPECT_NE(::GetFileAttributesW((dllPath() + L".debug").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
