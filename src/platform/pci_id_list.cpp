#include "platform/pci_id_list.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

namespace q7::platform::pci {
namespace {

// Longer lines than this are left to libpci, which limits the length of a line.
constexpr size_t kLongestPlainLine = 512;
// Names as long as the caller's buffer would be cut short, which libpci marks its own way.
constexpr size_t kLongestName = 200;

// Lower-case hex digits and their values; anything else is above 15.
constexpr auto kHexValues = [] {
    std::array<uint8_t, 256> values{};
    values.fill(0xFF);
    for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<uint8_t>(c - 'a' + 10);
    return values;
}();

// The value of Digits lower-case hex digits at text[at]; none when they are not all there.
template <size_t Digits>
inline std::optional<uint32_t> lowerHex(std::string_view text, size_t at) {
    if (at + Digits > text.size())
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data() + at);
    uint32_t value = 0;
    uint32_t invalid = 0;
    for (size_t i = 0; i < Digits; ++i) {
        const uint32_t digit = kHexValues[p[i]];
        invalid |= digit;
        value = value << 4 | (digit & 0xF);
    }
    if (invalid > 0xF)
        return std::nullopt;
    return value;
}

// The name of an entry whose id ends at `at`: two blanks, then a name that starts with
// neither a blank nor a tab. Empty when the line is not of that form.
inline std::string_view nameAfter(std::string_view line, size_t at) {
    const char* p = line.data();
    if (line.size() <= at + 2 || p[at] != ' ' || p[at + 1] != ' ' || p[at + 2] == ' ' ||
        p[at + 2] == '\t')
        return {};
    return std::string_view(p + at + 2, line.size() - at - 2);
}

uint32_t key(uint32_t vendor, uint32_t device) {
    return vendor << 16 | device;
}

// Ids of one level of the list, each above the one before it in the same block.
class Ascending {
  public:
    bool next(int64_t id) {
        if (id <= last_)
            return false;
        last_ = id;
        return true;
    }
    void restart() { last_ = -1; }

  private:
    int64_t last_ = -1;
};

}  // namespace

bool namesFromPlainList(std::string_view list, std::span<const PciIdPair> ids,
                        std::vector<std::string>& names) {
    if (list.find('\0') != std::string_view::npos || list.find('\r') != std::string_view::npos)
        return false;
    std::vector<uint32_t> wanted;
    wanted.reserve(ids.size());
    for (const PciIdPair& id : ids) wanted.push_back(key(id.vendor, id.device));
    std::sort(wanted.begin(), wanted.end());
    std::vector<std::string_view> found(wanted.size());

    enum class Block { kNone, kVendor, kDevice, kClass, kSubclass };
    Block block = Block::kNone;
    Ascending vendors, devices, subsystems, classes, subclasses, interfaces;
    uint32_t vendor = 0;
    bool vendorWanted = false;
    for (size_t pos = 0; pos < list.size();) {
        const size_t end = list.find('\n', pos);
        if (end == std::string_view::npos)
            return false;  // a last line without a line feed
        const std::string_view line = list.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        if (line.size() >= kLongestPlainLine || line.back() == ' ' || line.back() == '\t')
            return false;
        size_t tabs = 0;
        while (tabs < line.size() && line[tabs] == '\t') ++tabs;
        if (tabs == 0 && line.size() > 1 && line[0] == 'C' && line[1] == ' ') {
            const auto id = lowerHex<2>(line, 2);
            if (!id || nameAfter(line, 4).empty() || !classes.next(*id))
                return false;
            subclasses.restart();
            block = Block::kClass;
        } else if (tabs == 0) {
            const auto id = lowerHex<4>(line, 0);
            if (!id || nameAfter(line, 4).empty() || !vendors.next(*id))
                return false;
            vendor = *id;
            vendorWanted =
                std::binary_search(wanted.begin(), wanted.end(), key(vendor, 0),
                                   [](uint32_t a, uint32_t b) { return a >> 16 < b >> 16; });
            devices.restart();
            block = Block::kVendor;
        } else if (tabs == 1 && (block == Block::kVendor || block == Block::kDevice)) {
            const auto id = lowerHex<4>(line, 1);
            const std::string_view name = nameAfter(line, 5);
            if (!id || name.empty() || !devices.next(*id))
                return false;
            if (vendorWanted) {
                const auto it = std::lower_bound(wanted.begin(), wanted.end(), key(vendor, *id));
                if (it != wanted.end() && *it == key(vendor, *id))
                    found[static_cast<size_t>(it - wanted.begin())] = name;
            }
            subsystems.restart();
            block = Block::kDevice;
        } else if (tabs == 1 && (block == Block::kClass || block == Block::kSubclass)) {
            const auto id = lowerHex<2>(line, 1);
            if (!id || nameAfter(line, 3).empty() || !subclasses.next(*id))
                return false;
            interfaces.restart();
            block = Block::kSubclass;
        } else if (tabs == 2 && block == Block::kDevice) {
            const auto subVendor = lowerHex<4>(line, 2);
            const auto subDevice = lowerHex<4>(line, 7);
            if (!subVendor || line.size() < 7 || line[6] != ' ' || !subDevice ||
                nameAfter(line, 11).empty() || !subsystems.next(key(*subVendor, *subDevice)))
                return false;
        } else if (tabs == 2 && block == Block::kSubclass) {
            const auto id = lowerHex<2>(line, 2);
            if (!id || nameAfter(line, 4).empty() || !interfaces.next(*id))
                return false;
        } else {
            return false;
        }
    }

    std::vector<std::string> result;
    result.reserve(ids.size());
    for (const PciIdPair& id : ids) {
        const auto it = std::lower_bound(wanted.begin(), wanted.end(), key(id.vendor, id.device));
        const std::string_view name = found[static_cast<size_t>(it - wanted.begin())];
        if (name.size() > kLongestName)
            return false;
        if (name.empty()) {
            char unknown[16];
            std::snprintf(unknown, sizeof unknown, "Device %04x", id.device);
            result.emplace_back(unknown);
        } else {
            result.emplace_back(name);
        }
    }
    names = std::move(result);
    return true;
}

}  // namespace q7::platform::pci
