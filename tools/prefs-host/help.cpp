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
  --person GUID           names the person (SetPersonGuid) before the verb runs, so that
                          a person's values can be read and written in one command
  -v, --verbose           print which library file was loaded, the extension's log
                          calls ("level tag component: message") and the messages it
                          sends, on stderr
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
  VERB ARGUMENTS...       any verb except run and watch; words are separated by
                          blanks, "double quotes" group blanks into one word
  # comment               empty lines and lines starting with # are skipped
  ! REQUEST               a request that is meant to fail: a "Failure" answer
                          keeps the exit status 0, any other answer makes it 1
Each answer is printed on one line; a line feed inside an answer is printed as \n.
With run --json each answer is a JSON string instead, which no answer can make
ambiguous.

Values: a value is sent as it is given, carriage returns and all; set APP KEY - reads
it from stdin and --value-file F from a file, byte for byte (for values longer than a
command line takes). Text that is not valid UTF-8 is refused. When a request fails, the
reason the extension logged for it is printed on stderr. A set that only the running
process would keep (a person's value without --person, or --no-persist) warns that the
value goes when prefs-host ends.

Files:
  $XDG_DATA_HOME/Zelbo/Vantu/APP.OWNER.prefs   clear values (OWNER "default" for
                          --global, else the person); ~/.local/share without it
  $XDG_DATA_HOME/Zelbo/Vantu/vlt.db   the encrypted store; NAME.bad, NAME.bad.1 ..
                          NAME.bad.4 are set-aside damaged copies
  $XDG_CONFIG_HOME/Zelbo/Vantu/vlt.db   the roaming store, while the user-specific
                          identity setting is on (the local vlt.db links to it)
  $TMPDIR/Kordo.log       the library's UTF-16 log (see the log verb); Kordo.debug or
                          Kordo.trace beside it raises its level
  $Q7_PROGRAM_FILES/Zelbo/Zelbo Skyloom/Q7Config.xml   the signed local configuration
  The path verb prints the first three and the log for this user; docs/files.md has
  the formats and how to back up.

Environment:
  HOME, XDG_DATA_HOME, XDG_CONFIG_HOME   where the values and the store live
  TMPDIR, XDG_RUNTIME_DIR   where the log lives (else /tmp)
  Q7_PROGRAM_FILES        the program-files folder (default /opt)
  Q7_REGISTRY_ROOT        the folder read as the registry (default /etc/Zelbo/registry)
  Q7_SYSTEM_ROOT          where the machine identity is read (default /); another
                          root means other keys: encrypted values do not open

Exit status:
  0  every answer was fine
  1  an answer was "Failure" or "InvalidArguments", the extension has no such method,
     or initialize or finalize did not return 1, or the extension broke the host
     contract
  2  a usage error: bad flag, unknown verb, wrong arguments, a malformed request
     line, an unreadable request or value file, text that is not UTF-8, or a library
     that cannot be loaded
  3  get of a key that is not set, with no --default

Examples:
  $ prefs-host set MyApp color blue --global
  Success
  $ prefs-host get MyApp color --global
  blue
  $ prefs-host get MyApp size --default 12 --global
  12
  $ prefs-host set MyApp token s3cret --global --encrypted
  Success
  $ prefs-host list MyApp --global
  color
  token [encrypted]
  $ prefs-host --person P1 set MyApp theme dark
  Success
  $ prefs-host dump MyApp --global > backup.xml
  $ prefs-host unset MyApp color --global
  Success
  $ prefs-host load backup.xml
  Success
  $ printf 'SetValue\t<q7prefs><appID>demo</appID><key>k</key><value>v</value><global>true</global></q7prefs>\nget demo k --global\n' | prefs-host run -
  Success
  v
  $ prefs-host log --tail 5
)";
}

}  // namespace prefshost
