#include "entry/processor_registry.h"

#include <utility>

#include "entry/process_message_manager.h"

namespace q7::entry {

ProcessorRegistry::ProcessorRegistry() = default;
ProcessorRegistry::~ProcessorRegistry() = default;

void ProcessorRegistry::add(NativeString instanceName,
                            std::unique_ptr<ProcessMessageManager> processor) {
    processors_.insert_or_assign(std::move(instanceName), std::move(processor));
}

ProcessMessageManager* ProcessorRegistry::find(NativeStringView instanceName) const {
    auto it = processors_.find(instanceName);
    return it == processors_.end() ? nullptr : it->second.get();
}

void ProcessorRegistry::clear() {
    // Taken out first: a processor's destructor that reaches the registry sees it empty.
    auto doomed = std::move(processors_);
    processors_.clear();
    doomed.clear();
}

ProcessorRegistry& processorRegistry() {
    static ProcessorRegistry registry;
    return registry;
}

}  // namespace q7::entry
