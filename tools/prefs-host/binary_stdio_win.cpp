// prefs-host reads and writes its lines with bare line feeds on every target, as the
// scripts that read its answers expect: the standard streams leave text mode before main.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace prefshost {
namespace {

struct BinaryStandardStreams {
    BinaryStandardStreams() {
        _setmode(_fileno(stdin), _O_BINARY);
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    }
};

const BinaryStandardStreams gBinaryStandardStreams;

}  // namespace
}  // namespace prefshost
