#include "options.h"

#include <string_view>

#include "xml_text.h"

namespace prefshost {
namespace {

struct ValueFlag {
    std::string_view name;
    std::string HostOptions::*field;
};

constexpr ValueFlag kValueFlags[] = {
    {"--library", &HostOptions::library},
    {"--applet-id", &HostOptions::appletId},
    {"--applet-version", &HostOptions::appletVersion},
    {"--instance-id", &HostOptions::instanceId},
    {"--applet-dir", &HostOptions::appletDir},
    {"--high-dpi", &HostOptions::highDpi},
    {"--person", &HostOptions::person},
};

void setRelative(HostOptions& options, const std::string& value) {
    options.hasRelative = true;
    const auto colon = value.find(':');
    options.relativeName = value.substr(0, colon);
    options.relativeVersion = colon == std::string::npos ? std::string() : value.substr(colon + 1);
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, HostOptions& options,
                  std::string& problem) {
    size_t i = 0;
    const size_t argc = args.size();
    for (; i < argc; ++i) {
        std::string_view arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-')
            break;
        if (arg == "-v" || arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        // --flag VALUE or --flag=VALUE
        const auto equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        std::string value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = args[++i];
        } else {
            problem = std::string(name) + " needs a value";
            return false;
        }
        bool known = false;
        for (const ValueFlag& flag : kValueFlags) {
            if (flag.name == name) {
                options.*flag.field = value;
                known = true;
            }
        }
        if (name == "--relative") {
            setRelative(options, value);
            known = true;
        }
        if (!known) {
            problem = "unknown flag " + std::string(name) + " (see --help)";
            return false;
        }
    }
    options.words.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return true;
}

std::string commandLineDocument(const HostOptions& options) {
    return "<CommandLineArguments>" + xmlElement("appletID", options.appletId) +
           xmlElement("appletVersion", options.appletVersion) +
           xmlElement("appletInstanceID", options.instanceId) +
           xmlElement("appletDIR", options.appletDir) + xmlElement("isHighDPI", options.highDpi) +
           "</CommandLineArguments>";
}

}  // namespace prefshost
