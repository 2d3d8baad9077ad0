/*
 * Supplies a SecureValues that stores nothing: reads and writes alike answer kUnavailable, and
 * processSecureValues hands the same instance to every caller.
 */
#include "prefs/secure_values.h"

namespace q7::prefs {
namespace {

class UnavailableSecureValues final : public SecureValues {
  public:
    SecureStatus readValue(const std::string&, const std::string&, const std::string&,
                           std::string&) override {
        // The caller's value is left as it was.
        return SecureStatus::kUnavailable;
    }
    SecureStatus writeValues(const std::string&, const std::string&,
                             const std::vector<SecureEntry>&) override {
        return SecureStatus::kUnavailable;
    }
};

}  // namespace

SecureValues& processSecureValues() {
    static UnavailableSecureValues store;
    return store;
}

}  // namespace q7::prefs
