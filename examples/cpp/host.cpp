// A complete host of the preferences extension in C++. It loads the library at run time
// (the path is its first argument), passes a log callback, keeps every answer in an owner
// that releases it, writes a person's value before the person is known, stores and reads
// an encrypted value, and sets values from several threads before it saves them.
//
// Usage: host LIBRARY    (for example build/default/libq7prefs.so, or q7prefs.dll)
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "extension_library.h"

namespace {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The library's log formats are printf-style with UTF-16 texts: %s and %ls take a
// char16_t string, %c a character, and the numbers take flags, width and precision.
std::string formatLog(const char16_t* format, va_list args) {
    std::string out;
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            const char16_t* run = p;
            while (p[1] && p[1] != u'%') ++p;
            out += toUtf8(std::u16string_view(run, static_cast<size_t>(p - run + 1)));
            continue;
        }
        std::string conversion = "%";
        while (*++p && *p < 0x80 && std::strchr("-+ #0123456789.", static_cast<char>(*p)))
            conversion += static_cast<char>(*p);
        bool isLong = false;
        while (*p == u'l' || *p == u'h') isLong = isLong || *p++ == u'l';
        char buffer[64] = "";
        switch (*p) {
            case u's': {
                const char16_t* text = va_arg(args, const char16_t*);
                out += text ? toUtf8(text) : "(null)";
                break;
            }
            case u'c':
                out += toUtf8(std::u16string(1, static_cast<char16_t>(va_arg(args, int))));
                break;
            case u'd':
            case u'i':
                conversion += isLong ? "ld" : "d";
                if (isLong)
                    std::snprintf(buffer, sizeof buffer, conversion.c_str(), va_arg(args, long));
                else
                    std::snprintf(buffer, sizeof buffer, conversion.c_str(), va_arg(args, int));
                out += buffer;
                break;
            case u'u':
            case u'x':
            case u'X':
                conversion += isLong ? "l" : "";
                conversion += static_cast<char>(*p);
                if (isLong)
                    std::snprintf(buffer, sizeof buffer, conversion.c_str(),
                                  va_arg(args, unsigned long));
                else
                    std::snprintf(buffer, sizeof buffer, conversion.c_str(),
                                  va_arg(args, unsigned));
                out += buffer;
                break;
            case u'p':
                std::snprintf(buffer, sizeof buffer, "%p", va_arg(args, void*));
                out += buffer;
                break;
            case u'%':
                out += '%';
                break;
            default:  // an end of the format, or a conversion this host does not know
                return out;
        }
    }
    return out;
}

// The host's log callback: warnings and errors go to stderr. It may be called from any
// thread that is inside the library.
void hostLog(int32_t level, const q7_char* tag, const q7_char* component, const q7_char*,
             const q7_char*, const q7_char* format, ...) {
    if (level < 40 || !format)
        return;
    va_list args;
    va_start(args, format);
    const std::string message = formatLog(format, args);
    va_end(args);
    std::string line = "log " + std::to_string(level) + " " + toUtf8(tag ? tag : u"");
    if (component && *component)
        line += "/" + toUtf8(component);
    std::cerr << line << ": " << message << '\n';
}

// One answer of the library. An allocated answer goes back through its release function
// exactly once, when the owner goes; a static one (no release function) is never freed.
class Answer {
  public:
    Answer(const q7_char* text, ReleaseFn release) : text_(text), release_(release) {}
    ~Answer() {
        if (release_)
            release_(text_);
    }
    Answer(Answer&& other) noexcept
        : text_(std::exchange(other.text_, nullptr)),
          release_(std::exchange(other.release_, nullptr)) {}
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    Answer& operator=(Answer&&) = delete;

    std::u16string_view text() const {
        return text_ ? std::u16string_view(text_) : std::u16string_view();
    }

  private:
    const q7_char* text_;
    ReleaseFn release_;
};

// The host side of the conversation: messages to the library's core.
class Host {
  public:
    explicit Host(ExtensionLibrary& library) : library_(library) {}

    Answer send(const std::u16string& method, const std::u16string& arguments) {
        HostMessage message{};
        message.version = 2;
        message.targetKind = u"Core";
        message.targetAppletId = u"";
        message.targetAppletVersion = u"";
        message.targetInstanceId = u"";
        message.sourceAppletId = u"ExampleHost";
        message.sourceAppletVersion = u"1.0";
        message.sourceInstanceId = u"";
        message.methodName = method.c_str();
        message.arguments = arguments.c_str();
        message.flag2 = 1;
        message.extraText = u"";
        ReleaseFn release = nullptr;
        const q7_char* text = library_.processMessage(&message, &release);
        return Answer(text, release);
    }

  private:
    ExtensionLibrary& library_;
};

// The arguments document of a message: <q7prefs> with the given elements.
std::u16string arguments(std::initializer_list<std::pair<std::u16string, std::u16string>> fields) {
    std::u16string xml = u"<q7prefs>";
    for (const auto& [name, text] : fields) xml += u"<" + name + u">" + text + u"</" + name + u">";
    return xml + u"</q7prefs>";
}

void show(const char* label, const Answer& answer) {
    std::cout << label << ": "
              << (answer.text().empty() ? std::string("(empty answer)") : toUtf8(answer.text()))
              << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: host LIBRARY\n";
        return 2;
    }
    ExtensionLibrary library;
    std::string error;
    if (!library.open(argv[1], error)) {
        std::cerr << error << '\n';
        return 1;
    }

    HostInitRecord record{};
    record.logCallback = &hostLog;
    const std::u16string commandLine =
        u"<CommandLineArguments><appletID>ExampleHost</appletID>"
        u"<appletVersion>1.0</appletVersion></CommandLineArguments>";
    if (library.initialize(commandLine.c_str(), &record) != 1) {
        std::cerr << "initialize failed\n";
        return 1;
    }
    Host host(library);
    const std::u16string app = u"ExampleHost";

    // A person's value before the person is known: queued, answered "Failure", and
    // written once SetPersonGuid names the person.
    show("SetValue before the person is known",
         host.send(u"SetValue",
                   arguments({{u"appID", app}, {u"key", u"theme"}, {u"value", u"dunkel – ñ"}})));
    show("SetPersonGuid",
         host.send(u"SetPersonGuid",
                   arguments({{u"pguid", u"5F3A8C1E-2B7D-4E90-A1C4-93D2E8F6B017"}})));
    show("GetValue of the person",
         host.send(u"GetValue", arguments({{u"appID", app}, {u"key", u"theme"}})));

    // An encrypted global value, read back from the store after the cache is emptied.
    show("SetValue encrypted", host.send(u"SetValue", arguments({{u"appID", app},
                                                                 {u"key", u"token"},
                                                                 {u"value", u"Schlüssel-42"},
                                                                 {u"encrypted", u"true"},
                                                                 {u"global", u"true"}})));
    show("ClearPrefCache",
         host.send(u"ClearPrefCache", arguments({{u"appID", app}, {u"global", u"true"}})));
    show("GetValue encrypted", host.send(u"GetValue", arguments({{u"appID", app},
                                                                 {u"key", u"token"},
                                                                 {u"encrypted", u"true"},
                                                                 {u"global", u"true"}})));

    // Several threads may send at once; each answer belongs to the thread that got it.
    // The values stay in memory (persist false) until one Save writes them all.
    std::vector<std::thread> threads;
    std::vector<std::u16string> answers(4);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            const std::u16string n(1, static_cast<char16_t>(u'0' + i));
            answers[static_cast<size_t>(i)] =
                std::u16string(host.send(u"SetValue", arguments({{u"appID", app},
                                                                 {u"key", u"window" + n},
                                                                 {u"value", u"Fenster " + n},
                                                                 {u"persist", u"false"},
                                                                 {u"global", u"true"}}))
                                   .text());
        });
    }
    for (std::thread& t : threads) t.join();
    for (const std::u16string& answer : answers) std::cout << "thread: " << toUtf8(answer) << '\n';
    show("Save", host.send(u"Save", arguments({{u"appID", app}, {u"global", u"true"}})));
    show("ClearPrefCache",
         host.send(u"ClearPrefCache", arguments({{u"appID", app}, {u"global", u"true"}})));
    show("GetValue after Save",
         host.send(u"GetValue",
                   arguments({{u"appID", app}, {u"key", u"window3"}, {u"global", u"true"}})));

    // No message may be under way when finalize is called.
    if (library.finalize(u"ExampleHost is done") != 1) {
        std::cerr << "finalize failed\n";
        return 1;
    }
    return 0;
}
