// The check of a signed local configuration file (signature file parse, sampled digest,
// RSA recovery) for sparse files of 1 MiB, 100 MiB and 1 GiB, beside its floor: the same
// samples read with pread into one buffer, their MD5 and one RSA verification with message
// recovery of the already decoded signature. The cost follows the number of samples (11,
// 11 and 105 chunks), not the size. The key pair is made here, once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/md5.h>
#include <cryptopp/osrng.h>
#include <cryptopp/pssr.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/utf.h"
#include "config/local_config_check.h"
#include "config/local_config_digest.h"
#include "config/local_config_key.h"

namespace {

namespace fs = std::filesystem;
using Signer = CryptoPP::RSASS<CryptoPP::PSSR, CryptoPP::SHA1>::Signer;
using Verifier = CryptoPP::RSASS<CryptoPP::PSSR, CryptoPP::SHA1>::Verifier;

struct Fixture {
    fs::path folder;
    CryptoPP::InvertibleRSAFunction privateKey;
    q7::config::ConfigPublicKey publicKey;

    Fixture() {
        folder = fs::temp_directory_path() / ("q7-config-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        CryptoPP::AutoSeededRandomPool rng;
        privateKey.Initialize(rng, 3072, 17);
        publicKey.modulus.resize(384);
        privateKey.GetModulus().Encode(reinterpret_cast<CryptoPP::byte*>(publicKey.modulus.data()),
                                       384);
        publicKey.exponent = std::string(1, '\x11');
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct SignedFile {
    std::string path;
    std::string signature;  // decoded
};

// A sparse file of size bytes with a signature file beside it (made once per size).
SignedFile signedFile(uint64_t size) {
    Fixture& f = fixture();
    SignedFile out;
    out.path = (f.folder / ("Q7Config-" + std::to_string(size) + ".xml")).string();
    {
        std::ofstream file(out.path, std::ios::binary | std::ios::trunc);
        file << "<config/>";
    }
    fs::resize_file(out.path, size);
    q7::config::Md5Digest digest;
    uint64_t measured = 0;
    q7::config::sampledFileDigest(out.path, digest, measured);
    CryptoPP::AutoSeededRandomPool rng;
    Signer signer(f.privateKey);
    out.signature.resize(signer.SignatureLength());
    signer.SignMessageWithRecovery(rng, digest.data(), digest.size(), nullptr, 0,
                                   reinterpret_cast<CryptoPP::byte*>(out.signature.data()));
    std::string text;
    CryptoPP::StringSource(out.signature, true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), false));
    std::ofstream sig(out.path.substr(0, out.path.size() - 3) + "sig", std::ios::trunc);
    sig << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Signature>\n  <FileSize>" << size
        << "</FileSize>\n  <CheckSum>" << text << "</CheckSum>\n</Signature>\n";
    return out;
}

void BM_Check(benchmark::State& state) {
    const SignedFile file = signedFile(static_cast<uint64_t>(state.range(0)));
    const NativeString path = q7::base::toNative(file.path);
    const q7::config::ConfigPublicKey& key = fixture().publicKey;
    bool ok = true;
    for (auto _ : state) {
        ok = q7::config::checkLocalConfigSignature(path, key) && ok;
    }
    if (!ok)
        state.SkipWithError("the check failed");
}

void BM_Floor(benchmark::State& state) {
    const uint64_t size = static_cast<uint64_t>(state.range(0));
    const SignedFile file = signedFile(size);
    const q7::config::SamplePlan plan = q7::config::samplePlan(size);
    const q7::config::ConfigPublicKey& key = fixture().publicKey;
    const Verifier verifier(
        CryptoPP::Integer(reinterpret_cast<const CryptoPP::byte*>(key.modulus.data()), 384),
        CryptoPP::Integer(17));
    std::vector<unsigned char> buffer(plan.count * plan.chunk);
    CryptoPP::SecByteBlock recovered(verifier.MaxRecoverableLength());
    bool ok = true;
    for (auto _ : state) {
        const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
        std::memset(buffer.data(), 0, buffer.size());
        for (uint64_t i = 0; i < plan.count; ++i) {
            if (::pread(fd, buffer.data() + i * plan.chunk, plan.chunk,
                        static_cast<off_t>(i * plan.stride)) < 0) {
                ok = false;
            }
        }
        ::close(fd);
        unsigned char digest[16];
        CryptoPP::Weak::MD5().CalculateDigest(digest, buffer.data(), buffer.size());
        const CryptoPP::DecodingResult result = verifier.RecoverMessage(
            recovered, nullptr, 0, reinterpret_cast<const CryptoPP::byte*>(file.signature.data()),
            file.signature.size());
        ok = ok && result.isValidCoding && std::memcmp(recovered.data(), digest, 16) == 0;
    }
    if (!ok)
        state.SkipWithError("the floor's verification failed");
}

constexpr int64_t kMiB = 1 << 20;

}  // namespace

BENCHMARK(BM_Check)->Arg(kMiB)->Arg(100 * kMiB)->Arg(1024 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Arg(kMiB)->Arg(100 * kMiB)->Arg(1024 * kMiB)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
