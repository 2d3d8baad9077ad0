#include "prefs/q7prefs_message_processor.h"

#include "entry/method_tables.h"
#include "log/host_log.h"
#include "prefs/local_config_handler.h"
#include "prefs/pref_cache_manager.h"
#include "prefs/prefs_arguments.h"

namespace {

using q7::hostlog::kInfo;
using q7::hostlog::kTrace;
using q7::prefs::argumentFlag;
using q7::prefs::readPrefsArguments;

MessageResult& answerStatic(MessageResult& result, const char16_t* fixed) {
    result.setStatic(fixed);
    return result;
}

MessageResult& answerOutcome(MessageResult& result, bool success) {
    return answerStatic(result, success ? kAnswerSuccess : kAnswerFailure);
}

MessageResult& handleGetValue(ProcessMessageManager&, MessageResult& result,
                              const NativeString& arguments) {
    q7::hostlog::log(kTrace, u"Inside GetValue");
    using namespace q7::prefs;
    PrefsArguments args = readPrefsArguments(
        arguments, kFieldAppId | kFieldKey | kFieldDefault | kFieldEncrypted | kFieldGlobal);
    PrefCacheManager* manager = PrefCacheManager::instance();
    if (args.appID.empty() || args.key.empty() || !manager)
        return answerStatic(result, kAnswerFailure);
    NativeString value;
    if (manager->copyValue(args.appID, args.key, args.defaultValue, value,
                           argumentFlag(args.encrypted), argumentFlag(args.global)) != 1) {
        return answerStatic(result, kAnswerFailure);
    }
    result.setText(std::move(value));
    return result;
}

MessageResult& handleSetValue(ProcessMessageManager&, MessageResult& result,
                              const NativeString& arguments) {
    q7::hostlog::log(kInfo, u"Inside SetValue");
    using namespace q7::prefs;
    const PrefsArguments args =
        readPrefsArguments(arguments, kFieldAppId | kFieldKey | kFieldValue | kFieldEncrypted |
                                          kFieldPersist | kFieldGlobal);
    PrefCacheManager* manager = PrefCacheManager::instance();
    // An empty value cannot be stored.
    if (args.appID.empty() || args.key.empty() || args.value.empty() || !manager)
        return answerStatic(result, kAnswerFailure);
    // A queued request (0) answers Failure although it is applied once the person is known.
    return answerOutcome(
        result,
        manager->setValue(args.appID, args.key, args.value, argumentFlag(args.encrypted, false),
                          argumentFlag(args.persist, true), argumentFlag(args.global)) == 1);
}

MessageResult& handleSave(ProcessMessageManager&, MessageResult& result,
                          const NativeString& arguments) {
    q7::hostlog::log(kInfo, u"Inside Save");
    using namespace q7::prefs;
    const PrefsArguments args = readPrefsArguments(arguments, kFieldAppId | kFieldGlobal);
    PrefCacheManager* manager = PrefCacheManager::instance();
    if (args.appID.empty() || !manager)
        return answerStatic(result, kAnswerFailure);
    return answerOutcome(result, manager->save(args.appID, argumentFlag(args.global)) == 1);
}

MessageResult& handleClearPrefCache(ProcessMessageManager&, MessageResult& result,
                                    const NativeString& arguments) {
    q7::hostlog::log(kTrace, u"Inside ClearPrefCache");
    using namespace q7::prefs;
    // The encrypted argument plays no part in clearing, so it is not read.
    const PrefsArguments args = readPrefsArguments(arguments, kFieldAppId | kFieldGlobal);
    PrefCacheManager* manager = PrefCacheManager::instance();
    if (args.appID.empty() || !manager)
        return answerStatic(result, kAnswerFailure);
    if (manager->clearPrefCache(args.appID, argumentFlag(args.global)) != 1)
        return answerStatic(result, kAnswerFailure);
    result.setText(NativeString());
    return result;
}

MessageResult& handleSetPersonGuid(ProcessMessageManager&, MessageResult& result,
                                   const NativeString& arguments) {
    q7::hostlog::log(kInfo, u"Inside SetPersonGuid");
    using namespace q7::prefs;
    const PrefsArguments args = readPrefsArguments(arguments, kFieldPguid);
    PrefCacheManager* manager = PrefCacheManager::instance();
    // A person's name is part of its file names: it may not name the global owner, and a
    // dot would let "<app>.<person>" spell another application's file.
    if (args.pguid.empty() || args.pguid.find(u'.') != NativeString::npos ||
        args.pguid == PrefCacheManager::kGlobalOwner || !manager)
        return answerStatic(result, kAnswerFailure);
    manager->setPersonGuid(args.pguid);
    return answerStatic(result, kAnswerSuccess);
}

}  // namespace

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

void Q7PrefsMessageProcessor::registerHandlers() {
    MethodTable& table = q7::entry::methodTable();
    table.add(u"GetValue", &handleGetValue);
    table.add(u"SetValue", &handleSetValue);
    table.add(u"Save", &handleSave);
    table.add(u"ClearPrefCache", &handleClearPrefCache);
    table.add(u"SetPersonGuid", &handleSetPersonGuid);
    table.add(u"GetLocalConfigXmlPath", &q7::prefs::handleGetLocalConfigXmlPath);
}

namespace q7::prefs {

ProcessMessageManager& messageProcessor() {
    static Q7PrefsMessageProcessor processor;
    return processor;
}

}  // namespace q7::prefs
