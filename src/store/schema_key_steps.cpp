#include "store/schema_key_steps.h"

VltStatus vld_DuplicateEntries(VltRef*) {
    return kVldOk;
}

VltStatus vld_saveUserKeys(VltRef*) {
    return kVldOk;
}
