// The repairs one read makes at its address: it keeps what the store showed there in both
// tables, checks the store once before the first repair (a damaged one is set aside whole,
// and the repairs then go to the new store, which showed nothing yet), and writes each
// repair only while the rows still hold what was seen. A repair is derived from what the
// reader saw, so where a writer came in between, the writer's newer value stays.
#pragma once

#include <string>
#include <utility>

#include "store/vlt_record.h"
#include "store/vlt_ref.h"
#include "store/vlt_status.h"

namespace q7::store {

class RowRepair {
  public:
    RowRepair(VltRef* ref, VltRecordList seenData, VltRecordList seenOld)
        : ref_(ref), seenData_(std::move(seenData)), seenOld_(std::move(seenOld)) {}

    // Checks the store once; true when it was damaged (and is now set aside).
    bool storeWasDamaged();

    // Writes value at the address of at. 0 when it was written or is no longer due (the
    // rows changed since they were read); the failure otherwise.
    VltStatus write(const VltRecord& at, const std::string& value);

  private:
    VltRef* ref_;
    VltRecordList seenData_;
    VltRecordList seenOld_;
    bool checked_ = false;
    bool damaged_ = false;
};

}  // namespace q7::store
