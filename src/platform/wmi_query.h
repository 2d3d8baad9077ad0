// The management service over COM for the Windows forms of the platform services (only
// *_win.cpp files include it): a connection to ROOT\CIMV2 with the proxy blanket set, and
// a WQL query whose rows are read one at a time as texts and numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct IWbemClassObject;
struct IWbemLocator;
struct IWbemServices;

namespace q7::platform::wmi {

// One row of a query result: its properties by name.
class Row {
  public:
    explicit Row(IWbemClassObject* object) : object_(object) {}
    // A string property (UTF-8); null when the property is null or not a string. False
    // in ok when the property cannot be read at all.
    std::optional<std::string> text(const wchar_t* name, bool* ok = nullptr) const;
    // An integer property; null when it is null or not a number.
    std::optional<int64_t> number(const wchar_t* name) const;

  private:
    IWbemClassObject* object_;
};

// Connects on construction: initialises the component runtime for the multithreaded
// apartment on the calling thread (undone on destruction when this object did it),
// creates the locator in-process, connects to ROOT\CIMV2 (within the service's longest
// connection wait) and sets the proxy blanket.
class Connection {
  public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return services_ != nullptr; }
    // Runs "SELECT * FROM " + what (a class name, optionally followed by a where clause),
    // forward-only and returning at once, and hands each row to visit until it returns
    // false. False when unconnected, when the query fails, or when a row does not arrive
    // within ten seconds.
    bool query(const std::wstring& what, const std::function<bool(const Row&)>& visit) const;

  private:
    bool initializedRuntime_ = false;
    IWbemLocator* locator_ = nullptr;
    IWbemServices* services_ = nullptr;
};

}  // namespace q7::platform::wmi
