// SHA-256 over Crypto++ with the engine's text conventions: reset, set the text, update,
// finish; the digest is 64 upper-case hex characters. A failure sets the error flag and
// errorText.
#pragma once

#include <cryptopp/sha.h>

#include <string>
#include <string_view>

namespace q7::crypt {

class Sha256Hasher {
  public:
    void reset();
    // An empty text is an error.
    bool setText(std::string_view text);
    bool update();
    bool finish();

    bool error() const { return error_; }
    const std::string& errorText() const { return errorText_; }
    const std::string& digest() const { return digest_; }

  private:
    bool fail(std::string_view message);

    bool error_ = false;
    std::string text_;
    std::string digest_;
    std::string errorText_;
    CryptoPP::SHA256 sha_;
};

}  // namespace q7::crypt
