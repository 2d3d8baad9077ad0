#include "store/row_repair.h"

#include "store/record_operations.h"
#include "store/store_recovery.h"

namespace q7::store {

bool RowRepair::storeWasDamaged() {
    if (!checked_) {
        checked_ = true;
        damaged_ = vld_storeIsDamaged(ref_);
        if (damaged_) {
            vld_tryDBDeleteRecreate(ref_);
            seenData_.clear();
            seenOld_.clear();
        }
    }
    return damaged_;
}

VltStatus RowRepair::write(const VltRecord& at, const std::string& value) {
    storeWasDamaged();
    bool written = false;
    return vld_repairValueWithFields(ref_, at.domain, at.subDomain, at.key, value, seenData_,
                                     seenOld_, written);
}

}  // namespace q7::store
