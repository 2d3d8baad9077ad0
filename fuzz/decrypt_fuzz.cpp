// Fuzz target: a cipher text through CryptEngine::decrypt. The first byte picks a key
// length (0 to 40; 0 derives the default key), the next bytes are the key, the rest is the
// cipher text. The same rest is then encrypted as a plain text and must decrypt back to
// itself (up to its first zero byte, where the engine ends a text).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypt/crypt_engine.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    q7fuzz::home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t keyLength = std::min<size_t>(data[0] % 41, rest.size());
    const std::string_view key = rest.substr(0, keyLength);
    rest.remove_prefix(keyLength);

    q7::crypt::CryptEngine engine;
    if (!engine.init(nullptr, key))
        return 0;
    std::string plain;
    engine.decrypt(rest, plain);

    const std::string_view text = rest.substr(0, rest.find('\0'));
    std::string cipher;
    if (engine.encrypt(text, cipher) != q7::crypt::kCryptOk)
        return 0;
    std::string back;
    q7fuzz::check(engine.decrypt(cipher, back) == q7::crypt::kCryptOk, "own cipher text decrypts");
    q7fuzz::check(back == text, "decrypt(encrypt(text)) == text");
    return 0;
}
