#include "entry/host_entry.h"

#include <algorithm>
#include <new>

#include "entry/message_result.h"
#include "entry/message_view.h"
#include "entry/operation_gate.h"
#include "entry/process_message_manager.h"
#include "log/host_log.h"
#include "log/utility_log.h"

namespace q7::entry {
namespace {

bool hasAllTexts(const HostMessage& message) {
    const q7_char* const texts[] = {
        message.targetKind,       message.targetAppletId, message.targetAppletVersion,
        message.targetInstanceId, message.sourceAppletId, message.sourceAppletVersion,
        message.sourceInstanceId, message.methodName,     message.arguments};
    return std::all_of(std::begin(texts), std::end(texts),
                       [](const q7_char* text) { return text != nullptr; });
}

// A static answer as is; an empty one as the static empty text; else an allocated copy.
// Without a release slot nobody could free a copy, so none is made.
const q7_char* toHostAnswer(const MessageResult& answer, ReleaseFn* releaseOut) {
    if (answer.staticText)
        return log::hostText(answer.staticText);
    if (answer.text.empty())
        return log::hostText(kAnswerEmpty);
    if (!releaseOut)
        return log::hostText(kAnswerInvalidArguments);
    const size_t size = answer.text.size() + 1;
    auto* copy = new q7_char[size];
    std::copy_n(answer.text.c_str(), size, copy);
    *releaseOut = &releaseAnswer;
    return copy;
}

// The lifecycle changes: each runs with the gate closed from start to end.
int initializeClosed([[maybe_unused]] const OperationGate& gate, ProcessMessageManager& processor,
                     const q7_char* commandLine, const HostInitRecord& record)
    REQUIRES(gate.lifecycle()) {
    return processor.initialize(log::ownText(commandLine), record);
}

int finalizeClosed([[maybe_unused]] const OperationGate& gate, ProcessMessageManager& processor,
                   const q7_char* text) REQUIRES(gate.lifecycle()) {
    return processor.finalize(log::ownText(text));
}

}  // namespace

bool releaseAnswer(const q7_char* text) {
    delete[] text;
    return true;
}

int hostInitialize(ProcessorAccess singleton, const q7_char* commandLine,
                   const HostInitRecord* record) {
    if (!commandLine || !record)
        return 0;
    try {
        log::setHostCallback(record->logCallback);
        // From now on the utilities log through the host, not through an earlier logger.
        log::setUtilityLogger(nullptr);
        log::hostLog(log::kInfo, u"Initialize called: %s", commandLine);
        // The processor is rebuilt only once no message is inside it.
        OperationGate& gate = hostGate();
        const OperationGate::Exclusive lifecycle(gate);
        if (!lifecycle.granted())
            return 0;
        return initializeClosed(gate, singleton(), commandLine, *record);
    } catch (...) {
        return 0;
    }
}

const q7_char* hostProcessMessage(ProcessorAccess singleton, const HostMessage* message,
                                  ReleaseFn* releaseOut) {
    if (releaseOut)
        *releaseOut = nullptr;
    if (!message || !hasAllTexts(*message))
        return log::hostText(kAnswerInvalidArguments);
    try {
        // finalize waits for this operation; one that starts after it finds no manager.
        const OperationGate::Operation operation(hostGate());
        // Read in place: the host's texts stay valid for the call.
        const MessageView view(*message);
        MessageResult answer;
        singleton().dispatch(view, answer);
        return toHostAnswer(answer, releaseOut);
    } catch (...) {
        // Out of memory or a throwing handler: nothing allocated reaches the host.
        if (releaseOut)
            *releaseOut = nullptr;
        return log::hostText(kAnswerFailure);
    }
}

int hostFinalize(ProcessorAccess singleton, const q7_char* text) {
    if (!text)
        return 0;
    try {
        log::hostLog(log::kInfo, u"Finalize called: %s", text);
        // Operations in flight still use the manager that finalize destroys.
        OperationGate& gate = hostGate();
        const OperationGate::Exclusive lifecycle(gate);
        if (!lifecycle.granted())
            return 0;
        return finalizeClosed(gate, singleton(), text);
    } catch (...) {
        return 0;
    }
}

}  // namespace q7::entry
