// q7prefs.dll loaded and unloaded by a host again and again, called from worker threads
// in between: every FreeLibrary unmaps it and gives back what the load took (handles,
// committed memory, thread-local storage slots), and a thread that called into it exits
// cleanly once it is gone, with the next LoadLibrary unhindered.
#include <windows.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/test_env.h"

namespace {

#ifndef Q7_UNLOAD_TEST_CYCLES
#define Q7_UNLOAD_TEST_CYCLES 1000
#endif

using InitializeFn = int (*)(const wchar_t*, const void*);
using FinalizeFn = int (*)(const wchar_t*);
using ReleaseFn = bool (*)(const wchar_t*);
using ProcessMessageFn = const wchar_t* (*)(const void*, ReleaseFn*);

// The host message record, as the host interface lays it out (52 bytes).
struct Message {
    int32_t version = 2;
    const wchar_t* texts[9] = {};  // targetKind .. arguments
    uint8_t flag1 = 0, flag2 = 1, flag3 = 0;
    const wchar_t* extraText = L"";
    uint8_t flag4 = 0;
};
static_assert(sizeof(Message) == 52);

std::wstring dllPath() {
    wchar_t path[MAX_PATH];
    std::wstring text(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
    return text.substr(0, text.find_last_of(L"\\/") + 1) + L"q7prefs.dll";
}

bool mapped() {
    return ::GetModuleHandleW(dllPath().c_str()) != nullptr;
}

// One load of the DLL, its three entry points resolved.
class Library {
  public:
    Library() : module_(::LoadLibraryW(dllPath().c_str())) {
        if (!module_)
            return;
        initialize_ = reinterpret_cast<InitializeFn>(
            reinterpret_cast<void*>(::GetProcAddress(module_, "initialize")));
        finalize_ = reinterpret_cast<FinalizeFn>(
            reinterpret_cast<void*>(::GetProcAddress(module_, "finalize")));
        process_ = reinterpret_cast<ProcessMessageFn>(
            reinterpret_cast<void*>(::GetProcAddress(module_, "processMessage")));
    }
    ~Library() { unload(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return initialize_ && finalize_ && process_; }
    void unload() {
        if (module_)
            ::FreeLibrary(module_);
        module_ = nullptr;
    }

    int initialize() const {
        const void* record[5] = {};  // no callbacks
        return initialize_(
            L"<CommandLineArguments><appletID>unload</appletID>"
            L"</CommandLineArguments>",
            record);
    }
    int finalize() const { return finalize_(L"unload"); }

    std::wstring call(const wchar_t* method, const std::wstring& arguments) const {
        Message m;
        for (const wchar_t*& text : m.texts) text = L"";
        m.texts[0] = L"Core";
        m.texts[7] = method;
        m.texts[8] = arguments.c_str();
        ReleaseFn release = nullptr;
        const wchar_t* answer = process_(&m, &release);
        std::wstring text = answer ? answer : L"";
        if (release)
            release(answer);
        return text;
    }
    // SetValue then GetValue of one global value; the value read back, or what failed.
    std::wstring setAndGet(const std::wstring& key, const std::wstring& value,
                           bool encrypted) const {
        const std::wstring address = L"<appID>Unload</appID><key>" + key +
                                     L"</key><global>true</global><encrypted>" +
                                     (encrypted ? L"true" : L"false") + L"</encrypted>";
        const std::wstring set =
            call(L"SetValue", L"<q7prefs>" + address + L"<value>" + value + L"</value></q7prefs>");
        if (set != L"Success")
            return L"SetValue answered " + set;
        return call(L"GetValue", L"<q7prefs>" + address + L"</q7prefs>");
    }

  private:
    HMODULE module_;
    InitializeFn initialize_ = nullptr;
    FinalizeFn finalize_ = nullptr;
    ProcessMessageFn process_ = nullptr;
};

// What the process holds: its handles by type, its committed private memory, and the
// lowest free thread-local storage slot (which grows when a load leaves one taken).
struct ProcessState {
    std::map<std::wstring, int> handles;
    size_t committed = 0;
    DWORD freeTlsSlot = 0;

    int handleCount() const {
        int n = 0;
        for (const auto& [type, count] : handles) n += count;
        return n;
    }
    std::string describe() const {
        std::string text = "committed " + std::to_string(committed / 1024) + " KiB, TLS slot " +
                           std::to_string(freeTlsSlot) + ", handles:";
        for (const auto& [type, count] : handles)
            text += " " + std::string(type.begin(), type.end()) + "=" + std::to_string(count);
        return text;
    }
};

using QueryObjectFn = NTSTATUS(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);

ProcessState processState() {
    static const auto queryObject = reinterpret_cast<QueryObjectFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    constexpr int kObjectTypeInformation = 2;
    ProcessState state;
    // Handle values are small multiples of four, handed out lowest first.
    for (uintptr_t value = 4; value < 0x10000; value += 4) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (!::GetHandleInformation(handle, &flags))
            continue;
        alignas(8) unsigned char buffer[512];
        ULONG length = 0;
        std::wstring type = L"?";
        if (queryObject &&
            queryObject(handle, kObjectTypeInformation, buffer, sizeof buffer, &length) >= 0) {
            const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer);
            type.assign(name->Buffer, name->Length / sizeof(wchar_t));
        }
        ++state.handles[type];
    }
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; ::VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            state.committed += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    state.freeTlsSlot = ::TlsAlloc();
    ::TlsFree(state.freeTlsSlot);
    return state;
}

int cycles() {
    if (const char* text = std::getenv("Q7_UNLOAD_TEST_CYCLES"))
        return std::atoi(text);
    return Q7_UNLOAD_TEST_CYCLES;
}

// One host session: load, initialize, clear and encrypted values from four workers at
// once, finalize, unload. False (with the reason) when a step failed.
testing::AssertionResult session(int cycle) {
    Library library;
    if (!library.loaded())
        return testing::AssertionFailure() << "LoadLibrary failed: " << ::GetLastError();
    if (library.initialize() != 1)
        return testing::AssertionFailure() << "initialize did not answer 1";
    constexpr int kWorkers = 4;
    std::vector<std::wstring> failures(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&library, &failures, w, cycle] {
            const std::wstring value = std::to_wstring(cycle) + L"." + std::to_wstring(w);
            for (const bool encrypted : {false, true}) {
                const std::wstring key = (encrypted ? L"e" : L"c") + std::to_wstring(w);
                const std::wstring read = library.setAndGet(key, value, encrypted);
                if (read != value)
                    failures[w] += key + L": " + read + L"; ";
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (const std::wstring& failure : failures)
        if (!failure.empty())
            return testing::AssertionFailure() << std::string(failure.begin(), failure.end());
    if (library.finalize() != 1)
        return testing::AssertionFailure() << "finalize did not answer 1";
    library.unload();
    if (mapped())
        return testing::AssertionFailure() << "still mapped after FreeLibrary";
    return testing::AssertionSuccess();
}

TEST(LoadUnload, RepeatedSessionsGiveBackWhatEachLoadTook) {
    q7test::ThrowawayHome home;
    ASSERT_FALSE(mapped());
    // The first sessions settle what the process keeps once, whoever loads first (the
    // system libraries the DLL brings in, the heap's first growth).
    constexpr int kSettling = 10;
    const int total = cycles();
    ASSERT_GT(total, kSettling);
    for (int cycle = 0; cycle < kSettling; ++cycle) ASSERT_TRUE(session(cycle)) << cycle;
    const ProcessState before = processState();
    for (int cycle = kSettling; cycle < total; ++cycle) ASSERT_TRUE(session(cycle)) << cycle;
    const ProcessState after = processState();

    const std::string states = "\n before: " + before.describe() + "\n after:  " + after.describe();
    EXPECT_EQ(after.handles, before.handles) << states;
    EXPECT_EQ(after.freeTlsSlot, before.freeTlsSlot) << states;
    // Flat: at most the heap's own slack, far below one leaked kilobyte per session.
    constexpr size_t kSlack = 512 * 1024;
    EXPECT_LE(after.committed, before.committed + kSlack) << states;
}

struct WorkerState {
    Library* library = nullptr;
    HANDLE called = nullptr;   // set by the worker after its call
    HANDLE release = nullptr;  // set by the host after FreeLibrary
    std::wstring read;
};

DWORD WINAPI callThenWait(void* argument) {
    auto* state = static_cast<WorkerState*>(argument);
    state->read = state->library->setAndGet(L"worker", L"secret", true);
    ::SetEvent(state->called);
    ::WaitForSingleObject(state->release, INFINITE);
    return 0;
}

DWORD WINAPI loadAndCall(void* argument) {
    Library again;
    *static_cast<bool*>(argument) = again.loaded() && again.initialize() == 1 &&
                                    again.setAndGet(L"worker", L"again", true) == L"again" &&
                                    again.finalize() == 1;
    return 0;
}

// A host worker that made an encrypted call while the DLL was loaded, and ends only after
// the host has finalized and unloaded it.
TEST(LoadUnload, AWorkerThatCalledInExitsAfterTheUnload) {
    q7test::ThrowawayHome home;
    WorkerState shared;
    shared.called = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    shared.release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(shared.called && shared.release);

    auto library = std::make_unique<Library>();
    ASSERT_TRUE(library->loaded());
    ASSERT_EQ(library->initialize(), 1);
    shared.library = library.get();
    const HANDLE worker = ::CreateThread(nullptr, 0, callThenWait, &shared, 0, nullptr);
    ASSERT_NE(worker, nullptr);
    // Waits of a minute stand for "never": a thread that does not exit, or a load that
    // blocks, waits forever.
    constexpr DWORD kNever = 60 * 1000;
    ASSERT_EQ(::WaitForSingleObject(shared.called, kNever), WAIT_OBJECT_0);
    EXPECT_EQ(shared.read, L"secret");
    EXPECT_EQ(library->finalize(), 1);
    library.reset();
    EXPECT_FALSE(mapped()) << "a thread that called in keeps the DLL loaded";

    ::SetEvent(shared.release);
    EXPECT_EQ(::WaitForSingleObject(worker, kNever), WAIT_OBJECT_0) << "the worker never ended";
    ::CloseHandle(worker);

    // The next load, on a thread of its own so that a blocked one is seen rather than
    // waited for.
    bool loadedAgain = false;
    const HANDLE loader = ::CreateThread(nullptr, 0, loadAndCall, &loadedAgain, 0, nullptr);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(::WaitForSingleObject(loader, kNever), WAIT_OBJECT_0) << "LoadLibrary blocked";
    ::CloseHandle(loader);
    EXPECT_TRUE(loadedAgain);
    EXPECT_FALSE(mapped());
    ::CloseHandle(shared.called);
    ::CloseHandle(shared.release);
}

}  // namespace
