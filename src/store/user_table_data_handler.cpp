#include "store/user_table_data_handler.h"

#include <atomic>

#include "base/utf.h"
#include "identity/disk_serials.h"
#include "log/print.h"
#include "store/key_set.h"
#include "store/value_cipher.h"

using enum VltStatus;

namespace q7::store {
namespace {

constexpr const char* kHandlerTag = "VLT_USER_DATA_HANDLER";
constexpr const char* kVltTag = "VLT";

// A text inside single quotes of a statement: every quote doubled.
std::string quoted(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

// The seed of key1: the last disk serial, each character narrowed to one byte.
std::string diskSeed() {
    if (identity::diskSerialListEmpty() && !identity::getHardDiskSerialNumber(false)) {
        log::warnA(fileLogger(), kVltTag, "Failed in key1 generation");
        return std::string();
    }
    const std::vector<NativeString> serials = identity::diskSerialList();
    std::string seed;
    for (char16_t c : serials.back()) seed += static_cast<char>(c);
    return seed;
}

}  // namespace

UserTableDataHandler* UserTableDataHandler::getInstance() {
    static std::mutex creationLock;
    static std::unique_ptr<UserTableDataHandler> owner;
    static std::atomic<UserTableDataHandler*> instance{nullptr};
    if (UserTableDataHandler* made = instance.load(std::memory_order_acquire))
        return made;
    std::lock_guard<std::mutex> guard(creationLock);
    if (!owner) {
        owner = create();  // stays empty after a failure, so the next call tries again
        instance.store(owner.get(), std::memory_order_release);
    }
    return owner.get();
}

std::unique_ptr<UserTableDataHandler> UserTableDataHandler::create() {
    std::unique_ptr<UserTableDataHandler> handler(new UserTableDataHandler());
    if (!handler->engine_.generateUserKey(handler->userKey_)) {
        log::errorA(fileLogger(), kHandlerTag,
                    "Error creating UserTableDataHandler instance as generateUserKey failed");
        return nullptr;
    }
    log::debugA(fileLogger(), kHandlerTag,
                "Succesfully created instance of User Table Data Handler, User Key generated");
    if (!handler->engine_.init(nullptr, handler->userKey_)) {
        log::errorA(fileLogger(), kHandlerTag, "Failed to initialize crypt Engine in user key");
        return nullptr;
    }
    return handler;
}

bool UserTableDataHandler::runEngine(int (crypt::CryptEngine::*operation)(std::string_view,
                                                                          std::string&),
                                     const std::string& in, std::string& out) {
    if (in.empty()) {
        log::warnA(fileLogger(), kHandlerTag, "User Data encrypt called with invalid string");
        return false;
    }
    std::lock_guard<std::mutex> guard(engineLock_);
    if (!engine_.initialized()) {
        log::warnA(fileLogger(), kHandlerTag, "Crypt engine not initialized for encrypting");
        return false;
    }
    const int status = (engine_.*operation)(in, out);
    if (status != crypt::kCryptOk) {
        log::errorA(fileLogger(), kHandlerTag, "Unable to encrypt user data, Error: %d", status);
        return false;
    }
    return true;
}

bool UserTableDataHandler::encryptUserData(const std::string& plainText, std::string& cipherText) {
    return runEngine(&crypt::CryptEngine::encrypt, plainText, cipherText);
}

bool UserTableDataHandler::decryptUserData(const std::string& cipherText, std::string& plainText) {
    // Seeds are texts: garbage from a user key that changed is no seed.
    std::string opened;
    if (!runEngine(&crypt::CryptEngine::decrypt, cipherText, opened) || !isPlainValueText(opened))
        return false;
    plainText = std::move(opened);
    return true;
}

bool UserTableDataHandler::generateSQL(const std::string& key, const std::string& plainValue,
                                       std::string& statement) {
    if (key.empty()) {
        log::warnA(fileLogger(), kHandlerTag, "Generate SQL called with empty key");
        return false;
    }
    if (key.size() > kMaxUserTableKeyLength) {
        log::errorA(fileLogger(), kHandlerTag,
                    "Key Length longer than allowed for user table for %s", key.c_str());
        return false;
    }
    std::string cipherText;
    if (!encryptUserData(plainValue, cipherText)) {
        log::errorA(fileLogger(), kHandlerTag,
                    "Skipping creating sql string since encryption failed");
        return false;
    }
    statement = "INSERT OR IGNORE INTO ";
    statement += "vlt_user (key, value) VALUES ('";
    statement += quoted(key);
    statement += "','";
    statement += cipherText;
    statement += "')";
    return true;
}

VltStatus vld_setValueInUserTable(const ExecuteUserTableSql& execute, const std::string& key,
                                  const std::string& plainValue) {
    UserTableDataHandler* handler = UserTableDataHandler::getInstance();
    if (!handler) {
        log::errorA(fileLogger(), kVltTag,
                    "Not saving keys since UserTableDataHandler instance creation failed");
        return kVldErrGeneral;
    }
    std::string statement;
    if (!handler->generateSQL(key, plainValue, statement)) {
        log::errorA(fileLogger(), kVltTag,
                    "Error occured while generating SQL statement skiping adding");
        return kVldErrGeneral;
    }
    const VltStatus status = execute ? execute(statement) : kVldErrGeneral;
    if (status != kVldOk) {
        log::errorA(fileLogger(), kVltTag,
                    "Failed in setting value for key in vld_setValueInUserTable with error as : %d",
                    vld_statusCode(status));
    }
    return status;
}

VltStatus vld_saveUserKeys(const ExecuteUserTableSql& execute) {
    const std::string seedA = diskSeed();
    // A fallback signature is no seed: saving it would pin a key no later process derives.
    std::string seedB;
    crypt::CryptEngine engine;
    rawMachineSignatureKey(engine, seedB);

    const VltStatus statusA = vld_setValueInUserTable(execute, kUserKeyA, seedA);
    if (statusA != kVldOk)
        log::errorA(fileLogger(), kVltTag, "Error occured in saving user key 1 : %d",
                    vld_statusCode(statusA));
    const VltStatus statusB = vld_setValueInUserTable(execute, kUserKeyB, seedB);
    if (statusB != kVldOk)
        log::errorA(fileLogger(), kVltTag, "Error occured in saving user key 2 : %d",
                    vld_statusCode(statusB));
    return statusB;
}

VltStatus vld_getUserKeys(const ReadUserTableRows& read, std::vector<std::string>& cachedUserKeys,
                          std::vector<std::string>& keys) {
    if (!cachedUserKeys.empty()) {
        keys = cachedUserKeys;
        return kVldOk;
    }
    UserTableDataHandler* handler = UserTableDataHandler::getInstance();
    if (!handler) {
        log::errorA(fileLogger(), kVltTag,
                    "Unable to get UserTableDataHandler instance in vld_getUserKeys");
        return kVldErrGeneral;
    }
    std::vector<UserTableRow> rows;
    const VltStatus status = read ? read(kSelectUserKeysSql, rows) : kVldErrGeneral;
    if (status != kVldOk)
        return status;
    if (rows.empty()) {
        log::infoA(fileLogger(), kVltTag, "OutKey size less than 1 in vld_getUserKeys");
        return kVldErrNotFound;
    }
    std::string seedA;
    std::string seedB;
    for (const UserTableRow& row : rows) {
        // The select matches letter-case variants too; only the exact keys are seeds.
        std::string* seed = row.key == kUserKeyA ? &seedA : row.key == kUserKeyB ? &seedB : nullptr;
        if (seed)
            handler->decryptUserData(row.value, *seed);
    }
    if (seedA.empty() && seedB.empty())
        return kVldErrNotFound;
    NativeString wideA;
    NativeString wideB;
    if (!base::toNative(seedA, wideA) || !base::toNative(seedB, wideB)) {
        log::errorA(fileLogger(), kVltTag,
                    "Unable to convert request code string to NativeString!");
        return kVldErrGeneral;
    }
    // An empty seed is no key: its entry stays empty and the hardware key takes its place.
    std::vector<std::string> derived(2);
    crypt::CryptEngine engine;
    if (!seedA.empty() && !engine.generateKey(derived[0], wideA))
        log::errorA(fileLogger(), kVltTag, "Unable to generate internal key 1");
    if (!seedB.empty() && !engine.generateKey(derived[1], wideB))
        log::errorA(fileLogger(), kVltTag, "Unable to generate internal key 2");
    if (derived[0].empty() && derived[1].empty())
        return kVldErrGeneral;
    keys = derived;
    cachedUserKeys = std::move(derived);
    return status;
}

}  // namespace q7::store
