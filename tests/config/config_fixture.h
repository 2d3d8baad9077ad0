// Helpers of the local configuration tests: the test key pairs under tests/config/keys,
// sign-config and the reference script as child processes, sparse files, and edits of
// single bytes and of signature file fields. Every path lives in a throwaway home.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "api_host/host_process.h"
#include "support/test_env.h"

namespace q7test {

inline std::string configKeyFile(const std::string& name) {
    return std::string(Q7_TEST_SOURCE_DIR) + "/tests/config/keys/" + name;
}

inline std::string referenceScript() {
    return std::string(Q7_TEST_SOURCE_DIR) + "/tests/config/pssr_reference.py";
}

// sign-config is built beside prefs-host.
inline std::string signConfigTool() {
    return std::filesystem::path(Q7_TEST_PREFS_HOST).parent_path().string() + "/sign-config";
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline ToolRun runTool(const ThrowawayHome& home, const std::vector<std::string>& argv) {
    const std::string in = home.root() + "/tool.stdin";
    const std::string out = home.root() + "/tool.stdout";
    const std::string err = home.root() + "/tool.stderr";
    writeText(in, "");
    ToolRun run;
    run.status = runProgram(argv, in, out, err);
    run.out = readText(out);
    run.err = readText(err);
    return run;
}

inline ToolRun signConfig(const ThrowawayHome& home, const std::vector<std::string>& args) {
    std::vector<std::string> argv{signConfigTool()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(home, argv);
}

inline ToolRun referenceRun(const ThrowawayHome& home, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"python3", referenceScript()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(home, argv);
}

// Signs path with the test key (or another private key file); fails the test otherwise.
inline void signWith(const ThrowawayHome& home, const std::string& path,
                     const std::string& privateKey = configKeyFile("test_private.key")) {
    const ToolRun run = signConfig(home, {"sign", privateKey, path});
    ASSERT_EQ(run.status, 0) << run.err;
}

inline std::string signatureFileOf(const std::string& configPath) {
    return configPath.substr(0, configPath.size() - 3) + "sig";
}

// A file of size bytes: a little text at the start, the rest a hole.
inline void makeSparseFile(const std::string& path, uint64_t size) {
    makeDirs(std::filesystem::path(path).parent_path().string());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "<config/>";
    }
    std::filesystem::resize_file(path, size);
}

inline void writeByteAt(const std::string& path, uint64_t offset, char byte) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(byte);
}

// Replaces the text of one element of a signature file.
inline void setSignatureField(const std::string& sigPath, const std::string& name,
                              const std::string& value) {
    const std::string text = readText(sigPath);
    const std::regex element("<" + name + ">[^<]*</" + name + ">");
    writeText(sigPath,
              std::regex_replace(text, element, "<" + name + ">" + value + "</" + name + ">"));
}

}  // namespace q7test
