// AES in CBC mode with PKCS #7 padding and the engine's fixed IV (the build's IV character
// sixteen times), over Crypto++. Texts are set after a reset, then one encrypt or decrypt runs;
// a failure sets the error flag and errorText (the cipher library's message for its own
// failures). Keyed cipher objects are kept and re-keyed only when the key changes.
#pragma once

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <string>
#include <string_view>

namespace q7::crypt {

class AesCbcCipher {
  public:
    static constexpr size_t kIvSize = CryptoPP::AES::BLOCKSIZE;

    // Clears the error, the texts and the output flags; input is taken as not hex.
    void reset();

    // Each keeps its input up to the first zero byte; an empty result is an error.
    bool setPlainText(std::string_view text);
    bool setCipherText(std::string_view text);
    // Any bytes; the length must be a positive multiple of 8 (AES itself wants 16, 24 or 32).
    bool setKey(std::string_view key);

    // Input texts are hex to be decoded first (false) or raw bytes (true, after reset).
    void setInputNotHex(bool notHex) { inputNotHex_ = notHex; }
    // Output is raw bytes (true) or hex (false, after reset).
    void setRawOutput(bool raw) { rawOutput_ = raw; }

    // plain text -> cipherText(); cipher text -> plainText().
    bool encrypt();
    bool decrypt();

    bool error() const { return error_; }
    const std::string& errorText() const { return errorText_; }
    const std::string& plainText() const { return plainText_; }
    const std::string& cipherText() const { return cipherText_; }

  private:
    bool fail(std::string_view message);
    void fillIv();
    void keyEncryptor();
    void keyDecryptor();
    // The input bytes of an operation: text itself or its decoded form (in scratch_).
    std::string_view inputBytes(const std::string& text);
    void writeOutput(std::string_view bytes, std::string& out);

    bool error_ = false;
    std::string key_;
    std::string plainText_;
    std::string cipherText_;
    std::string iv_;
    std::string errorText_;
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryptor_;
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryptor_;
    bool rawOutput_ = false;
    bool inputNotHex_ = true;

    // Which key each cipher object holds (empty: not keyed yet), and working buffers.
    std::string encryptorKey_;
    std::string decryptorKey_;
    std::string scratch_;
    std::string block_;
};

}  // namespace q7::crypt
