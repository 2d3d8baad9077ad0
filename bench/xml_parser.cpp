// Message handlers parse one UTF-16 arguments document and read a few values from it.
// BM_XmlParserArguments does that through XMLParser; BM_PugixmlArgumentsFloor does the
// same work with pugixml directly (convert once, parse, three selections and their text),
// the floor the wrapper is compared with.
//
// BM_WriteDocument writes a document's text as saveXMLToFile does (a property a line,
// indented once) for a flat .prefs document of 1000 properties and for 10000 nested
// elements; BM_PugixmlRawWriteFloor writes the same documents with pugixml's unindented
// output, the floor. The written size is reported beside the read size: it grows with
// the document, never with its depth.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include "base/utf.h"
#include "xml/document_writer.h"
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
        const std::string utf8 = q7::base::toUtf8(kArguments);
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

// 0: a .prefs document of 1000 properties; 1: 10000 nested elements.
std::string documentText(int64_t kind) {
    std::string text;
    if (kind == 0) {
        text = "<prefs>";
        for (int i = 0; i < 1000; ++i)
            text += "<property key=\"key" + std::to_string(i) + "\">value " + std::to_string(i) +
                    "</property>";
        text += "</prefs>";
        return text;
    }
    for (int i = 0; i < 10000; ++i) text += "<a>";
    text += "x";
    for (int i = 0; i < 10000; ++i) text += "</a>";
    return text;
}

class StringSink : public pugi::xml_writer {
  public:
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
    std::string text;
};

void BM_WriteDocument(benchmark::State& state) {
    const std::string source = documentText(state.range(0));
    pugi::xml_document doc;
    doc.load_buffer(source.data(), source.size());
    std::string text;
    for (auto _ : state) {
        q7::xml::writeDocument(doc, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["read_bytes"] = static_cast<double>(source.size());
    state.counters["written_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_WriteDocument)->Arg(0)->Arg(1);

void BM_PugixmlRawWriteFloor(benchmark::State& state) {
    const std::string source = documentText(state.range(0));
    pugi::xml_document doc;
    doc.load_buffer(source.data(), source.size());
    size_t written = 0;
    for (auto _ : state) {
        StringSink sink;
        doc.save(sink, "", pugi::format_raw, pugi::encoding_utf8);
        written = sink.text.size();
        benchmark::DoNotOptimize(sink.text.data());
    }
    state.counters["read_bytes"] = static_cast<double>(source.size());
    state.counters["written_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_PugixmlRawWriteFloor)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
