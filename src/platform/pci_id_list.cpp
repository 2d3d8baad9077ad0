#include "platform/pci_id_list.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace q7::platform::pci {
namespace {

// Longer lines than this are left to libpci, which limits the length of every line, a
// comment's too.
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

// The value of two or four lower-case hex digits at p (all there: the caller checked the
// length), -1 when one is not such a digit. Written out, as this runs for every line of a
// list of some 36,000, where the compiler would call them as unlikely.
[[gnu::always_inline]] inline uint32_t hexValue(char c) {
    return kHexValues[static_cast<unsigned char>(c)];
}
[[gnu::always_inline]] inline int32_t lowerHex2(const char* p) {
    const uint32_t a = hexValue(p[0]);
    const uint32_t b = hexValue(p[1]);
    return (a | b) <= 0xF ? static_cast<int32_t>(a << 4 | b) : -1;
}
[[gnu::always_inline]] inline int32_t lowerHex4(const char* p) {
    const uint32_t a = hexValue(p[0]);
    const uint32_t b = hexValue(p[1]);
    const uint32_t c = hexValue(p[2]);
    const uint32_t d = hexValue(p[3]);
    return (a | b | c | d) <= 0xF ? static_cast<int32_t>(a << 12 | b << 8 | c << 4 | d) : -1;
}

// Whether a name follows at `at`: two blanks, then a first character that is neither a
// blank nor a tab. The caller checked that the line is longer than at + 2.
[[gnu::always_inline]] inline bool nameAt(const char* p, size_t at) {
    return p[at] == ' ' && p[at + 1] == ' ' && p[at + 2] != ' ' && p[at + 2] != '\t';
}

uint32_t key(uint32_t vendor, uint32_t device) {
    return vendor << 16 | device;
}

}  // namespace

PlainListReader::PlainListReader(std::span<const PciIdPair> ids) : ids_(ids.begin(), ids.end()) {
    wanted_.reserve(ids.size());
    for (const PciIdPair& id : ids) wanted_.push_back(key(id.vendor, id.device));
    std::sort(wanted_.begin(), wanted_.end());
    wanted_.erase(std::unique(wanted_.begin(), wanted_.end()), wanted_.end());
    found_.resize(wanted_.size());
}

bool PlainListReader::read(std::string_view piece) {
    if (!plain_)
        return false;
    if (std::memchr(piece.data(), '\0', piece.size()) ||
        std::memchr(piece.data(), '\r', piece.size()))
        return plain_ = false;
    const char* const begin = piece.data();
    const char* const end = begin + piece.size();
    const char* p = begin;
    if (!partial_.empty()) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', piece.size()));
        const size_t taken = lf ? static_cast<size_t>(lf - p) : piece.size();
        if (partial_.size() + taken >= kLongestPlainLine)
            return plain_ = false;
        partial_.append(p, taken);
        if (!lf)
            return true;
        if (!line(partial_))
            return plain_ = false;
        partial_.clear();
        p = lf + 1;
    }
    while (p < end) {
        const auto* lf =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lf) {
            if (static_cast<size_t>(end - p) >= kLongestPlainLine)
                return plain_ = false;
            partial_.assign(p, end);
            return true;
        }
        if (!line(std::string_view(p, static_cast<size_t>(lf - p))))
            return plain_ = false;
        p = lf + 1;
    }
    return true;
}

bool PlainListReader::line(std::string_view text) {
    const size_t n = text.size();
    const char* p = text.data();
    if (n >= kLongestPlainLine)
        return false;
    if (n == 0 || p[0] == '#')
        return true;
    if (p[n - 1] == ' ' || p[n - 1] == '\t')
        return false;
    if (p[0] != '\t') {
        if (p[0] != 'C' || n < 2 || p[1] != ' ')
            return vendorLine(text);
        const int32_t id = n > 6 && nameAt(p, 4) ? lowerHex2(p + 2) : -1;
        if (id < 0 || !classes_.next(id))
            return false;
        subclasses_.restart();
        block_ = Block::kClass;
        return true;
    }
    if (n > 1 && p[1] != '\t') {  // one tab
        if (block_ == Block::kVendor || block_ == Block::kDevice)
            return deviceLine(text);
        if (block_ != Block::kClass && block_ != Block::kSubclass)
            return false;
        const int32_t id = n > 5 && nameAt(p, 3) ? lowerHex2(p + 1) : -1;
        if (id < 0 || !subclasses_.next(id))
            return false;
        interfaces_.restart();
        block_ = Block::kSubclass;
        return true;
    }
    if (n > 2 && p[2] != '\t') {  // two tabs
        if (block_ == Block::kDevice) {
            if (n <= 13 || p[6] != ' ' || !nameAt(p, 11))
                return false;
            const int32_t subVendor = lowerHex4(p + 2);
            const int32_t subDevice = lowerHex4(p + 7);
            return (subVendor | subDevice) >= 0 &&
                   subsystems_.next(int64_t{subVendor} << 16 | subDevice);
        }
        const int32_t id =
            block_ == Block::kSubclass && n > 6 && nameAt(p, 4) ? lowerHex2(p + 2) : -1;
        return id >= 0 && interfaces_.next(id);
    }
    return false;
}

bool PlainListReader::vendorLine(std::string_view text) {
    const char* p = text.data();
    const int32_t id = text.size() > 6 && nameAt(p, 4) ? lowerHex4(p) : -1;
    if (id < 0 || !vendors_.next(id))
        return false;
    vendor_ = static_cast<uint32_t>(id);
    while (next_ < wanted_.size() && wanted_[next_] < key(vendor_, 0)) ++next_;
    vendorWanted_ = next_ < wanted_.size() && wanted_[next_] >> 16 == vendor_;
    devices_.restart();
    block_ = Block::kVendor;
    return true;
}

bool PlainListReader::deviceLine(std::string_view text) {
    const char* p = text.data();
    const int32_t id = text.size() > 7 && nameAt(p, 5) ? lowerHex4(p + 1) : -1;
    if (id < 0 || !devices_.next(id))
        return false;
    if (vendorWanted_) {
        const uint32_t entry = key(vendor_, static_cast<uint32_t>(id));
        while (next_ < wanted_.size() && wanted_[next_] < entry) ++next_;
        if (next_ < wanted_.size() && wanted_[next_] == entry)
            found_[next_].assign(text.substr(7));
    }
    subsystems_.restart();
    block_ = Block::kDevice;
    return true;
}

bool PlainListReader::finish(std::vector<std::string>& names) {
    if (!plain_ || !partial_.empty())
        return false;  // not plain, or a last line without a line feed
    std::vector<std::string> result;
    result.reserve(ids_.size());
    for (const PciIdPair& id : ids_) {
        const auto it = std::lower_bound(wanted_.begin(), wanted_.end(), key(id.vendor, id.device));
        const std::string& name = found_[static_cast<size_t>(it - wanted_.begin())];
        if (name.size() > kLongestName)
            return false;
        if (name.empty()) {
            char unknown[16];
            std::snprintf(unknown, sizeof unknown, "Device %04x", id.device);
            result.emplace_back(unknown);
        } else {
            result.push_back(name);
        }
    }
    names = std::move(result);
    return true;
}

bool namesFromPlainList(std::string_view list, std::span<const PciIdPair> ids,
                        std::vector<std::string>& names) {
    PlainListReader reader(ids);
    return reader.read(list) && reader.finish(names);
}

}  // namespace q7::platform::pci
