// The export table of q7prefs.dll as the Windows loader reads it: exactly initialize,
// processMessage and finalize, undecorated, at ordinals 2, 3 and 1; a host reaches each
// by name and by ordinal alike.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct ExportTable {
    std::map<std::string, DWORD> ordinals;  // name -> ordinal
    DWORD functions = 0;
};

bool readExportTable(HMODULE module, ExportTable& out) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return false;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return false;
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (entry.VirtualAddress == 0)
        return false;
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* nameOrdinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    out.functions = exports->NumberOfFunctions;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        out.ordinals[reinterpret_cast<const char*>(base + names[i])] =
            exports->Base + nameOrdinals[i];
    return true;
}

TEST(ExportTable, ExactlyTheThreeEntryPointsAtTheirOrdinals) {
    // The DLL beside the test program, as a host finds it.
    const HMODULE module = ::LoadLibraryW(L"q7prefs.dll");
    ASSERT_NE(module, nullptr);
    ExportTable table;
    ASSERT_TRUE(readExportTable(module, table));
    EXPECT_EQ(table.functions, 3u);
    EXPECT_EQ(table.ordinals, (std::map<std::string, DWORD>{
                                  {"finalize", 1}, {"initialize", 2}, {"processMessage", 3}}));

    // By name and by ordinal the loader hands out the same entry point.
    for (const auto& [name, ordinal] : table.ordinals) {
        const FARPROC byName = ::GetProcAddress(module, name.c_str());
        EXPECT_NE(byName, nullptr) << name;
        EXPECT_EQ(::GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), byName) << name;
    }
    ::FreeLibrary(module);
}

}  // namespace
