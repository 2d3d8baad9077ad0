// The preference paths through processMessage, each beside its floor, with no host log
// callback:
//   a cached GetValue      / converting the arguments to UTF-8, pugixml parsing them,
//                            five direct child lookups by name and one map lookup;
//   an uncached GetValue   / pugixml loading the same file (10, 1000, 100000 properties);
//   a persisted SetValue   / writing the same bytes atomically with the same flush (10 and
//                            10000 properties);
//   a new key set, then a  / pugixml loading, appending and saving, then loading again;
//   missing key read         with the heap held at the end per byte of the file;
//   an encrypted GetValue  / on a store of 1000 values: sqlite3_open_v2, the busy timeout,
//                            the schema counts, the selects of both tables, one decryption
//                            and the close;
//   an encrypted SetValue  / the open, the counts, one upsert between BEGIN and COMMIT
//                            (with its trigger) and the close.
// Everything lives in a throwaway home, never the user's folders.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <pugixml.hpp>

#include "bench_home.h"
#include "crypt/crypt_engine.h"
#include "store/key_set.h"
#include "store_read_floor.h"

#include "base/utf.h"
#include "entry/host_entry.h"
#include "platform/files.h"
#include "prefs/q7prefs_message_processor.h"

namespace {

std::string gHome;

std::string prefsFolder() {
    return gHome + "/data/Zelbo/Vantu";
}

// Sends one message and releases an allocated answer; false for "Failure".
bool send(const char16_t* method, const NativeString& arguments) {
    HostMessage m{};
    m.version = 2;
    m.targetKind = u"Core";
    m.targetAppletId = m.targetAppletVersion = m.targetInstanceId = u"";
    m.sourceAppletId = m.sourceAppletVersion = m.sourceInstanceId = u"";
    m.methodName = method;
    m.arguments = arguments.c_str();
    m.extraText = u"";
    ReleaseFn release = nullptr;
    const q7_char* answer =
        q7::entry::hostProcessMessage(&q7::prefs::messageProcessor, &m, &release);
    const bool ok = answer && NativeStringView(answer) != u"Failure";
    benchmark::DoNotOptimize(answer);
    if (release)
        release(answer);
    return ok;
}

NativeString getArguments(const NativeString& app, const NativeString& key) {
    return u"<q7prefs><appID>" + app + u"</appID><key>" + key +
           u"</key><default>none</default><encrypted>false</encrypted><global>true</global>"
           u"</q7prefs>";
}

std::string propertyKey(long i) {
    char key[32];
    std::snprintf(key, sizeof key, "setting.%05ld", i);
    return key;
}

// App<N>.default.prefs with N properties, as the extension writes them.
std::string writeFixture(long count) {
    const std::string path = prefsFolder() + "/App" + std::to_string(count) + ".default.prefs";
    std::ofstream out(path, std::ios::trunc);
    out << "<?xml version=\"1.0\"?>\n<prefs>\n";
    for (long i = 0; i < count; ++i)
        out << "\t<property key=\"" << propertyKey(i) << "\">value of setting " << i
            << "</property>\n";
    out << "</prefs>\n";
    return path;
}

NativeString appOf(long count) {
    return q7::base::toNative("App" + std::to_string(count));
}

void BM_CachedGetValue(benchmark::State& state) {
    const NativeString args = getArguments(u"Cached", u"colour");
    send(u"SetValue",
         u"<q7prefs><appID>Cached</appID><key>colour</key><value>blue</value>"
         u"<persist>false</persist><global>true</global></q7prefs>");
    for (auto _ : state) {
        if (!send(u"GetValue", args))
            state.SkipWithError("GetValue failed");
    }
}
BENCHMARK(BM_CachedGetValue);

void BM_CachedGetValueFloor(benchmark::State& state) {
    const NativeString args = getArguments(u"Cached", u"colour");
    const std::map<std::string, std::string, std::less<>> cache{{"colour", "blue"}};
    for (auto _ : state) {
        const std::string utf8 = q7::base::toUtf8(args);
        pugi::xml_document doc;
        bool ok =
            doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
        const pugi::xml_node fields = doc.child("q7prefs");
        const char* app = fields.child("appID").text().get();
        const char* key = fields.child("key").text().get();
        const char* def = fields.child("default").text().get();
        const char* enc = fields.child("encrypted").text().get();
        const char* global = fields.child("global").text().get();
        auto it = cache.find(std::string_view(key));
        if (!ok || it == cache.end())
            state.SkipWithError("floor failed");
        benchmark::DoNotOptimize(app);
        benchmark::DoNotOptimize(def);
        benchmark::DoNotOptimize(enc);
        benchmark::DoNotOptimize(global);
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_CachedGetValueFloor);

void BM_UncachedGetValue(benchmark::State& state) {
    const long count = state.range(0);
    writeFixture(count);
    const NativeString app = appOf(count);
    const NativeString args = getArguments(app, q7::base::toNative(propertyKey(count / 2)));
    const NativeString clear = u"<q7prefs><appID>" + app + u"</appID></q7prefs>";
    for (auto _ : state) {
        state.PauseTiming();
        send(u"ClearPrefCache", clear);
        state.ResumeTiming();
        if (!send(u"GetValue", args))
            state.SkipWithError("GetValue failed");
    }
}

void BM_UncachedGetValueFloor(benchmark::State& state) {
    const std::string path = writeFixture(state.range(0));
    for (auto _ : state) {
        // The path's pause and resume, with nothing between: the harness reads its clocks
        // there, a cost of the measurement that the path's time includes.
        state.PauseTiming();
        state.ResumeTiming();
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str()))
            state.SkipWithError("floor failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
}
// Each size of the path right before the same size of its floor: both then run after the
// same benchmarks, with the heap in the same state (the allocator's trimming, and so the
// page faults of fresh memory, depends on the largest blocks freed before).
BENCHMARK(BM_UncachedGetValue)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UncachedGetValueFloor)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UncachedGetValue)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UncachedGetValueFloor)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UncachedGetValue)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UncachedGetValueFloor)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PersistedSetValue(benchmark::State& state) {
    const long count = state.range(0);
    writeFixture(count);
    const NativeString app = appOf(count);
    const NativeString key = q7::base::toNative(propertyKey(count / 2));
    // Two values in turn, so every write changes the file and it keeps its size.
    const NativeString args[2] = {
        u"<q7prefs><appID>" + app + u"</appID><key>" + key +
            u"</key><value>first value</value><global>true</global></q7prefs>",
        u"<q7prefs><appID>" + app + u"</appID><key>" + key +
            u"</key><value>other value</value><global>true</global></q7prefs>"};
    int turn = 0;
    for (auto _ : state) {
        if (!send(u"SetValue", args[turn ^= 1]))
            state.SkipWithError("SetValue failed");
    }
}

class StringWriter : public pugi::xml_writer {
  public:
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
    std::string text;
};

// Floor: an atomic, flushed write of the bytes the SetValue writes (the file as it is, one
// value changed in place, the same length).
void BM_PersistedSetValueFloor(benchmark::State& state) {
    const std::string path = writeFixture(state.range(0));
    std::string bytes;
    if (!q7::platform::readFile(path, bytes)) {
        state.SkipWithError("cannot read the fixture");
        return;
    }
    for (auto _ : state) {
        if (!q7::platform::writeFileAtomically(path, bytes))
            state.SkipWithError("floor failed");
    }
}
// Each size beside its floor, as for the uncached reads.
BENCHMARK(BM_PersistedSetValue)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PersistedSetValueFloor)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PersistedSetValue)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PersistedSetValueFloor)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A persisted SetValue of a new key, then a GetValue of a key no file holds: every read
// loads the changed file again. Time per pair, and the heap the application's cache
// holds at the end per byte of its file ("heap_per_file_byte").
constexpr int kAlternations = 2000;

size_t heapInUse() {
    return ::mallinfo2().uordblks;
}

double fileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 1.0 : static_cast<double>(size);
}

void BM_NewKeyThenMissingKey(benchmark::State& state) {
    const NativeString app = u"Alternating";
    const std::string path = prefsFolder() + "/Alternating.default.prefs";
    std::filesystem::remove(path);
    send(u"ClearPrefCache", u"<q7prefs><appID>Alternating</appID></q7prefs>");
    const size_t before = heapInUse();
    long i = 0;
    for (auto _ : state) {
        const NativeString n = q7::base::toNative(std::to_string(i++));
        if (!send(u"SetValue", u"<q7prefs><appID>" + app + u"</appID><key>new." + n +
                                   u"</key><value>value " + n +
                                   u"</value><global>true</global></q7prefs>") ||
            !send(u"GetValue", getArguments(app, u"missing." + n)))
            state.SkipWithError("a request failed");
    }
    state.counters["heap_per_file_byte"] =
        static_cast<double>(heapInUse() - before) / fileSize(path);
}
BENCHMARK(BM_NewKeyThenMissingKey)->Iterations(kAlternations)->Unit(benchmark::kMicrosecond);

// Floor: pugixml loading the file, appending the property and saving it atomically, then
// loading it again; one parsed copy is kept at the end.
void BM_NewKeyThenMissingKeyFloor(benchmark::State& state) {
    const std::string path = prefsFolder() + "/AlternatingFloor.default.prefs";
    std::filesystem::remove(path);
    const size_t before = heapInUse();
    auto kept = std::make_unique<pugi::xml_document>();
    long i = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str()))
            doc.append_child("prefs");
        const std::string n = std::to_string(i++);
        pugi::xml_node property = doc.document_element().append_child("property");
        property.append_attribute("key") = ("new." + n).c_str();
        property.text() = ("value " + n).c_str();
        StringWriter writer;
        doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
        kept = std::make_unique<pugi::xml_document>();
        if (!q7::platform::writeFileAtomically(path, writer.text) || !kept->load_file(path.c_str()))
            state.SkipWithError("floor failed");
    }
    state.counters["heap_per_file_byte"] =
        static_cast<double>(heapInUse() - before) / fileSize(path);
}
BENCHMARK(BM_NewKeyThenMissingKeyFloor)->Iterations(kAlternations)->Unit(benchmark::kMicrosecond);

// The secure store's paths on a store of 1000 values.
constexpr long kStoredValues = 1000;
const NativeString kSecureApp = u"SecureApp";

std::string storePath() {
    return gHome + "/data/Zelbo/Vantu/vlt.db";
}

NativeString encryptedArguments(const NativeString& key, const NativeString* value) {
    NativeString out = u"<q7prefs><appID>" + kSecureApp + u"</appID><key>" + key + u"</key>";
    if (value)
        out += u"<value>" + *value + u"</value>";
    return out + u"<encrypted>true</encrypted><global>true</global></q7prefs>";
}

void fillStore() {
    static bool filled = false;
    if (filled)
        return;
    filled = true;
    const NativeString value = u"a secret value of moderate length";
    for (long i = 0; i < kStoredValues; ++i) {
        const NativeString key = q7::base::toNative(propertyKey(i));
        if (!send(u"SetValue", encryptedArguments(key, &value)))
            std::abort();
    }
}

void BM_EncryptedGetValue(benchmark::State& state) {
    fillStore();
    const NativeString clear = u"<q7prefs><appID>" + kSecureApp + u"</appID></q7prefs>";
    const NativeString get = encryptedArguments(u"setting.00500", nullptr);
    for (auto _ : state) {
        send(u"ClearPrefCache", clear);  // so that the store is asked each time
        if (!send(u"GetValue", get))
            state.SkipWithError("GetValue failed");
    }
}
BENCHMARK(BM_EncryptedGetValue)->Unit(benchmark::kMicrosecond);

void BM_EncryptedGetValueFloor(benchmark::State& state) {
    fillStore();
    const std::string key = readingKey();
    for (auto _ : state) {
        std::string plain;
        if (!readLikeAReference(storePath(), key, "VRMT", "SecureApp", "default.setting.00500",
                                plain))
            state.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(plain);
    }
}
BENCHMARK(BM_EncryptedGetValueFloor)->Unit(benchmark::kMicrosecond);

void BM_EncryptedSetValue(benchmark::State& state) {
    fillStore();
    const NativeString value = u"a secret value of moderate length";
    const NativeString set = encryptedArguments(u"setting.00500", &value);
    for (auto _ : state) {
        if (!send(u"SetValue", set))
            state.SkipWithError("SetValue failed");
    }
}
BENCHMARK(BM_EncryptedSetValue)->Unit(benchmark::kMicrosecond);

void BM_EncryptedSetValueFloor(benchmark::State& state) {
    fillStore();
    const std::string cipher(96, 'A');
    for (auto _ : state) {
        sqlite3* db = openLikeAReference(storePath());
        sqlite3_exec(db, "BEGIN TRANSACTION \"setValueTransaction\"", nullptr, nullptr, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT OR REPLACE INTO vlt_data_v2 (domain, subDomain, key, value) "
                           "VALUES (?, ?, ?, ?)",
                           -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, "VRMT", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, "SecureApp", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 3, "default.floor", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 4, cipher.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
        sqlite3_exec(db, "END TRANSACTION \"setValueTransaction\"", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_EncryptedSetValueFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    gHome = useThrowawayHome("q7bench-prefs");
    if (gHome.empty())
        return 1;
    std::filesystem::create_directories(prefsFolder());

    // No log callback: the paths are measured without the host's logging.
    const HostInitRecord record{};
    if (q7::entry::hostInitialize(&q7::prefs::messageProcessor, u"<CommandLineArguments/>",
                                  &record) != 1) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    q7::entry::hostFinalize(&q7::prefs::messageProcessor, u"bench");

    std::error_code ec;
    std::filesystem::remove_all(gHome, ec);
    return 0;
}
