// store: what a person may see of the secure store without opening any value: its
// location, whether the user-specific identity setting is on, SQLite's integrity check and
// the addresses (domain | sub-domain | key) of the rows of both tables, how many rows no key
// of this machine and user opens, and the set-aside copies of damaged stores. Read-only.
#include <iostream>
#include <string>

#include "store/store_inspection.h"
#include "verbs.h"

namespace prefshost {
namespace {

VerbStatus runStore(Session& session, const std::vector<std::string>&) {
    q7::store::StoreReport report;
    if (!q7::store::inspectStore(report)) {
        std::cerr << "prefs-host: the store's location cannot be had\n";
        session.noteFailure();
        return VerbStatus::Done;
    }
    // One line each, so that a request file's answers stay one a line.
    session.print("location: " + report.location);
    session.print(std::string("user-specific identity: ") +
                  (report.userSpecificIdentity ? "on" : "off"));
    session.print("integrity: " + report.integrity);
    session.print("rows: " + std::to_string(report.rows.size()));
    // Kept, not lost: such values open again on the machine and for the user they were
    // written for, and a new write replaces them.
    session.print("rows no key of this machine and user opens: " +
                  std::to_string(report.unopenedRows));
    for (const q7::store::StoreRowAddress& row : report.rows)
        session.print("  " + row.table + ": " + row.domain + " | " + row.subDomain + " | " +
                      row.key);
    // Only a store that was ever set aside has this part.
    if (!report.setAside.empty())
        session.print("set aside: " + std::to_string(report.setAside.size()));
    for (const std::string& copy : report.setAside) session.print("  " + copy);
    if (report.present && report.integrity != "ok")
        session.noteFailure();
    return VerbStatus::Done;
}

const VerbRegistration kStore{
    {"store", "store",
     "Shows the secure store: location, identity setting, integrity, row addresses (no values), "
     "set-aside copies.",
     0, 0, runStore}};

}  // namespace
}  // namespace prefshost
