// Fuzz target: the arguments of every method, sent through processMessage as a host sends
// them. An input is up to 16 messages separated by RS; a message is the method name (UTF-8),
// a line feed and the arguments: UTF-8, or raw UTF-16 units when the message starts with
// the byte 0x80. Names are taken literally, so every method registered now or later is
// reached (the seeds name each one), and so are unknown and empty names. One input can
// set, save, read and clear in sequence. Every input starts from a freshly initialized
// extension and an empty preferences folder, so it replays alone.
// Checked: an answer always comes back, and an allocated one is released exactly once; a
// SetValue answered "Success" that persists a clear value reads back the value, from the
// cache and again from the file after ClearPrefCache. The fields the handlers read from
// every arguments document, as texts and as flags, are those the "//q7prefs/<name>" queries
// select.
#include <cstddef>
#include <cstdint>

#include "entry/message_result.h"
#include "fuzz_support.h"
#include "prefs/prefs_arguments.h"
#include "q7prefs/host_api.h"
#include "support/host_log_recorder.h"
#include "xml/xml_parser.h"

namespace {

constexpr char kRawMarker = '\x80';

constexpr char16_t kCommandLine[] =
    u"<CommandLineArguments><appletID>fuzz</appletID><appletVersion>1.0</appletVersion>"
    u"<appletInstanceID>fuzz-1</appletInstanceID><isHighDPI>0</isHighDPI>"
    u"</CommandLineArguments>";
constexpr size_t kMaxMessages = 16;

HostInitRecord& initRecord() {
    static HostInitRecord record = [] {
        HostInitRecord r{};
        r.logCallback = &q7test::HostLogRecorder::callback;
        return r;
    }();
    return record;
}

void startExtension() {
    q7fuzz::check(initialize(kCommandLine, &initRecord()) == 1, "initialize answers 1");
}

// Sends one message and returns its answer.
NativeString send(const NativeString& method, const NativeString& arguments) {
    HostMessage m{};
    m.version = 2;
    m.targetKind = u"Core";
    m.targetAppletId = m.targetAppletVersion = m.targetInstanceId = u"";
    m.sourceAppletId = u"host";
    m.sourceAppletVersion = m.sourceInstanceId = u"";
    m.methodName = method.c_str();
    m.arguments = arguments.c_str();
    m.flag2 = 1;
    m.extraText = u"";
    ReleaseFn release = nullptr;
    const q7_char* answer = processMessage(&m, &release);
    q7fuzz::check(answer != nullptr, "processMessage answers");
    NativeString text = answer;
    if (release)
        q7fuzz::check(release(answer), "the release function returns true");
    return text;
}

// After an acknowledged SetValue: the same arguments read the value back from the cache and,
// when it was persisted as a clear value, from the file once the cache is cleared.
void checkReadBack(const NativeString& arguments) {
    using namespace q7::prefs;
    const PrefsArguments args =
        readPrefsArguments(arguments, kFieldValue | kFieldEncrypted | kFieldPersist);
    q7fuzz::check(send(u"GetValue", arguments) == args.value, "a set value reads back");
    if (argumentFlag(args.encrypted) || !argumentFlag(args.persist, true))
        return;
    send(u"ClearPrefCache", arguments);
    q7fuzz::check(send(u"GetValue", arguments) == args.value,
                  "a persisted value reads back from its file");
}

// The handlers' reading of the fields beside the queries that describe it.
void checkFieldsAsQueried(const NativeString& arguments) {
    using namespace q7::prefs;
    struct Field {
        unsigned bit;
        NativeString PrefsArguments::*member;
        const char16_t* query;
    };
    static const Field kFields[] = {
        {kFieldAppId, &PrefsArguments::appID, u"//q7prefs/appID"},
        {kFieldKey, &PrefsArguments::key, u"//q7prefs/key"},
        {kFieldValue, &PrefsArguments::value, u"//q7prefs/value"},
        {kFieldDefault, &PrefsArguments::defaultValue, u"//q7prefs/default"},
        {kFieldEncrypted, &PrefsArguments::encrypted, u"//q7prefs/encrypted"},
        {kFieldGlobal, &PrefsArguments::global, u"//q7prefs/global"},
        {kFieldPersist, &PrefsArguments::persist, u"//q7prefs/persist"},
        {kFieldPguid, &PrefsArguments::pguid, u"//q7prefs/pguid"},
    };
    unsigned all = 0;
    for (const Field& f : kFields) all |= f.bit;
    const PrefsArguments read = readPrefsArguments(arguments, all);
    XMLParser parser;
    const bool parsed = !holdsUnnamableText(arguments) && parser.initWithXMLString(arguments);
    // Read as flags, as the handlers read encrypted, global and persist.
    const PrefsArguments flags = readPrefsArguments(arguments, 0, all);
    for (const Field& f : kFields) {
        NativeString queried;
        if (!parsed || !parser.stringValueForXQuery(f.query, queried))
            queried.clear();
        q7fuzz::check(read.*f.member == queried, "a field is what its query selects");
        const auto field = static_cast<PrefsField>(f.bit);
        q7fuzz::check(flags.flag(field, false) == argumentFlag(queried, false) &&
                          flags.flag(field, true) == argumentFlag(queried, true),
                      "a flag is what its query's text says");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    q7fuzz::home();
    startExtension();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (std::string_view message : q7fuzz::records(data, size, kMaxMessages)) {
        const bool raw = !message.empty() && message[0] == kRawMarker;
        if (raw)
            message.remove_prefix(1);
        const size_t cut = message.find('\n');
        if (cut == std::string_view::npos)
            continue;
        const NativeString method = q7fuzz::hostText(message.substr(0, cut), false);
        const NativeString arguments = q7fuzz::hostText(message.substr(cut + 1), raw);
        checkFieldsAsQueried(arguments);
        if (send(method, arguments) == kAnswerSuccess && method == u"SetValue")
            checkReadBack(arguments);
    }
    // Back to the starting state: no cache, no person, no files.
    q7fuzz::check(finalize(u"fuzz") == 1, "finalize answers 1");
    q7fuzz::removePath(q7fuzz::home().prefsFolder());
    q7test::HostLogRecorder::clear();
    startExtension();
    return 0;
}
