// The process-wide processor registry: instance name -> owned processor. A message whose
// targetInstanceId names a registered processor goes to it instead of the singleton.
// This extension registers none; the registry is kept for processors of other hosts' kinds.
#pragma once

#include <map>
#include <memory>

#include "base/native_string.h"

class ProcessMessageManager;

namespace q7::entry {

class ProcessorRegistry {
  public:
    ProcessorRegistry();
    ~ProcessorRegistry();
    ProcessorRegistry(const ProcessorRegistry&) = delete;
    ProcessorRegistry& operator=(const ProcessorRegistry&) = delete;

    // Replaces (and destroys) a processor registered under the same name.
    void add(NativeString instanceName, std::unique_ptr<ProcessMessageManager> processor);
    // Null when nothing is registered under the name.
    ProcessMessageManager* find(NativeStringView instanceName) const;
    bool empty() const { return processors_.empty(); }
    // Destroys every registered processor.
    void clear();

  private:
    std::map<NativeString, std::unique_ptr<ProcessMessageManager>, std::less<>> processors_;
};

ProcessorRegistry& processorRegistry();

}  // namespace q7::entry
