// Device names read from the text of a pci.ids list, for a few (vendor, device) pairs, in
// one pass and without building the whole list. It answers only for a list laid out
// plainly: lines that libpci reads without a doubt (ids in lower-case hex, two blanks
// before a name, no trailing blank, no carriage return or NUL, ascending ids, so no
// duplicates, and nothing libpci would refuse). Any other list is declined, to be read by
// libpci itself, so that a name never differs from the one libpci gives. Every line is
// checked, to the last: libpci refuses a whole list for one bad line anywhere in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace q7::platform::pci {

struct PciIdPair {
    uint16_t vendor = 0;
    uint16_t device = 0;
};

// The one pass over a list given in pieces of any size, in order (a file read a buffer at a
// time). It keeps only the names asked for.
class PlainListReader {
  public:
    explicit PlainListReader(std::span<const PciIdPair> ids);

    // The next piece of the text. False once the list is known not to be plain; the pieces
    // after that are not looked at.
    bool read(std::string_view piece);

    // After the last piece: names[i] is the device name of ids[i] as libpci looks it up
    // (PCI_LOOKUP_DEVICE into a 256-byte buffer), "Device xxxx" when the list has none.
    // False (names untouched) when the list is not laid out plainly or a name would not
    // fit that buffer whole.
    bool finish(std::vector<std::string>& names);

  private:
    enum class Block { kNone, kVendor, kDevice, kClass, kSubclass };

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

    bool line(std::string_view text);
    bool vendorLine(std::string_view text);
    bool deviceLine(std::string_view text);

    std::vector<PciIdPair> ids_;
    std::vector<uint32_t> wanted_;    // vendor << 16 | device, sorted, once each
    std::vector<std::string> found_;  // the name of wanted_[i]; empty while not found
    std::string partial_;             // a line cut by the end of a piece
    Block block_ = Block::kNone;
    Ascending vendors_, devices_, subsystems_, classes_, subclasses_, interfaces_;
    uint32_t vendor_ = 0;
    // Entries come in ascending vendor << 16 | device order, so the wanted ones are met in
    // the order of wanted_: next_ is the first not yet passed.
    size_t next_ = 0;
    bool vendorWanted_ = false;
    bool plain_ = true;
};

// The whole text at once.
bool namesFromPlainList(std::string_view list, std::span<const PciIdPair> ids,
                        std::vector<std::string>& names);

}  // namespace q7::platform::pci
