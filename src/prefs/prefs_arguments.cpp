#include "prefs/prefs_arguments.h"

#include <iterator>

#include "xml/xml_parser.h"

namespace q7::prefs {
namespace {

struct FieldQuery {
    PrefsField field;
    NativeString PrefsArguments::*member;
    const NativeString query;
};

const FieldQuery kQueries[] = {
    {kFieldAppId, &PrefsArguments::appID, u"//q7prefs/appID"},
    {kFieldKey, &PrefsArguments::key, u"//q7prefs/key"},
    {kFieldValue, &PrefsArguments::value, u"//q7prefs/value"},
    {kFieldDefault, &PrefsArguments::defaultValue, u"//q7prefs/default"},
    {kFieldEncrypted, &PrefsArguments::encrypted, u"//q7prefs/encrypted"},
    {kFieldGlobal, &PrefsArguments::global, u"//q7prefs/global"},
    {kFieldPersist, &PrefsArguments::persist, u"//q7prefs/persist"},
    {kFieldPguid, &PrefsArguments::pguid, u"//q7prefs/pguid"},
};

}  // namespace

PrefsArguments readPrefsArguments(const NativeString& document, unsigned fields) {
    PrefsArguments arguments;
    XMLParser parser;
    if (!parser.initWithXMLString(document))
        return arguments;
    for (const FieldQuery& q : kQueries) {
        if ((fields & q.field) == 0)
            continue;
        NativeString& out = arguments.*q.member;
        if (!parser.stringValueForXQuery(q.query, out))
            out.clear();
    }
    return arguments;
}

bool argumentFlag(const NativeString& text, bool whenEmpty) {
    return text.empty() ? whenEmpty : text == u"true";
}

}  // namespace q7::prefs
