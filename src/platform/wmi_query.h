// The management service over COM for the Windows forms of the platform services (only
// *_win.cpp files include it): a connection to ROOT\CIMV2 with the proxy blanket set, and
// a WQL query whose rows are read one at a time as texts and numbers. Failures keep the
// service's own HRESULT.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/system_info.h"

struct IWbemClassObject;
struct IWbemLocator;
struct IWbemServices;

namespace q7::platform::wmi {

// One row of a query result: its properties by name.
class Row {
  public:
    explicit Row(IWbemClassObject* object) : object_(object) {}
    // A string property (UTF-8); null when the property is null or not a string. failure
    // receives the read's HRESULT when the property cannot be read at all, else 0.
    std::optional<std::string> text(const wchar_t* name, int32_t* failure = nullptr) const;
    // An integer property; null when it is null or not a number.
    std::optional<int64_t> number(const wchar_t* name) const;

  private:
    IWbemClassObject* object_;
};

// Connects on construction: initialises the component runtime for the multithreaded
// apartment on the calling thread (undone on destruction when this object did it),
// creates the locator in-process, connects to ROOT\CIMV2 (within the service's longest
// connection wait) and sets the proxy blanket. One that could not be made keeps the step
// that stopped it and that step's HRESULT.
class Connection {
  public:
    using Step = sysinfo::Service::Step;

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return services_ != nullptr; }
    Step failedStep() const { return failedStep_; }
    int32_t failure() const { return failure_; }
    // Runs "SELECT * FROM " + what (a class name, optionally followed by a where clause),
    // forward-only and returning at once, and hands each row to visit until it returns
    // false. False when unconnected, when the query fails, or when a row does not arrive
    // within ten seconds; failure then receives the HRESULT.
    bool query(const std::wstring& what, const std::function<bool(const Row&)>& visit,
               int32_t* failure = nullptr) const;

    // How many connections this process has made (each one asks the service anew).
    static uint64_t connectionsMade();

  private:
    bool initializedRuntime_ = false;
    Step failedStep_ = Step::Connected;
    int32_t failure_ = 0;
    IWbemLocator* locator_ = nullptr;
    IWbemServices* services_ = nullptr;
};

}  // namespace q7::platform::wmi

namespace q7::platform::sysinfo {

struct Service::Native {
    wmi::Connection connection;
};

}  // namespace q7::platform::sysinfo
