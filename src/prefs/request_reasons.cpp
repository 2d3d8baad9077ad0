/*
 * Finds the one reason to log for a refused request and writes it to the host's log.
 * missingArgumentReason parses the document a second time, through documentProblem, since an
 * unreadable document also shows up as empty fields; only when the document is sound does it look
 * at the fields.
 */
#include "prefs/request_reasons.h"

#include <algorithm>
#include <string>

#include <pugixml.hpp>

#include "base/utf.h"
#include "log/host_log.h"
#include "prefs/prefs_arguments.h"

namespace q7::prefs {
namespace {

// An empty result means that the document has no problem, which is how the caller tells the cases
// apart.
NativeString documentProblem(const NativeString& document) {
    if (holdsUnnamableText(document))
        return u"the arguments hold a character 0 or an unpaired surrogate";
    const std::string bytes = q7::base::toUtf8(document);
    pugi::xml_document parsed;
    const pugi::xml_parse_result result = parsed.load_buffer(bytes.data(), bytes.size());
    if (!result) {
        const auto end = bytes.begin() + std::clamp<ptrdiff_t>(result.offset, 0, bytes.size());
        const long line = 1 + std::count(bytes.begin(), end, '\n');
        return q7::base::toNative("the arguments are not well-formed XML (line " +
                                  std::to_string(line) + ")");
    }
    if (!parsed.select_node("//q7prefs"))
        return u"the arguments have no q7prefs element";
    return {};
}

struct FieldName {
    unsigned field;
    NativeString PrefsArguments::*member;
    const char16_t* reason;
};

// The order decides which reason is given: with appID and key both empty, only the appID is named.
constexpr FieldName kRequired[] = {
    {kFieldAppId, &PrefsArguments::appID, u"the appID is empty"},
    {kFieldKey, &PrefsArguments::key, u"the key is empty"},
    {kFieldValue, &PrefsArguments::value, u"the value is empty"},
    {kFieldPguid, &PrefsArguments::pguid, u"the pguid is empty"},
};

}  // namespace

NativeString missingArgumentReason(const NativeString& document, const PrefsArguments& args,
                                   unsigned required) {
    if (NativeString problem = documentProblem(document); !problem.empty())
        return problem;
    for (const FieldName& name : kRequired) {
        if ((required & name.field) != 0 && (args.*name.member).empty())
            return name.reason;
    }
    return u"the arguments are incomplete";
}

void logRequestFailure(const char16_t* method, NativeStringView reason) {
    // Copied because a view need not end in a NUL, which %s relies on.
    const NativeString text(reason);
    q7::log::hostLog(q7::log::kWarn, u"%s failed: %s", method, text.c_str());
}

}  // namespace q7::prefs
