#include "crypt/sha256_hasher.h"

#include <exception>

#include "crypt/hex_text.h"

namespace q7::crypt {

void Sha256Hasher::reset() {
    error_ = false;
    errorText_.clear();
    text_.clear();
    digest_.clear();
    sha_.Restart();
}

bool Sha256Hasher::fail(std::string_view message) {
    error_ = true;
    errorText_.assign(message);
    return false;
}

bool Sha256Hasher::setText(std::string_view text) {
    text_.assign(text);
    return text_.empty() ? fail("Error during plain text assign") : true;
}

bool Sha256Hasher::update() {
    try {
        sha_.Update(reinterpret_cast<const CryptoPP::byte*>(text_.data()), text_.size());
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

bool Sha256Hasher::finish() {
    if (text_.empty())
        return fail("You need to set plain text");
    try {
        CryptoPP::byte digest[CryptoPP::SHA256::DIGESTSIZE];
        sha_.Final(digest);
        encodeHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest), digest_);
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace q7::crypt
