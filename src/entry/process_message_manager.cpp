#include "entry/process_message_manager.h"

#include <utility>

#include "entry/method_tables.h"
#include "entry/processor_registry.h"
#include "log/host_log.h"
#include "xml/xml_parser.h"

namespace {

constexpr char16_t kComponent[] = u"ProcessMessageManager";
constexpr char16_t kRelationMethod[] = u"GetAppletRelation";

// The text a query selects, empty when it selects nothing or the document did not parse.
NativeString queryText(XMLParser& parser, const char16_t* query) {
    NativeString value;
    if (!parser.stringValueForXQuery(query, value))
        value.clear();
    return value;
}

// Calls the host's release function once, however the reply copy ends.
class HostReplyRelease {
  public:
    explicit HostReplyRelease(const q7_char* reply) : reply_(reply) {}
    ~HostReplyRelease() {
        if (release_ && reply_)
            release_(reply_);
    }
    HostReplyRelease(const HostReplyRelease&) = delete;
    HostReplyRelease& operator=(const HostReplyRelease&) = delete;
    ReleaseFn* slot() { return &release_; }
    void setReply(const q7_char* reply) { reply_ = reply; }

  private:
    const q7_char* reply_;
    ReleaseFn release_ = nullptr;
};

void fillIfEmpty(NativeString& field, const NativeString& value) {
    if (field.empty())
        field = value;
}

// Runs an entry's handler on result, emptied first so the handler starts as on a fresh one,
// and takes the answer over when the handler answered with another result.
template <typename Entry, typename Input>
void runEntry(const Entry& entry, ProcessMessageManager& processor, const Input& input,
              MessageResult& result) {
    ProcessMessageManager& self = entry.target ? *entry.target : processor;
    result.setStatic(nullptr);
    MessageResult& answer = entry.handler(self, result, input);
    if (&answer != &result)
        result = answer;
}

}  // namespace

ProcessMessageManager::ProcessMessageManager() = default;
ProcessMessageManager::~ProcessMessageManager() = default;

int ProcessMessageManager::initialize(NativeStringView commandLine,
                                      const HostInitRecord& hostInitRecord) {
    context_.sendCallback = hostInitRecord.sendCallback;
    context_.logCallback = hostInitRecord.logCallback;
    context_.hostValue1 = hostInitRecord.hostValue1;
    context_.hostValue2 = hostInitRecord.hostValue2;

    XMLParser parser;
    // A command line that does not parse leaves every query below empty.
    parser.initWithXMLString(commandLine.data(), commandLine.size());
    identity_.appletID = queryText(parser, u"//CommandLineArguments/appletID");
    identity_.appletVersion = queryText(parser, u"//CommandLineArguments/appletVersion");
    identity_.appletInstanceID = queryText(parser, u"//CommandLineArguments/appletInstanceID");
    identity_.appletDIR = queryText(parser, u"//CommandLineArguments/appletDIR");
    identity_.isHighDPI = queryText(parser, u"//CommandLineArguments/isHighDPI") == u"1";
    return 1;
}

int ProcessMessageManager::finalize(NativeStringView) {
    q7::entry::processorRegistry().clear();
    return 0;
}

bool ProcessMessageManager::processMessage(const MessageView& message, MessageResult& result) {
    const NativeStringView methodName = message.methodName();
    if (const auto* entry = q7::entry::methodTable().find(methodName)) {
        runEntry(*entry, *this, message.arguments(), result);
        return true;
    }
    if (const auto* entry = q7::entry::recordMethodTable().find(methodName)) {
        runEntry(*entry, *this, message.record(), result);
        return true;
    }
    // The format is the fixed word; the two texts after it are the host's details.
    q7::log::hostLogWithComponent(q7::log::kDebug, kComponent, u"MethodNotFound",
                                  u"WARN: %s message is not defined",
                                  NativeString(methodName).c_str());
    return false;
}

const HostContext& ProcessMessageManager::hostContext() const {
    return context_;
}

MessageResult& ProcessMessageManager::sendMessage(MessageResult& result, MessageRecord& record) {
    fillIfEmpty(record.sourceAppletId, identity_.appletID);
    fillIfEmpty(record.sourceAppletVersion, identity_.appletVersion);
    fillIfEmpty(record.sourceInstanceId, identity_.appletInstanceID);

    NativeString reply;
    if (HostSendCallback send = context_.sendCallback) {
        HostReplyRelease release(nullptr);
        const q7_char* text = send(&record.fillBlock(), release.slot());
        release.setReply(text);
        if (text)
            reply = q7::log::ownText(text);
    }
    result.setText(std::move(reply));
    return result;
}

MessageResult& ProcessMessageManager::sendTo(MessageResult& result, const char16_t* targetKind,
                                             const NativeString* appletId,
                                             const NativeString* appletVersion,
                                             const NativeString& methodName,
                                             const NativeString& arguments, uint8_t flag1) {
    MessageRecord record;
    record.targetKind = targetKind;
    if (appletId)
        record.targetAppletId = *appletId;
    if (appletVersion)
        record.targetAppletVersion = *appletVersion;
    record.methodName = methodName;
    record.arguments = arguments;
    record.flag1 = flag1;
    return sendMessage(result, record);
}

MessageResult& ProcessMessageManager::sendCoreMessage(MessageResult& result,
                                                      const NativeString& methodName,
                                                      const NativeString& arguments) {
    return sendTo(result, u"Core", nullptr, nullptr, methodName, arguments, 0);
}

MessageResult& ProcessMessageManager::sendCoreMessageFlagged(MessageResult& result,
                                                             const NativeString& methodName,
                                                             const NativeString& arguments) {
    return sendTo(result, u"Core", nullptr, nullptr, methodName, arguments, 1);
}

MessageResult& ProcessMessageManager::sendContainerMessage(MessageResult& result,
                                                           const NativeString& methodName,
                                                           const NativeString& arguments) {
    return sendTo(result, u"Container", nullptr, nullptr, methodName, arguments, 0);
}

MessageResult& ProcessMessageManager::sendContainerMessageFlagged(MessageResult& result,
                                                                  const NativeString& methodName,
                                                                  const NativeString& arguments) {
    return sendTo(result, u"Container", nullptr, nullptr, methodName, arguments, 1);
}

MessageResult& ProcessMessageManager::sendAppletMessage(MessageResult& result,
                                                        const NativeString& appletId,
                                                        const NativeString& appletVersion,
                                                        const NativeString& methodName,
                                                        const NativeString& arguments) {
    return sendTo(result, u"Applet", &appletId, &appletVersion, methodName, arguments, 0);
}

MessageResult& ProcessMessageManager::sendAppletMessageFlagged(MessageResult& result,
                                                               const NativeString& appletId,
                                                               const NativeString& appletVersion,
                                                               const NativeString& methodName,
                                                               const NativeString& arguments) {
    return sendTo(result, u"Applet", &appletId, &appletVersion, methodName, arguments, 1);
}

MessageResult& ProcessMessageManager::sendRelativeAppletMessage(MessageResult& result,
                                                                const NativeString& methodName,
                                                                const NativeString& arguments,
                                                                bool flag) {
    MessageRecord record;
    record.targetKind = u"Applet";
    record.methodName = methodName;
    record.arguments = arguments;
    record.flag1 = flag ? 1 : 0;
    return sendToRelativeApplet(result, record);
}

RelativeApplet ProcessMessageManager::lookUpRelativeApplet() {
    MessageResult reply;
    sendCoreMessage(reply, kRelationMethod, NativeString());

    RelativeApplet found;
    XMLParser parser;
    XmlElement root;
    if (!reply.text.empty() && parser.initWithXMLString(reply.text) && parser.getRootNode(root)) {
        XmlStringMap children = parser.getMapFromNode(root);
        if (auto it = children.find(u"relative_name"); it != children.end()) {
            found.relativeName = it->second;
        }
        if (auto it = children.find(u"relative_version"); it != children.end()) {
            found.relativeVersion = it->second;
        }
    }
    return found;
}

MessageResult& ProcessMessageManager::sendToRelativeApplet(MessageResult& result,
                                                           const MessageRecord& record) {
    RelativeApplet relative = relativeApplet();
    if (relative.relativeName.empty()) {
        // Asked without the lock: the host may answer by calling back into the extension.
        relative = lookUpRelativeApplet();
        q7::platform::LockGuard<q7::platform::Mutex> lock(relativeMutex_);
        relative = keepRelative(relative);
    }
    MessageRecord addressed(record);
    addressed.targetAppletId = relative.relativeName;
    addressed.targetAppletVersion = relative.relativeVersion;
    return sendMessage(result, addressed);
}

bool ProcessMessageManager::reservedQuery() const {
    return false;
}

bool ProcessMessageManager::dispatch(const MessageView& message, MessageResult& result) {
    const q7::entry::ProcessorRegistry& registry = q7::entry::processorRegistry();
    ProcessMessageManager* registered =
        registry.empty() ? nullptr : registry.find(message.targetInstanceId());
    ProcessMessageManager& processor = registered ? *registered : *this;
    return processor.processMessage(message, result);
}

RelativeApplet ProcessMessageManager::keepRelative(const RelativeApplet& found) {
    if (relative_.relativeName.empty())
        relative_ = found;
    return relative_;
}

RelativeApplet ProcessMessageManager::relativeApplet() const {
    q7::platform::LockGuard<q7::platform::Mutex> lock(relativeMutex_);
    return relative_;
}
