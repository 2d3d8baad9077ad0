/* A complete host of the preferences extension in C. It is linked against the library
 * (pkg-config q7prefs, or the import library of q7prefs.dll), initializes it, stores and
 * reads back a global value that is not ASCII, reads a missing key with a default, asks
 * for a method the library does not have, and finalizes.
 *
 * Build on Linux:  cc host.c $(pkg-config --cflags --libs q7prefs) -o host
 * The same source builds for Windows with a 32-bit mingw-w64 compiler against q7prefs.dll. */
#include <q7prefs/host_api.h>
#include <stdio.h>
#include <string.h>

/* Writes UTF-16 text to out as UTF-8. A surrogate pair is one character; a lone surrogate
 * (which well-formed text never holds) is written as U+FFFD. */
static void putUtf16(const q7_char* text, FILE* out) {
    for (const q7_char* p = text; p && *p; ++p) {
        unsigned long c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            putc((int)c, out);
        } else if (c < 0x800) {
            putc((int)(0xC0 | (c >> 6)), out);
            putc((int)(0x80 | (c & 0x3F)), out);
        } else if (c < 0x10000) {
            putc((int)(0xE0 | (c >> 12)), out);
            putc((int)(0x80 | ((c >> 6) & 0x3F)), out);
            putc((int)(0x80 | (c & 0x3F)), out);
        } else {
            putc((int)(0xF0 | (c >> 18)), out);
            putc((int)(0x80 | ((c >> 12) & 0x3F)), out);
            putc((int)(0x80 | ((c >> 6) & 0x3F)), out);
            putc((int)(0x80 | (c & 0x3F)), out);
        }
    }
}

/* Sends one message to the library, prints "label: answer" and releases the answer. */
static void send(const char* label, const q7_char* method, const q7_char* arguments) {
    HostMessage message;
    memset(&message, 0, sizeof message);
    message.version = 2;
    message.targetKind = u"Core";
    message.targetAppletId = u"";
    message.targetAppletVersion = u"";
    message.targetInstanceId = u"";
    message.sourceAppletId = u"ExampleHost";
    message.sourceAppletVersion = u"1.0";
    message.sourceInstanceId = u"";
    message.methodName = method;
    message.arguments = arguments;
    message.flag2 = 1;
    message.extraText = u"";

    ReleaseFn release = NULL;
    const q7_char* answer = processMessage(&message, &release);
    printf("%s: ", label);
    if (!answer || answer[0] == 0)
        fputs("(empty answer)", stdout);
    else
        putUtf16(answer, stdout);
    putchar('\n');
    if (release)
        release(answer); /* an allocated answer goes back exactly once */
}

int main(void) {
    HostInitRecord record;
    memset(&record, 0, sizeof record); /* no send or log callback */
    const q7_char* commandLine =
        u"<CommandLineArguments><appletID>ExampleHost</appletID>"
        u"<appletVersion>1.0</appletVersion></CommandLineArguments>";
    if (initialize(commandLine, &record) != 1) {
        fputs("initialize failed\n", stderr);
        return 1;
    }

    send("SetValue", u"SetValue",
         u"<q7prefs><appID>ExampleHost</appID><key>greeting</key>"
         u"<value>Grüße, 世界 😀</value><global>true</global></q7prefs>");
    send("GetValue", u"GetValue",
         u"<q7prefs><appID>ExampleHost</appID><key>greeting</key>"
         u"<global>true</global></q7prefs>");
    send("GetValue with a default", u"GetValue",
         u"<q7prefs><appID>ExampleHost</appID><key>width</key><default>640</default>"
         u"<global>true</global></q7prefs>");
    send("An unknown method", u"getvalue",
         u"<q7prefs><appID>ExampleHost</appID><key>greeting</key></q7prefs>");

    if (finalize(u"ExampleHost is done") != 1) {
        fputs("finalize failed\n", stderr);
        return 1;
    }
    return 0;
}
