#include "help.h"

#include <iomanip>

#include "verbs.h"

namespace prefshost {

void printHelp(std::ostream& out) {
    out << R"(prefs-host - a host for the preferences extension, on the command line

prefs-host loads the extension library as a desktop host does, calls its initialize
with a CommandLineArguments document built from the flags below, sends it messages
(a method name and an XML arguments document) and prints the answers on stdout.
At the end it calls finalize and unloads the library.

Usage: prefs-host [FLAGS] VERB [ARGUMENTS...]

Flags (before the verb; --flag=VALUE works too):
  --library PATH          the extension to load (default: libq7prefs.so of this
                          tool's installation, or of its build folder)
  --applet-id ID          the applet identity passed to initialize (appletID); also
                          the source of every message
  --applet-version V      appletVersion
  --instance-id ID        appletInstanceID
  --applet-dir DIR        appletDIR
  --high-dpi VALUE        isHighDPI (the extension treats only "1" as true)
  --relative NAME[:VER]   how the host answers the extension's "GetAppletRelation"
                          request (without it the answer is empty)
  -v, --verbose           print the extension's log calls ("level tag component:
                          message") and the messages it sends, on stderr
  --version               print the version of prefs-host, the library it loads
                          and the SHA-256 fingerprint of the configuration signing
                          key that library carries (or "no key"), then stop
  -h, --help              this text

Verbs:
)";
    // Usage lines that do not fit the column get their help on the next line.
    constexpr size_t kColumn = 32;
    for (const auto& [name, verb] : verbs()) {
        const std::string usage = verb.usage;
        if (usage.size() <= kColumn) {
            out << "  " << std::left << std::setw(kColumn) << usage << " " << verb.help << "\n";
        } else {
            out << "  " << usage << "\n  " << std::string(kColumn + 1, ' ') << verb.help << "\n";
        }
    }
    out << R"(
Request files (run): one request a line.
  METHOD<TAB>ARGUMENTS    sends a message (everything after the first tab is the
                          arguments document)
  VERB ARGUMENTS...       any verb except run; words are separated by blanks,
                          "double quotes" group blanks into one word
  # comment               empty lines and lines starting with # are skipped
  ! REQUEST               a request that is meant to fail: a "Failure" answer
                          keeps the exit status 0, any other answer makes it 1
Each answer is printed on one line; a line feed inside an answer is printed as \n.

Exit status:
  0  every answer was fine
  1  an answer was "Failure" or "InvalidArguments" (or initialize or finalize did not
     return 1, or the extension broke the host contract)
  2  a usage error: bad flag, unknown verb, wrong arguments, a malformed request
     line, an unreadable request file, or a library that cannot be loaded

Examples:
  $ prefs-host call GetValue '<q7prefs><appID>demo</appID><key>color</key></q7prefs>'
  $ cat session.txt
  # store a value, then read it back (the first line has a tab after SetValue)
  SetValue	<q7prefs><appID>demo</appID><key>color</key><value>blue</value></q7prefs>
  call GetValue "<q7prefs><appID>demo</appID><key>color</key></q7prefs>"
  $ prefs-host --applet-id demo run session.txt
  Success
  blue
  $ prefs-host run - < session.txt        (the same, from stdin)
)";
}

}  // namespace prefshost
