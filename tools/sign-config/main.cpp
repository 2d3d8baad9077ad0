// sign-config: signs a local configuration file (Q7Config.xml) for deployment, makes the
// key pair for it and checks a signed file, with the same digest and signature scheme the
// library uses.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "signing.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] = R"(Usage:
  sign-config keygen [--exponent E] PRIVATE PUBLIC
  sign-config sign PRIVATE CONFIG
  sign-config verify KEY CONFIG
  sign-config [VERB] --help
)";

constexpr char kHelp[] =
    R"(sign-config - signs the local configuration file of the preferences extension

The extension reports Q7Config.xml in the product folder only when the signature
file beside it (Q7Config.sig) was made with the private half of the key its build
carries. Files of 1 MiB or more are signed by samples: 4,096-byte chunks at fixed
strides, plus the size, so changes between the chunks are not detected.

Verbs:
  keygen [--exponent E] PRIVATE PUBLIC
      Makes a new 3072-bit key pair with the public exponent E (an odd number
      from 3 to 255; default 17). PRIVATE (mode 0600) must stay secret; give
      PUBLIC to the library's build: cmake -DQ7_CONFIG_PUBLIC_KEY_FILE=PUBLIC.
      Existing files are never overwritten.
  sign PRIVATE CONFIG
      Writes the signature file beside CONFIG (its last three characters
      replaced by "sig": Q7Config.xml -> Q7Config.sig), readable by all users.
      Sign again after every change of CONFIG.
  verify KEY CONFIG
      Checks CONFIG against its signature file with the public key in KEY (a
      public or a private key file) and prints the key's SHA-256 fingerprint
      (the one "prefs-host --version" shows for the key a library carries) and
      the status (0 = valid) with its meaning, as the extension computes it.

Files:
  Q7Config.xml, Q7Config.sig   in the product folder, $Q7_PROGRAM_FILES/Zelbo/Zelbo Skyloom
                               (default /opt; on Windows the 32-bit program-files folder)
  PRIVATE                      written 0600; keep it secret. PUBLIC goes to the build:
                               cmake -DQ7_CONFIG_PUBLIC_KEY_FILE=PUBLIC

Environment:
  none: sign-config reads only the files named on its command line

Exit status: 0 done (verify: valid), 1 failed (verify: not valid), 2 usage error.

Examples:
  $ sign-config keygen deploy.key deploy.pub
  $ sign-config sign deploy.key "/opt/Zelbo/Zelbo Skyloom/Q7Config.xml"
  $ sign-config verify deploy.pub "/opt/Zelbo/Zelbo Skyloom/Q7Config.xml"
  key: SHA-256 5f0c...e41a (deploy.pub)
  status 0: the signature is valid and the file matches it
)";

int usageError(const std::string& problem) {
    std::cerr << "sign-config: " << problem << "\n" << kUsage;
    return kExitUsage;
}

int finish(bool ok, const std::string& report, const std::string& problem) {
    std::cout << report;
    if (!problem.empty())
        std::cerr << "sign-config: " << problem << "\n";
    return ok ? kExitOk : kExitFailed;
}

bool parseExponent(const std::string& text, unsigned& out) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = static_cast<unsigned>(std::stoul(text));
    return true;
}

int runKeygen(std::vector<std::string> args) {
    unsigned exponent = signconfig::kDefaultExponent;
    std::vector<std::string> paths;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string value;
        if (args[i] == "--exponent") {
            if (++i == args.size())
                return usageError("--exponent needs a value");
            value = args[i];
        } else if (args[i].rfind("--exponent=", 0) == 0) {
            value = args[i].substr(11);
        } else if (args[i].rfind("--", 0) == 0) {
            return usageError("unknown option " + args[i]);
        } else {
            paths.push_back(args[i]);
            continue;
        }
        if (!parseExponent(value, exponent))
            return usageError("the exponent must be a number from 3 to 255, not \"" + value + "\"");
    }
    if (paths.size() != 2)
        return usageError("keygen takes a private and a public key file");
    std::string report, problem;
    const bool ok = signconfig::generateKeyPair(paths[0], paths[1], exponent, report, problem);
    return finish(ok, report, problem);
}

int runTwoPaths(const std::string& verb, const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg.rfind("--", 0) == 0)
            return usageError("unknown option " + arg);
    }
    if (args.size() != 2)
        return usageError(verb + " takes a key file and a configuration file");
    std::string report, problem;
    const bool ok = verb == "sign"
                        ? signconfig::signConfiguration(args[0], args[1], report, problem)
                        : signconfig::verifyConfiguration(args[0], args[1], report, problem);
    return finish(ok, report, problem);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return kExitOk;
        }
    }
    if (args.empty())
        return usageError("no verb given");
    const std::string verb = args.front();
    args.erase(args.begin());
    if (verb == "keygen")
        return runKeygen(args);
    if (verb == "sign" || verb == "verify")
        return runTwoPaths(verb, args);
    return usageError("unknown verb \"" + verb + "\"");
}
