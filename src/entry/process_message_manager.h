// ProcessMessageManager: the base of every message processor. It reads the applet identity
// from the command line given to initialize, keeps the host context, routes a message to
// the handler registered for its method name (method tables) and sends messages to the
// host: to the core, the container, an applet or the related applet.
// The virtual operations are declared in their slot order; keep it when adding any.
#pragma once

#include <cstdint>

#include "base/native_string.h"
#include "entry/message_record.h"
#include "entry/message_result.h"
#include "entry/message_view.h"
#include "platform/thread_annotations.h"
#include "q7prefs/host_api.h"

// What initialize read from the CommandLineArguments document.
struct AppletIdentity {
    bool isHighDPI = false;  // true only for the exact text "1"
    NativeString appletID;
    NativeString appletVersion;
    NativeString appletInstanceID;
    NativeString appletDIR;
};

// The four values kept from the HostInitRecord; the last two are opaque.
struct HostContext {
    HostSendCallback sendCallback = nullptr;
    HostLogCallback logCallback = nullptr;
    uintptr_t hostValue1 = 0;
    uintptr_t hostValue2 = 0;
};

// The applet the host relates to this one, fetched by the first relative send.
struct RelativeApplet {
    NativeString relativeName;
    NativeString relativeVersion;
};

class ProcessMessageManager {
  public:
    ProcessMessageManager();
    ProcessMessageManager(const ProcessMessageManager&) = delete;
    ProcessMessageManager& operator=(const ProcessMessageManager&) = delete;

    virtual ~ProcessMessageManager();

    // Keeps the host context and reads the identity; a command line that does not parse
    // leaves the identity empty. Returns 1.
    virtual int initialize(NativeStringView commandLine, const HostInitRecord& hostInitRecord);
    // Destroys the processors of the registry. Returns 0.
    virtual int finalize(NativeStringView text);
    // Runs the handler registered for the message's method and stores its answer in
    // result; false (result untouched, a MethodNotFound host log call) when none is
    // registered. A handler of the method table gets the arguments in place; one of the
    // record table gets message.record().
    virtual bool processMessage(const MessageView& message, MessageResult& result);
    virtual const HostContext& hostContext() const;

    // Each send stores the host's reply in result.text (empty without a send callback or
    // for a null reply) and returns result. Empty source fields of record are filled with
    // this applet's identity.
    virtual MessageResult& sendMessage(MessageResult& result, MessageRecord& record);
    virtual MessageResult& sendCoreMessage(MessageResult& result, const NativeString& methodName,
                                           const NativeString& arguments);
    virtual MessageResult& sendCoreMessageFlagged(MessageResult& result,
                                                  const NativeString& methodName,
                                                  const NativeString& arguments);
    virtual MessageResult& sendContainerMessage(MessageResult& result,
                                                const NativeString& methodName,
                                                const NativeString& arguments);
    virtual MessageResult& sendContainerMessageFlagged(MessageResult& result,
                                                       const NativeString& methodName,
                                                       const NativeString& arguments);
    virtual MessageResult& sendAppletMessage(MessageResult& result, const NativeString& appletId,
                                             const NativeString& appletVersion,
                                             const NativeString& methodName,
                                             const NativeString& arguments);
    virtual MessageResult& sendAppletMessageFlagged(MessageResult& result,
                                                    const NativeString& appletId,
                                                    const NativeString& appletVersion,
                                                    const NativeString& methodName,
                                                    const NativeString& arguments);
    virtual MessageResult& sendRelativeAppletMessage(MessageResult& result,
                                                     const NativeString& methodName,
                                                     const NativeString& arguments, bool flag);
    // Sends a copy of record addressed to the related applet, asking the core for the
    // relation ("GetAppletRelation") until a reply names it.
    virtual MessageResult& sendToRelativeApplet(MessageResult& result, const MessageRecord& record)
        EXCLUDES(relativeMutex_);
    // Kept for the slot layout hosts know; false in every processor of this extension.
    virtual bool reservedQuery() const;

    // Hands message to the processor registered under its targetInstanceId, else to this
    // one.
    bool dispatch(const MessageView& message, MessageResult& result);

    const AppletIdentity& appletIdentity() const { return identity_; }
    RelativeApplet relativeApplet() const EXCLUDES(relativeMutex_);

  private:
    MessageResult& sendTo(MessageResult& result, const char16_t* targetKind,
                          const NativeString* appletId, const NativeString* appletVersion,
                          const NativeString& methodName, const NativeString& arguments,
                          uint8_t flag1);
    // Asks the core; the host may answer by calling back in, so no lock is held.
    RelativeApplet lookUpRelativeApplet() EXCLUDES(relativeMutex_);
    // The first relation found is kept; later finds give way to it. Returns the kept one.
    RelativeApplet keepRelative(const RelativeApplet& found) REQUIRES(relativeMutex_);

    AppletIdentity identity_;
    HostContext context_;
    // Relative sends may come from several host threads; the host call runs unlocked.
    mutable q7::platform::Mutex relativeMutex_;
    RelativeApplet relative_ GUARDED_BY(relativeMutex_);
};
