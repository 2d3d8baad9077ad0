// prefs-host: loads the preferences extension, initializes it from the flags, runs one
// verb against it and finalizes it. See --help.
#include <iostream>

#include "base/utf.h"
#include "build_info.h"
#include "command_arguments.h"
#include "extension_library.h"
#include "help.h"
#include "host_callbacks.h"
#include "library_location.h"
#include "options.h"
#include "session.h"
#include "verbs.h"
#include "xml_text.h"

using namespace prefshost;

namespace {

std::string personDocument(const std::string& person) {
    return "<q7prefs>" + xmlElement("pguid", person) + "</q7prefs>";
}

int usageError(const std::string& problem) {
    std::cerr << "prefs-host: " << problem << "\n";
    return kExitUsage;
}

// --version: the tool's version, then what the library it would load says of itself.
int printVersion(const std::string& libraryPath) {
    std::cout << "prefs-host " << Q7_TOOL_VERSION << "\n";
    ExtensionLibrary library;
    std::string problem;
    if (!library.open(libraryPath, problem))
        return usageError(problem);
    std::string file = library.filePath();
    if (file.empty())
        file = libraryPath;
    std::cout << "library: " << file << "\n";
    LibraryBuildInfo info;
    if (!readBuildInfo(file, info, problem)) {
        std::cerr << "prefs-host: " << problem << "\n";
        return kExitFailure;
    }
    printBuildInfo(std::cout, info);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions options;
    std::string problem;
    if (!parseOptions(commandArguments(argc, argv), options, problem))
        return usageError(problem);
    if (options.help) {
        printHelp(std::cout);
        return kExitOk;
    }
    if (options.library.empty())
        options.library = defaultLibraryPath();
    if (options.version)
        return printVersion(options.library);
    if (!checkVerbWords(options.words, problem))
        return usageError(problem);

    ExtensionLibrary library;
    if (!library.open(options.library, problem))
        return usageError(problem);
    if (options.verbose) {
        const std::string file = library.filePath();
        std::cerr << "prefs-host: loaded " << (file.empty() ? options.library : file) << "\n";
    }

    configureHostCallbacks(
        {options.verbose, options.hasRelative, options.relativeName, options.relativeVersion});
    const HostInitRecord record = hostInitRecord();
    const NativeString commandLine = q7::base::toNative(commandLineDocument(options));

    Session session(library, {options.appletId, options.appletVersion, options.instanceId});
    if (const int ready = library.initialize(commandLine.c_str(), &record); ready != 1) {
        std::cerr << "prefs-host: initialize returned " << ready << "\n";
        session.noteFailure();
    }
    // --person: the verb's person values are this person's, as after a sign-in.
    if (!options.person.empty()) {
        if (session.send("SetPersonGuid", personDocument(options.person)) == "Success")
            session.setPerson(options.person);
    }
    if (options.person.empty() || session.personKnown())
        runVerbWords(session, options.words);
    if (const int done = library.finalize(u"prefs-host"); done != 1) {
        std::cerr << "prefs-host: finalize returned " << done << "\n";
        session.noteFailure();
    }
    if (const size_t left = unreleasedReplies(); left != 0) {
        std::cerr << "prefs-host: the extension did not release " << left << " host replies\n";
        session.noteFailure();
    }
    std::cout.flush();
    return session.exitStatus();
}
