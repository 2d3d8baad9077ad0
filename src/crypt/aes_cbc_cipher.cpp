#include "crypt/aes_cbc_cipher.h"

#include <cryptopp/cryptlib.h>

#include <algorithm>
#include <exception>

#include "build_settings.h"
#include "crypt/hex_text.h"

namespace q7::crypt {
namespace {

constexpr size_t kBlock = CryptoPP::AES::BLOCKSIZE;

// The texts the stream-filter form of this cipher reports; kept so logs read the same.
constexpr std::string_view kBadLength =
    "StreamTransformationFilter: ciphertext length is not a multiple of block size";
constexpr std::string_view kBadPadding =
    "StreamTransformationFilter: invalid PKCS #7 block padding found";

std::string_view upToZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

const CryptoPP::byte* bytesOf(std::string_view text) {
    return reinterpret_cast<const CryptoPP::byte*>(text.data());
}

CryptoPP::byte* bytesOf(std::string& text) {
    return reinterpret_cast<CryptoPP::byte*>(text.data());
}

}  // namespace

void AesCbcCipher::reset() {
    error_ = false;
    key_.clear();
    plainText_.clear();
    cipherText_.clear();
    iv_.clear();
    errorText_.clear();
    rawOutput_ = false;
    inputNotHex_ = true;
}

bool AesCbcCipher::fail(std::string_view message) {
    error_ = true;
    errorText_.assign(message);
    return false;
}

bool AesCbcCipher::setPlainText(std::string_view text) {
    plainText_.assign(upToZero(text));
    return plainText_.empty() ? fail("No valid Plain String Length") : true;
}

bool AesCbcCipher::setCipherText(std::string_view text) {
    cipherText_.assign(upToZero(text));
    return cipherText_.empty() ? fail("No valid Encrypted String Length") : true;
}

bool AesCbcCipher::setKey(std::string_view key) {
    key_.assign(key);
    return (key_.empty() || key_.size() % 8 != 0) ? fail("No valid Key Length") : true;
}

void AesCbcCipher::fillIv() {
    iv_.assign(kIvSize, q7::settings::kIvChar);
}

void AesCbcCipher::keyEncryptor() {
    if (!encryptorKey_.empty() && encryptorKey_ == key_) {
        encryptor_.Resynchronize(bytesOf(iv_), static_cast<int>(iv_.size()));
        return;
    }
    encryptorKey_.clear();
    encryptor_.SetKeyWithIV(bytesOf(key_), key_.size(), bytesOf(iv_), iv_.size());
    encryptorKey_ = key_;
}

void AesCbcCipher::keyDecryptor() {
    if (!decryptorKey_.empty() && decryptorKey_ == key_) {
        decryptor_.Resynchronize(bytesOf(iv_), static_cast<int>(iv_.size()));
        return;
    }
    decryptorKey_.clear();
    decryptor_.SetKeyWithIV(bytesOf(key_), key_.size(), bytesOf(iv_), iv_.size());
    decryptorKey_ = key_;
}

std::string_view AesCbcCipher::inputBytes(const std::string& text) {
    if (inputNotHex_)
        return text;
    decodeHex(text, scratch_);
    return scratch_;
}

void AesCbcCipher::writeOutput(std::string_view bytes, std::string& out) {
    if (rawOutput_) {
        out.assign(bytes);
    } else {
        encodeHex(bytes, out);
    }
}

bool AesCbcCipher::encrypt() {
    if (key_.empty() || plainText_.empty())
        return fail("You need to set key and/or plain text");
    fillIv();
    try {
        keyEncryptor();
        const std::string_view input = inputBytes(plainText_);
        // PKCS #7: 1 to 16 bytes, each holding the pad length.
        const size_t pad = kBlock - input.size() % kBlock;
        block_.assign(input);
        block_.append(pad, static_cast<char>(pad));
        encryptor_.ProcessData(bytesOf(block_), bytesOf(block_), block_.size());
        writeOutput(block_, cipherText_);
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

bool AesCbcCipher::decrypt() {
    if (key_.empty() || cipherText_.empty())
        return fail("You need to set key and/or plain text");
    fillIv();
    try {
        keyDecryptor();
        const std::string_view input = inputBytes(cipherText_);
        if (input.empty() || input.size() % kBlock != 0)
            return fail(kBadLength);
        block_.assign(input);
        decryptor_.ProcessData(bytesOf(block_), bytesOf(block_), block_.size());
        const auto pad = static_cast<unsigned char>(block_.back());
        if (pad == 0 || pad > kBlock ||
            std::any_of(block_.end() - pad, block_.end(),
                        [pad](char c) { return static_cast<unsigned char>(c) != pad; })) {
            return fail(kBadPadding);
        }
        writeOutput(std::string_view(block_).substr(0, block_.size() - pad), plainText_);
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace q7::crypt
