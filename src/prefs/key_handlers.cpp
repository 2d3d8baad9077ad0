#include "prefs/key_handlers.h"

#include <vector>

#include "log/host_log.h"
#include "prefs/answer_text.h"
#include "prefs/pref_cache_manager.h"
#include "prefs/prefs_arguments.h"
#include "prefs/request_reasons.h"

namespace q7::prefs {
namespace {

constexpr char16_t kNoPerson[] =
    u"no person is known yet; send SetPersonGuid first, or give global true";

MessageResult& refuse(MessageResult& result, const char16_t* method, NativeStringView reason) {
    logRequestFailure(method, reason);
    result.setStatic(kAnswerFailure);
    return result;
}

}  // namespace

NativeString keyListDocument(const std::vector<NativeString>& keys) {
    NativeString out = u"<keys>";
    for (const NativeString& key : keys) {
        out += u"<key>";
        appendXmlText(out, key);
        out += u"</key>";
    }
    out += u"</keys>";
    return out;
}

MessageResult& handleListKeys(ProcessMessageManager&, MessageResult& result,
                              NativeStringView arguments) {
    log::hostLog(log::kTrace, u"Inside ListKeys");
    const PrefsArguments args =
        readPrefsArguments(arguments, kFieldAppId, kFieldEncrypted | kFieldGlobal);
    PrefCacheManager* manager = PrefCacheManager::instance();
    if (!manager)
        return refuse(result, u"ListKeys", u"the extension is not initialized");
    if (args.appID.empty())
        return refuse(result, u"ListKeys",
                      missingArgumentReason(NativeString(arguments), args, kFieldAppId));
    const bool global = args.flag(kFieldGlobal);
    if (!manager->hasOwner(global))
        return refuse(result, u"ListKeys", kNoPerson);
    const bool encrypted = args.flag(kFieldEncrypted);
    std::vector<NativeString> keys;
    if (manager->listKeys(args.appID, encrypted, global, keys) != 1) {
        return refuse(result, u"ListKeys",
                      encrypted ? u"the secure store could not be read"
                                : u"the file is there but cannot be read or parsed");
    }
    result.setText(keyListDocument(keys));
    return result;
}

MessageResult& handleRemoveValue(ProcessMessageManager&, MessageResult& result,
                                 NativeStringView arguments) {
    log::hostLog(log::kInfo, u"Inside RemoveValue");
    const PrefsArguments args =
        readPrefsArguments(arguments, kFieldAppId | kFieldKey, kFieldEncrypted | kFieldGlobal);
    PrefCacheManager* manager = PrefCacheManager::instance();
    if (!manager)
        return refuse(result, u"RemoveValue", u"the extension is not initialized");
    if (args.appID.empty() || args.key.empty()) {
        return refuse(
            result, u"RemoveValue",
            missingArgumentReason(NativeString(arguments), args, kFieldAppId | kFieldKey));
    }
    const bool global = args.flag(kFieldGlobal);
    if (!manager->hasOwner(global))
        return refuse(result, u"RemoveValue", NativeString(kNoPerson) + u"; nothing was removed");
    const bool encrypted = args.flag(kFieldEncrypted);
    if (manager->removeValue(args.appID, args.key, encrypted, global) != 1) {
        return refuse(result, u"RemoveValue",
                      encrypted ? u"the secure store did not remove the value"
                                : u"the file could not be rewritten; the value stays");
    }
    result.setStatic(kAnswerSuccess);
    return result;
}

}  // namespace q7::prefs
