// The floor of the first-operation benchmark: a process that opens the same SQLite store,
// reads one row with a prepared select and AES-CBC decrypts its value with Crypto++, then
// exits. It derives no key (a fixed one does the same work).
#include <sqlite3.h>

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>

#include <string>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return 3;
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    std::string cipher;
    if (sqlite3_prepare_v2(db, "SELECT value FROM vlt_data_v2 WHERE domain=? AND subDomain=?", -1,
                           &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, "VRMT", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, "FirstApp", -1, SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW)
            cipher = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (cipher.empty())
        return 4;
    std::string bytes;
    std::string plain;
    try {
        CryptoPP::StringSource(cipher, true,
                               new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
        const CryptoPP::byte key[32] = {1, 2, 3};
        const CryptoPP::byte iv[16] = {};
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption(key, sizeof key, iv);
        CryptoPP::StringSource(
            bytes, true,
            new CryptoPP::StreamTransformationFilter(decryption, new CryptoPP::StringSink(plain),
                                                     CryptoPP::BlockPaddingSchemeDef::NO_PADDING));
    } catch (...) {
        return 5;
    }
    return plain.size() == bytes.size() ? 0 : 6;
}
