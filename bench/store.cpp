// The store's database paths, each beside its floor in plain SQLite:
//   opening a reference on an existing store / sqlite3_open_v2, the busy timeout, the three
//                                               count queries and the close;
//   a record read                            / the same select, prepared once, its row
//                                               copied into a record;
//   a record write in its named transaction   / the same upsert (with its trigger) between
//                                               BEGIN and COMMIT;
//   an encrypted read as the system makes it  / sqlite3_open_v2, the busy timeout, the four
//   (a reference of its own, the size query,    schema lookups, the selects of both tables,
//   the read, the release)                      one decryption and the close.
// The store lives in a throwaway home; the library's logging is initialised as a store
// reference does it.
//
// Before the benchmarks, the first encrypted operation of a process is timed in fresh child
// processes: a whole first write and read through new references, and its parts (logging
// set up, machine signature, disk serials, key derivation, the store's open).
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "bench_home.h"
#include "crypt/crypt_engine.h"
#include "identity/disk_serials.h"
#include "identity/machine_signature.h"
#include "log/file_logger.h"
#include "store/key_set.h"
#include "store/record_operations.h"
#include "store/store_session.h"
#include "store/vlt_interface.h"
#include "store_read_floor.h"

using enum VltStatus;

namespace {

// Times the store's open, read, write and encrypted read against plain SQLite. main first fixes
// the home and this path, lets two child processes time their first operations, seeds the rows,
// then runs the benchmarks, which depend on those rows. The vld_ calls and the SQLite floors open
// this path; the vlt_ calls take none, so it has to name the file they use, or the encrypted floor
// would not find the value main stores.
std::string gStore;

constexpr char kDomain[] = "VRMT";
constexpr char kSubDomain[] = "com.example.app";
const std::string kKey = "default.secret";
const std::string kValue(96, 'A');  // the length of a short value's cipher text

// Seeds default.k0 to default.k49 and then kKey, so the reads pick one row among many. It has to
// run before the benchmarks: two of the floors open the file without SQLITE_OPEN_CREATE and
// prepare their statements on an existing table.
void prepareStore() {
    VltRef ref;
    if (vld_openSession(&ref, gStore.c_str()) != kVldOk)
        std::abort();
    for (int i = 0; i < 50; ++i)
        vld_setValueWithFields(&ref, kDomain, kSubDomain, "default.k" + std::to_string(i), kValue);
    vld_setValueWithFields(&ref, kDomain, kSubDomain, kKey, kValue);
    vld_releaseRef(&ref);
}

void BM_OpenReference(benchmark::State& state) {
    for (auto _ : state) {
        VltRef ref;
        if (vld_openSession(&ref, gStore.c_str()) != kVldOk)
            state.SkipWithError("open failed");
        vld_releaseRef(&ref);
    }
}
BENCHMARK(BM_OpenReference);

// Row callback for sqlite3_exec: keeps the first column as text, a NULL as empty text. Returning 0
// lets the query go on; any other value would abort it.
int countCallback(void* out, int, char** values, char**) {
    *static_cast<std::string*>(out) = values[0] ? values[0] : "";
    return 0;
}

void BM_OpenReferenceFloor(benchmark::State& state) {
    for (auto _ : state) {
        sqlite3* db = nullptr;
        // SQLite puts off reading the file until the first query, so part of the cost of opening
        // is paid in the loop below.
        sqlite3_open_v2(gStore.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(db, 2000);
        std::string count;
        // Each query yields one row and overwrites count, so the last result is what remains.
        for (const char* sql : {"select count(*) from sqlite_master where name='vlt_data'",
                                "select count(*) from sqlite_master where name='vlt_data_v2'",
                                "select count(*) from sqlite_master where name='vlt_meta'"}) {
            sqlite3_exec(db, sql, countCallback, &count, nullptr);
        }
        benchmark::DoNotOptimize(count);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_OpenReferenceFloor);

// The reference is opened before the loop and released after it, so the timing covers reads on an
// open store and leaves out what BM_OpenReference measures.
void BM_ReadRecord(benchmark::State& state) {
    VltRef ref;
    vld_openSession(&ref, gStore.c_str());
    const std::vector<std::string> columns{"value"};
    VltRecordList records;
    for (auto _ : state) {
        // Emptied on each pass, so the check after the loop counts the rows of one read.
        records.clear();
        vld_getRecordsWithFields(&ref, columns, kDomain, kSubDomain, kKey, records, true);
        benchmark::DoNotOptimize(records.data());
    }
    // Checked outside the timed loop; it sees the result of the last pass.
    if (records.size() != 1)
        state.SkipWithError("no record");
    vld_releaseRef(&ref);
}
BENCHMARK(BM_ReadRecord);

void BM_ReadRecordFloor(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(gStore.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM vlt_data_v2 WHERE domain=? AND subDomain=? AND key=?", -1,
                       &select, nullptr);
    // SQLITE_STATIC tells SQLite not to copy the bound text, so these strings have to outlive the
    // statement's use of it.
    const std::string domain = kDomain;
    const std::string subDomain = kSubDomain;
    VltRecordList records;
    for (auto _ : state) {
        records.clear();
        // A reset would keep the earlier bindings; binding again on each pass makes it part of the
        // measured work.
        sqlite3_bind_text(select, 1, domain.data(), static_cast<int>(domain.size()), SQLITE_STATIC);
        sqlite3_bind_text(select, 2, subDomain.data(), static_cast<int>(subDomain.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(select, 3, kKey.data(), static_cast<int>(kKey.size()), SQLITE_STATIC);
        while (sqlite3_step(select) == SQLITE_ROW) {
            // The column pointers last only until the next step or reset, so the texts are copied
            // into the record first. Indexes 0 to 3 rely on the table's column order: domain,
            // subDomain, key, value.
            VltRecord record;
            record.domain = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            record.subDomain = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            record.key = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
            record.value = reinterpret_cast<const char*>(sqlite3_column_text(select, 3));
            records.push_back(std::move(record));
        }
        // Needed before the next pass: binding to a statement that has been stepped and not reset
        // fails with SQLITE_MISUSE.
        sqlite3_reset(select);
        benchmark::DoNotOptimize(records.data());
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
}
BENCHMARK(BM_ReadRecordFloor);

// Each pass writes the same key and value that prepareStore wrote, so the work does not vary with
// the data.
void BM_WriteRecord(benchmark::State& state) {
    VltRef ref;
    vld_openSession(&ref, gStore.c_str());
    for (auto _ : state) {
        if (vld_setValueWithFields(&ref, kDomain, kSubDomain, kKey, kValue) != kVldOk)
            state.SkipWithError("write failed");
    }
    vld_releaseRef(&ref);
}
BENCHMARK(BM_WriteRecord)->Unit(benchmark::kMicrosecond);

void BM_WriteRecordFloor(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(gStore.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO vlt_data_v2 (domain, subDomain, key, value) "
                       "VALUES (?, ?, ?, ?)",
                       -1, &upsert, nullptr);
    for (auto _ : state) {
        // The explicit transaction puts one commit in each pass, and its cost is part of the
        // figure.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(upsert, 1, kDomain, -1, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, kSubDomain, -1, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 3, kKey.data(), static_cast<int>(kKey.size()), SQLITE_STATIC);
        sqlite3_bind_text(upsert, 4, kValue.data(), static_cast<int>(kValue.size()), SQLITE_STATIC);
        // An insert returns no rows, so success is SQLITE_DONE at the first step.
        if (sqlite3_step(upsert) != SQLITE_DONE)
            state.SkipWithError("write failed");
        sqlite3_reset(upsert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}
BENCHMARK(BM_WriteRecordFloor)->Unit(benchmark::kMicrosecond);

// Kept apart from kKey, whose value is filler text that was never encrypted; main writes this one
// through the vlt_ calls.
const char kSecretKey[] = "default.secret.encrypted";

// Reads in two calls: the first passes a null buffer and gets the size, the second fills a buffer
// of that size. A size of 0 counts as a failure, since main stored a value that is not empty.
void BM_EncryptedGetValue(benchmark::State& state) {
    for (auto _ : state) {
        VltRef* ref = vlt_createLibRef();
        size_t size = 0;
        if (ref == nullptr ||
            vlt_getValueForKey(ref, kDomain, kSubDomain, kSecretKey, nullptr, &size) != kVltOk ||
            size == 0) {
            state.SkipWithError("size query failed");
        } else {
            std::string value(size, '\0');
            // The call takes the address of the buffer pointer, so the pointer needs a variable of
            // its own.
            char* data = value.data();
            if (vlt_getValueForKey(ref, kDomain, kSubDomain, kSecretKey, &data, &size) != kVltOk)
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(value.data());
        }
        vlt_freeLibRef(&ref);
    }
}
BENCHMARK(BM_EncryptedGetValue)->Unit(benchmark::kMicrosecond);

void BM_EncryptedGetValueFloor(benchmark::State& state) {
    // Fetched once before the loop, so obtaining the key is not timed.
    const std::string key = readingKey();
    for (auto _ : state) {
        std::string plain;
        if (!readLikeAReference(gStore, key, kDomain, kSubDomain, kSecretKey, plain))
            state.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(plain.data());
    }
}
BENCHMARK(BM_EncryptedGetValueFloor)->Unit(benchmark::kMicrosecond);

// The steady clock does not jump when the system time is changed. Fractions are kept: 1500
// microseconds give 1.5.
double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Runs body in a fresh child process, whose process-wide state (identity, key set) is new;
// body prints its figures.
void inFreshProcess(void (*body)()) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        // _exit does not flush stdio or run exit handlers, so the child's figures would be lost
        // without this flush.
        std::fflush(stdout);
        ::_exit(0);
    }
    // Waiting keeps the children from overlapping, so one does not disturb the other's timings.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Uses a subdomain of its own, "first", so its row stays apart from those the benchmarks read.
void firstOperation() {
    const auto start = std::chrono::steady_clock::now();
    VltRef* ref = vlt_createLibRef();
    const double created = millisSince(start);
    size_t size = 0;
    vlt_setValueForKey(ref, kDomain, "first", "default.k", "a first value");
    vlt_getValueForKey(ref, kDomain, "first", "default.k", nullptr, &size);
    vlt_freeLibRef(&ref);
    // The total is taken here, after the release, and includes the reference time shown in
    // brackets.
    std::printf("first encrypted operation: %.2f ms in all (reference %.2f ms)\n",
                millisSince(start), created);
}

// start is set again before each part, so each figure stands alone. They do not add up to one
// first operation, because the key derivation reads the signature a second time.
void firstOperationParts() {
    auto start = std::chrono::steady_clock::now();
    q7::log::initializeLibraryLogging();
    const double logging = millisSince(start);
    start = std::chrono::steady_clock::now();
    std::string signature;
    q7::identity::GenerateMachineSignature(signature);
    const double identity = millisSince(start);
    start = std::chrono::steady_clock::now();
    q7::identity::getHardDiskSerialNumber(false);
    const double disks = millisSince(start);
    start = std::chrono::steady_clock::now();
    q7::store::vlt_loadKeys(nullptr);
    const double keys = millisSince(start);
    start = std::chrono::steady_clock::now();
    VltRef ref;
    vld_openSession(&ref, gStore.c_str());
    vld_releaseRef(&ref);
    const double open = millisSince(start);
    std::printf(
        "  parts: logging %.2f ms, machine signature %.2f ms, disk serials %.2f ms, key "
        "derivation (signature read again) %.2f ms, store open %.2f ms\n",
        logging, identity, disks, keys, open);
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the forks, so that the children inherit the throwaway home.
    const std::string home = useThrowawayHome("q7bench-store");
    if (home.empty())
        return 1;
    gStore = home + "/data/Zelbo/Vantu/vlt.db";
    // A fork copies the parent's memory, so both children run before the parent sets up logging or
    // touches the store; otherwise they would inherit that state and their operations would not be
    // first ones. Files stay on disk, so the second child can find what the first one wrote.
    inFreshProcess(firstOperation);
    inFreshProcess(firstOperationParts);
    q7::log::initializeLibraryLogging();
    prepareStore();
    {
        // Stores the value that both encrypted read benchmarks look up; without it they would have
        // nothing to decrypt.
        VltRef* ref = vlt_createLibRef();
        if (ref == nullptr || vlt_setValueForKey(ref, kDomain, kSubDomain, kSecretKey,
                                                 "a secret value of moderate length") != kVltOk)
            return 1;
        vlt_freeLibRef(&ref);
    }

    // Takes the benchmark library's own flags out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Left to the end, when the benchmarks have closed their connections to the store.
    std::filesystem::remove_all(home);
    return 0;
}
