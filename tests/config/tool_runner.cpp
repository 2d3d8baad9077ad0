// The child-process runner of the host tests, built into this binary too.
#include "api_host/host_process.cpp"
