#include "platform/wmi_query.h"

#include <atomic>

#include <objbase.h>
#include <oleauto.h>
#include <wbemcli.h>

#include "platform/windows_support.h"

namespace q7::platform::wmi {
namespace {

// Releases a COM interface on scope exit.
template <typename T>
class Ref {
  public:
    Ref() = default;
    ~Ref() {
        if (p_)
            p_->Release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T** out() { return &p_; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }

  private:
    T* p_ = nullptr;
};

// A BSTR freed on scope exit.
class Text {
  public:
    explicit Text(const wchar_t* s) : s_(::SysAllocString(s)) {}
    ~Text() { ::SysFreeString(s_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR get() const { return s_; }

  private:
    BSTR s_;
};

// A VARIANT cleared on scope exit.
struct Value {
    VARIANT v;
    Value() { ::VariantInit(&v); }
    ~Value() { ::VariantClear(&v); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
};

// How long one row may take to arrive: a management service that stops answering costs a
// query this much, never a blocked host thread.
constexpr LONG kRowWaitMs = 10000;

std::atomic<uint64_t> gConnections{0};

int32_t code(HRESULT hr) {
    return static_cast<int32_t>(hr);
}

}  // namespace

std::optional<std::string> Row::text(const wchar_t* name, int32_t* failure) const {
    Value value;
    const HRESULT hr = object_->Get(name, 0, &value.v, nullptr, nullptr);
    if (failure)
        *failure = SUCCEEDED(hr) ? 0 : code(hr);
    if (FAILED(hr) || value.v.vt != VT_BSTR || !value.v.bstrVal)
        return std::nullopt;
    return win::narrow(std::wstring_view(value.v.bstrVal, ::SysStringLen(value.v.bstrVal)));
}

std::optional<int64_t> Row::number(const wchar_t* name) const {
    Value value;
    if (FAILED(object_->Get(name, 0, &value.v, nullptr, nullptr)))
        return std::nullopt;
    switch (value.v.vt) {
        case VT_I1:
            return value.v.cVal;
        case VT_UI1:
            return value.v.bVal;
        case VT_I2:
            return value.v.iVal;
        case VT_UI2:
            return value.v.uiVal;
        case VT_I4:
            return value.v.lVal;
        case VT_UI4:
            return value.v.ulVal;
        case VT_INT:
            return value.v.intVal;
        case VT_UINT:
            return value.v.uintVal;
        default:
            return std::nullopt;
    }
}

Connection::Connection() {
    gConnections.fetch_add(1, std::memory_order_relaxed);
    initializedRuntime_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // Once per process; a later call is refused as too late, which is fine.
    ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    IWbemServices* services = nullptr;
    HRESULT hr = ::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWbemLocator, reinterpret_cast<void**>(&locator_));
    failedStep_ = Step::Locator;
    if (SUCCEEDED(hr)) {
        const Text ns(L"ROOT\\CIMV2");
        // The longest wait for the connection is the service's own bound (two minutes).
        hr = locator_->ConnectServer(ns.get(), nullptr, nullptr, nullptr,
                                     WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr, &services);
        failedStep_ = Step::Connect;
        if (SUCCEEDED(hr)) {
            hr = ::CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                     RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                     EOAC_NONE);
            failedStep_ = Step::ProxyBlanket;
            if (SUCCEEDED(hr)) {
                services_ = services;
                failedStep_ = Step::Connected;
                return;
            }
            services->Release();
        }
    }
    failure_ = code(hr);
    if (locator_) {
        locator_->Release();
        locator_ = nullptr;
    }
    if (initializedRuntime_) {
        ::CoUninitialize();
        initializedRuntime_ = false;
    }
}

Connection::~Connection() {
    if (services_)
        services_->Release();
    if (locator_)
        locator_->Release();
    if (initializedRuntime_)
        ::CoUninitialize();
}

uint64_t Connection::connectionsMade() {
    return gConnections.load(std::memory_order_relaxed);
}

bool Connection::query(const std::wstring& what, const std::function<bool(const Row&)>& visit,
                       int32_t* failure) const {
    const auto failed = [failure](HRESULT hr) {
        if (failure)
            *failure = code(hr);
        return false;
    };
    if (!services_)
        return failed(failure_ != 0 ? failure_ : E_FAIL);
    const Text language(L"WQL");
    const Text text((L"SELECT * FROM " + what).c_str());
    Ref<IEnumWbemClassObject> rows;
    const HRESULT hr = services_->ExecQuery(language.get(), text.get(),
                                            WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                            nullptr, rows.out());
    if (FAILED(hr))
        return failed(hr);
    for (;;) {
        Ref<IWbemClassObject> object;
        ULONG returned = 0;
        const HRESULT next = rows->Next(kRowWaitMs, 1, object.out(), &returned);
        if (next == WBEM_S_TIMEDOUT)
            return failed(static_cast<HRESULT>(static_cast<unsigned long>(WBEM_E_TIMED_OUT)));
        if (FAILED(next) || returned == 0)
            break;
        if (!visit(Row(object.get())))
            break;
    }
    return true;
}

}  // namespace q7::platform::wmi
