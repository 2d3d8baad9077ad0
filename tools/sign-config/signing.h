// The three jobs of sign-config. Each returns true on success and otherwise leaves a
// sentence for the user in problem; report receives what a successful run prints.
//   keygen: a new 3072-bit key pair; the private key file (0600) holds the public lines
//           too, the public key file is what the library's build takes.
//   sign:   writes the signature file beside the configuration file.
//   verify: the status of the configuration file against a public (or private) key file.
#pragma once

#include <string>

namespace signconfig {

inline constexpr unsigned kDefaultExponent = 17;

bool generateKeyPair(const std::string& privatePath, const std::string& publicPath,
                     unsigned exponent, std::string& report, std::string& problem);
bool signConfiguration(const std::string& privatePath, const std::string& configPath,
                       std::string& report, std::string& problem);
// False when the status is not 0 (report then holds it too) or the inputs cannot be read.
bool verifyConfiguration(const std::string& keyPath, const std::string& configPath,
                         std::string& report, std::string& problem);

// The signature file beside configPath (its last three characters replaced by "sig").
std::string signaturePath(const std::string& configPath);

}  // namespace signconfig
