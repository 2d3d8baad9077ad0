// The crypt engine's value path (one encryption and one decryption of a 40-byte value)
// beside its floor: Crypto++'s CBC_Mode<AES> called directly on the same bytes with manual
// PKCS #7 padding and a hand-written hex step, keyed once. The stream-filter pipeline is
// shown for comparison. Also the cost of one key derivation.
#include <benchmark/benchmark.h>
#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>

#include <string>

#include "crypt/crypt_engine.h"

namespace {

const std::string kKey = "0123456789ABCDEF0123456789ABCDEF";
const std::string kValue = "0123456789012345678901234567890123456789";  // 40 bytes
const std::string kIv(16, 'Q');

const CryptoPP::byte* bytes(const std::string& s) {
    return reinterpret_cast<const CryptoPP::byte*>(s.data());
}

void BM_EngineEncryptDecrypt40(benchmark::State& state) {
    q7::crypt::CryptEngine engine;
    engine.init(nullptr, kKey);
    std::string cipherText, plain;
    for (auto _ : state) {
        engine.encrypt(kValue, cipherText);
        engine.decrypt(cipherText, plain);
        benchmark::DoNotOptimize(plain.data());
    }
    if (plain != kValue)
        state.SkipWithError("round trip failed");
}
BENCHMARK(BM_EngineEncryptDecrypt40);

void toHex(const std::string& in, std::string& out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.resize(in.size() * 2);
    for (size_t i = 0; i < in.size(); ++i) {
        out[2 * i] = kDigits[static_cast<unsigned char>(in[i]) >> 4];
        out[2 * i + 1] = kDigits[static_cast<unsigned char>(in[i]) & 15];
    }
}

int nibble(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

void fromHex(const std::string& in, std::string& out) {
    out.resize(in.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char>(nibble(in[2 * i]) << 4 | nibble(in[2 * i + 1]));
    }
}

void BM_FloorEncryptDecrypt40(benchmark::State& state) {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption enc;
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption dec;
    enc.SetKeyWithIV(bytes(kKey), kKey.size(), bytes(kIv), kIv.size());
    dec.SetKeyWithIV(bytes(kKey), kKey.size(), bytes(kIv), kIv.size());
    std::string block, hex, plain;
    for (auto _ : state) {
        enc.Resynchronize(bytes(kIv));
        const size_t pad = 16 - kValue.size() % 16;
        block.assign(kValue);
        block.append(pad, static_cast<char>(pad));
        auto* b = reinterpret_cast<CryptoPP::byte*>(block.data());
        enc.ProcessData(b, b, block.size());
        std::string cipherText;
        toHex(block, cipherText);

        dec.Resynchronize(bytes(kIv));
        fromHex(cipherText, block);
        b = reinterpret_cast<CryptoPP::byte*>(block.data());
        dec.ProcessData(b, b, block.size());
        plain.assign(block, 0, block.size() - static_cast<unsigned char>(block.back()));
        benchmark::DoNotOptimize(plain.data());
    }
    if (plain != kValue)
        state.SkipWithError("round trip failed");
}
BENCHMARK(BM_FloorEncryptDecrypt40);

void BM_PipelineEncryptDecrypt40(benchmark::State& state) {
    using namespace CryptoPP;
    std::string plain;
    for (auto _ : state) {
        CBC_Mode<AES>::Encryption enc;
        enc.SetKeyWithIV(bytes(kKey), kKey.size(), bytes(kIv), kIv.size());
        std::string raw, cipherText;
        StringSource(kValue, true, new StreamTransformationFilter(enc, new StringSink(raw)));
        StringSource(raw, true, new HexEncoder(new StringSink(cipherText)));
        CBC_Mode<AES>::Decryption dec;
        dec.SetKeyWithIV(bytes(kKey), kKey.size(), bytes(kIv), kIv.size());
        std::string decoded;
        StringSource(cipherText, true, new HexDecoder(new StringSink(decoded)));
        plain.clear();
        StringSource(decoded, true, new StreamTransformationFilter(dec, new StringSink(plain)));
        benchmark::DoNotOptimize(plain.data());
    }
    if (plain != kValue)
        state.SkipWithError("round trip failed");
}
BENCHMARK(BM_PipelineEncryptDecrypt40);

void BM_GenerateKey(benchmark::State& state) {
    q7::crypt::CryptEngine engine;
    std::string key;
    for (auto _ : state) {
        if (!engine.generateKey(key, u"WD-WCC4N1234567"))
            state.SkipWithError("no user name");
        benchmark::DoNotOptimize(key.data());
    }
}
BENCHMARK(BM_GenerateKey);

}  // namespace

BENCHMARK_MAIN();
