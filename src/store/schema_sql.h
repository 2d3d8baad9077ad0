// The statements of the store's schema, run exactly as they stand.
#pragma once

namespace q7::store {

inline constexpr char kCreateData[] =
    "CREATE TABLE IF NOT EXISTS vlt_data ( domain varchar(25), subDomain varchar(25), key "
    "varchar(100), value TEXT, PRIMARY KEY (domain, subDomain, key) );";
inline constexpr char kCreateDataV2[] =
    "CREATE TABLE IF NOT EXISTS vlt_data_v2 ( domain varchar(25), subDomain varchar(25), key "
    "varchar(100), value TEXT, PRIMARY KEY (domain, subDomain, key) );";
inline constexpr char kCreateMeta[] =
    "CREATE TABLE IF NOT EXISTS vlt_meta ( key varchar(25), value TEXT, constraint pk PRIMARY "
    "KEY (key) )";
inline constexpr char kCreateUser[] =
    "CREATE TABLE IF NOT EXISTS vlt_user ( key varchar(25), value TEXT, PRIMARY KEY (key) );";
inline constexpr char kInsertTrigger[] =
    "CREATE TRIGGER Duplicate_from_DUP_to_VLT AFTER INSERT ON vlt_data_v2 BEGIN INSERT OR "
    "REPLACE INTO vlt_data values (new.domain, new.subDomain, new.key, new.value); END;";
inline constexpr char kDeleteTrigger[] =
    "CREATE TRIGGER Delete_from_VLT_for_DUP AFTER DELETE ON vlt_data_v2 BEGIN DELETE from "
    "vlt_data WHERE domain=old.domain AND subDomain=old.subDomain AND key=old.key; END;";
inline constexpr char kInsertSchemaVersion[] =
    "INSERT OR REPLACE INTO vlt_meta (key,value) VALUES ('schema_version','1')";
inline constexpr char kInsertCompatibilityVersion[] =
    "INSERT OR REPLACE INTO vlt_meta (key,value) VALUES ('schema_compatibility_version','1')";

inline constexpr char kSelectSchemaVersion[] =
    "SELECT value FROM vlt_meta WHERE key='schema_version'";
inline constexpr char kSelectCompatibilityVersion[] =
    "SELECT value FROM vlt_meta WHERE key='schema_compatibility_version'";
inline constexpr char kCountData[] = "select count(*) from sqlite_master where name='vlt_data'";
inline constexpr char kCountDataV2[] =
    "select count(*) from sqlite_master where name='vlt_data_v2'";
inline constexpr char kCountUser[] = "select count(*) from sqlite_master where name='vlt_user'";

// The schema steps' transaction; kRollbackCreateDb is its rollback, run by a step inside it.
inline constexpr char kCreateDbTransaction[] = "CREATE DB";
inline constexpr char kRollbackCreateDb[] = "ROLLBACK TRANSACTION \"CREATE DB\"";

// The lookups of an open share one read transaction (one lock of the file).
inline constexpr char kBeginLookups[] = "BEGIN TRANSACTION \"OPEN DB\"";
inline constexpr char kEndLookups[] = "END TRANSACTION \"OPEN DB\"";

inline constexpr char kBeginPrefix[] = "BEGIN TRANSACTION ";
inline constexpr char kRollbackPrefix[] = "ROLLBACK TRANSACTION ";
inline constexpr char kEndPrefix[] = "END TRANSACTION ";

}  // namespace q7::store
