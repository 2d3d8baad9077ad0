#include "store/vlt_record.h"

#include <cstdlib>

#include "log/print.h"
#include "store/store_log.h"

namespace {

// Column names compare as SQL compares them, without regard to ASCII case: a table declared
// with "Value" takes the library's writes to value, and its reads must find them too.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isColumn(const char* name, const char* column) {
    for (; *name != '\0' && *column != '\0'; ++name, ++column) {
        if (asciiLower(*name) != asciiLower(*column))
            return false;
    }
    return *name == *column;
}

}  // namespace

int sqlVltDataCallback(void* recordList, int columnCount, char** values, char** names) {
    auto* list = static_cast<VltRecordList*>(recordList);
    if (list == nullptr || columnCount < 1 || names == nullptr || values == nullptr ||
        names[0] == nullptr || values[0] == nullptr) {
        q7::log::warnA(fileLogger(), kVltTag, "Invalid arguments to sqlVltDataCallback");
        return 0;
    }
    VltRecord record;
    bool taken = false;
    for (int i = 0; i < columnCount; ++i) {
        if (values[i] == nullptr || names[i] == nullptr)
            continue;
        std::string* field = nullptr;
        if (isColumn(names[i], "domain"))
            field = &record.domain;
        else if (isColumn(names[i], "subDomain"))
            field = &record.subDomain;
        else if (isColumn(names[i], "key"))
            field = &record.key;
        else if (isColumn(names[i], "value"))
            field = &record.value;
        if (field != nullptr) {
            field->assign(values[i]);
            record.hasValue = record.hasValue || field == &record.value;
            taken = true;
        }
    }
    if (taken)
        list->push_back(std::move(record));
    return 0;
}

bool _vlt_freeRecordData(VltRecordData*** recordData) {
    if (recordData == nullptr || *recordData == nullptr || (*recordData)[0] == nullptr) {
        q7::log::warnA(fileLogger(), kVltTag, "Invalid arguments to _vlt_freeRecordData");
        if (recordData != nullptr && *recordData != nullptr) {
            std::free(*recordData);  // an empty array is still released
            *recordData = nullptr;
        }
        return false;
    }
    VltRecordData** array = *recordData;
    for (VltRecordData** entry = array; *entry != nullptr; ++entry) {
        std::free((*entry)->domain);
        std::free((*entry)->subDomain);
        std::free((*entry)->key);
        std::free((*entry)->value);
        std::free(*entry);
    }
    std::free(array);
    *recordData = nullptr;
    return true;
}
