#include "entry/method_tables.h"

namespace q7::entry {

MethodTable& methodTable() {
    static MethodTable table;
    return table;
}

RecordMethodTable& recordMethodTable() {
    static RecordMethodTable table;
    return table;
}

}  // namespace q7::entry
