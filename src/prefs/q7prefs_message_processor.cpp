/*
 * Answers the preference requests: each handler reads its arguments document into a
 * PrefsArguments, checks the required fields and the manager, makes one manager call and turns its
 * outcome into the result text. Refusals go through refuse, or through refuseArguments where a
 * field or the manager is missing. The handlers share no state of their own and fetch the manager
 * anew for each request. initialize has to run before they can succeed, because it creates the
 * manager and then adds them to the method table; finalize destroys the manager.
 */
#include "prefs/q7prefs_message_processor.h"

#include "entry/method_tables.h"
#include "log/host_log.h"
#include "prefs/key_handlers.h"
#include "prefs/local_config_handler.h"
#include "prefs/pref_cache_manager.h"
#include "prefs/prefs_arguments.h"
#include "prefs/request_reasons.h"

namespace {

using q7::log::kInfo;
using q7::log::kTrace;
using q7::prefs::logRequestFailure;
using q7::prefs::missingArgumentReason;
using q7::prefs::readPrefsArguments;

// Hands back the same result it was given, so that a handler can answer and return in one
// statement.
MessageResult& answerStatic(MessageResult& result, const char16_t* fixed) {
    result.setStatic(fixed);
    return result;
}

// A refused request: its reason goes to the host's log, the answer is "Failure".
MessageResult& refuse(MessageResult& result, const char16_t* method, NativeStringView reason) {
    logRequestFailure(method, reason);
    return answerStatic(result, kAnswerFailure);
}

// The reason for a request with an empty required field, or without a manager.
MessageResult& refuseArguments(MessageResult& result, const char16_t* method,
                               NativeStringView document, const q7::prefs::PrefsArguments& args,
                               unsigned required, bool haveManager) {
    // Checked first, so a missing manager hides any problem of the arguments: a request with an
    // empty key and no manager logs "the extension is not initialized", not "the key is empty".
    if (!haveManager)
        return refuse(result, method, u"the extension is not initialized");
    return refuse(result, method, missingArgumentReason(NativeString(document), args, required));
}

// appID and key are required. The default value is read too but may be empty, since it is not in
// the mask given to refuseArguments and its absence refuses nothing.
MessageResult& handleGetValue(ProcessMessageManager&, MessageResult& result,
                              NativeStringView arguments) {
    q7::log::hostLog(kTrace, u"Inside GetValue");
    using namespace q7::prefs;
    PrefsArguments args = readPrefsArguments(arguments, kFieldAppId | kFieldKey | kFieldDefault,
                                             kFieldEncrypted | kFieldGlobal);
    PrefCacheManager* manager = PrefCacheManager::instance();
    if (args.appID.empty() || args.key.empty() || !manager)
        return refuseArguments(result, u"GetValue", arguments, args, kFieldAppId | kFieldKey,
                               manager != nullptr);
    NativeString value;
    // Only 1 counts as a value; with any other result the local value is dropped and never reaches
    // the answer.
    if (manager->copyValue(args.appID, args.key, args.defaultValue, value,
                           args.flag(kFieldEncrypted), args.flag(kFieldGlobal)) != 1) {
        return refuse(result, u"GetValue", u"the value could not be read");
    }
    result.setText(std::move(value));
    return result;
}

// Three results of setValue are told apart: 1 answers Success, 0 means queued, and anything else
// means the value did not reach its store. The last two both answer Failure and differ only in the
// logged reason, so the log is where a queued value can be told from a failed write.
MessageResult& handleSetValue(ProcessMessageManager&, MessageResult& result,
                              NativeStringView arguments) {
    q7::log::hostLog(kInfo, u"Inside SetValue");
    using namespace q7::prefs;
    const PrefsArguments args = readPrefsArguments(arguments, kFieldAppId | kFieldKey | kFieldValue,
                                                   kFieldEncrypted | kFieldPersist | kFieldGlobal);
    PrefCacheManager* manager = PrefCacheManager::instance();
    // An empty value cannot be stored.
    if (args.appID.empty() || args.key.empty() || args.value.empty() || !manager)
        return refuseArguments(result, u"SetValue", arguments, args,
                               kFieldAppId | kFieldKey | kFieldValue, manager != nullptr);
    // Kept in a variable because it is needed twice: for the call, and to choose between the
    // secure store's reason and the file's when the write fails.
    const bool encrypted = args.flag(kFieldEncrypted, false);
    // A queued request (0) answers Failure although it is applied once the person is known.
    switch (manager->setValue(args.appID, args.key, args.value, encrypted,
                              args.flag(kFieldPersist, true), args.flag(kFieldGlobal))) {
        case 1:
            return answerStatic(result, kAnswerSuccess);
        case 0:
            return refuse(result, u"SetValue",
                          u"no person is known yet; the value is queued until SetPersonGuid and "
                          u"is lost if none comes before finalize");
        default:
            return refuse(result, u"SetValue",
                          encrypted ? u"the secure store did not take the value; it is kept in "
                                      u"memory for a later Save"
                                    : u"the file could not be written; the value is kept in "
                                      u"memory for a later Save");
    }
}

// Needs only the appID and covers both stores: anything but 1 from the manager is a Failure, even
// if some of the values were written.
MessageResult& handleSave(ProcessMessageManager&, MessageResult& result,
                          NativeStringView arguments) {
    q7::log::hostLog(kInfo, u"Inside Save");
    using namespace q7::prefs;
    const PrefsArguments args = readPrefsArguments(arguments, kFieldAppId, kFieldGlobal);
    PrefCacheManager* manager = PrefCacheManager::instance();
    if (args.appID.empty() || !manager)
        return refuseArguments(result, u"Save", arguments, args, kFieldAppId, manager != nullptr);
    if (manager->save(args.appID, args.flag(kFieldGlobal)) != 1)
        return refuse(result, u"Save", u"not every value reached its file or the secure store");
    return answerStatic(result, kAnswerSuccess);
}

// Unlike SetValue, Save and SetPersonGuid, success is answered with an empty text, so a caller has
// to compare with Failure rather than look for Success.
MessageResult& handleClearPrefCache(ProcessMessageManager&, MessageResult& result,
                                    NativeStringView arguments) {
    q7::log::hostLog(kTrace, u"Inside ClearPrefCache");
    using namespace q7::prefs;
    // The encrypted argument plays no part in clearing, so it is not read.
    const PrefsArguments args = readPrefsArguments(arguments, kFieldAppId, kFieldGlobal);
    PrefCacheManager* manager = PrefCacheManager::instance();
    if (args.appID.empty() || !manager)
        return refuseArguments(result, u"ClearPrefCache", arguments, args, kFieldAppId,
                               manager != nullptr);
    if (manager->clearPrefCache(args.appID, args.flag(kFieldGlobal)) != 1)
        return refuse(result, u"ClearPrefCache", u"the cache could not be cleared");
    result.setText(NativeString());
    return result;
}

// The pguid is the only field read. It is checked for being empty first and for its form second,
// so an empty one is reported through refuseArguments and a malformed one with the fixed reason
// below.
MessageResult& handleSetPersonGuid(ProcessMessageManager&, MessageResult& result,
                                   NativeStringView arguments) {
    q7::log::hostLog(kInfo, u"Inside SetPersonGuid");
    using namespace q7::prefs;
    const PrefsArguments args = readPrefsArguments(arguments, kFieldPguid);
    PrefCacheManager* manager = PrefCacheManager::instance();
    // A person's name is part of its file names: it may not name the global owner, and a
    // dot would let "<app>.<person>" spell another application's file.
    if (args.pguid.empty() || !manager)
        return refuseArguments(result, u"SetPersonGuid", arguments, args, kFieldPguid,
                               manager != nullptr);
    // For example, application "a" with person "b.c" would give "a.b.c", the same name as
    // application "a.b" with person "c". The dot is refused at any position, the global owner's
    // name only as a whole.
    if (args.pguid.find(u'.') != NativeString::npos || args.pguid == PrefCacheManager::kGlobalOwner)
        return refuse(result, u"SetPersonGuid",
                      u"the pguid may not hold a dot or be \"default\" (both are parts of file "
                      u"names)");
    manager->setPersonGuid(args.pguid);
    return answerStatic(result, kAnswerSuccess);
}

}  // namespace

// The base goes first, and its 0 is passed on before a manager exists or a method is registered.
// The manager is created before the handlers are added, so that a handler found in the table has a
// manager to call.
int Q7PrefsMessageProcessor::initialize(NativeStringView commandLine,
                                        const HostInitRecord& hostInitRecord) {
    if (ProcessMessageManager::initialize(commandLine, hostInitRecord) == 0)
        return 0;
    PrefCacheManager::createInstance();
    registerHandlers();
    return 1;
}

int Q7PrefsMessageProcessor::finalize(NativeStringView) {
    // Pending person writes are dropped with the manager.
    PrefCacheManager::destroyInstance();
    return 1;
}

// The names are what requests are matched by, so changing one changes the interface to callers.
// The last three handlers are declared in local_config_handler.h and key_handlers.h; they must
// keep the signature of the ones above to fit the table.
void Q7PrefsMessageProcessor::registerHandlers() {
    MethodTable& table = q7::entry::methodTable();
    table.add(u"GetValue", &handleGetValue);
    table.add(u"SetValue", &handleSetValue);
    table.add(u"Save", &handleSave);
    table.add(u"ClearPrefCache", &handleClearPrefCache);
    table.add(u"SetPersonGuid", &handleSetPersonGuid);
    table.add(u"GetLocalConfigXmlPath", &q7::prefs::handleGetLocalConfigXmlPath);
    table.add(u"ListKeys", &q7::prefs::handleListKeys);
    table.add(u"RemoveValue", &q7::prefs::handleRemoveValue);
}

namespace q7::prefs {

// Returned as the base type, so callers reach initialize and finalize above through virtual calls.
ProcessMessageManager& messageProcessor() {
    static Q7PrefsMessageProcessor processor;
    return processor;
}

}  // namespace q7::prefs
