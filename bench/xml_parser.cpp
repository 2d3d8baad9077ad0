// Message handlers parse one UTF-16 arguments document and read a few values from it.
// BM_XmlParserArguments does that through XMLParser; BM_PugixmlArgumentsFloor does the
// same work with pugixml directly (convert once, parse, three selections and their text),
// the floor the wrapper is compared with.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include "util/utf.h"
#include "xml/xml_parser.h"

namespace {

const NativeString kArguments =
    u"<q7prefs><appID>MyApp</appID><key>k</key><value>v</value><encrypted>false</encrypted>"
    u"<global>true</global></q7prefs>";

void BM_XmlParserArguments(benchmark::State& state) {
    for (auto _ : state) {
        XMLParser parser;
        NativeString appID;
        NativeString key;
        NativeString value;
        bool ok = parser.initWithXMLString(kArguments) &&
                  parser.stringValueForXQuery(u"//q7prefs/appID", appID) &&
                  parser.stringValueForXQuery(u"//q7prefs/key", key) &&
                  parser.stringValueForXQuery(u"//q7prefs/value", value);
        if (!ok)
            state.SkipWithError("wrapper failed");
        benchmark::DoNotOptimize(appID);
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_XmlParserArguments);

void BM_PugixmlArgumentsFloor(benchmark::State& state) {
    for (auto _ : state) {
        const std::string utf8 = q7::utf::toUtf8(kArguments);
        pugi::xml_document doc;
        bool ok =
            doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
        const char* appID = doc.select_node("//q7prefs/appID").node().text().get();
        const char* key = doc.select_node("//q7prefs/key").node().text().get();
        const char* value = doc.select_node("//q7prefs/value").node().text().get();
        if (!ok)
            state.SkipWithError("floor failed");
        benchmark::DoNotOptimize(appID);
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_PugixmlArgumentsFloor);

}  // namespace

BENCHMARK_MAIN();
