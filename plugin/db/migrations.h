// One-time data migrations run when an account's databases are set. Each
// records a flag (type 1, Content "1") in the companion database once it has
// run to the end, so it runs once per companion database; a migration whose
// reads or writes fail leaves its flag unset and runs again at the next open.
// Every value taken from rows or from the save file is bound, never spliced
// into SQL text.
#pragma once

#include <string>

class BaseDBManager;
class TSaveInfoFile;

extern const char kFlagSaveInfo[];             // "UPDATESAVEINFOONCE"
extern const char kFlagSaveInfoFromFile[];     // "UPDATESAVEINFOFROMLOCALFILEONCE"
extern const char kFlagConversationInfo[];     // "UPDATEMESSAGENEWINFOONCE"
extern const char kFlagConversationIds[];      // "INITACCCOUNTID"

// Copies the saved values of the account database into the companion
// database, replacing values it has already.
void MigrateSaveInfo(BaseDBManager& accountDb, BaseDBManager& infoDb);
// Copies the save file's "name_type" entries into the companion database,
// keeping values it has already. Does nothing, flag included, without a file.
void MigrateSaveInfoFromFile(BaseDBManager& infoDb, const TSaveInfoFile* file);
// Fills the last-message columns of conversation rows whose touser is NULL
// from their last message.
void MigrateConversationInfo(BaseDBManager& accountDb, BaseDBManager& infoDb);
// Fills accountid of conversations (the number before "@" of their account)
// and of messages (their conversation id, which needs the own account).
void MigrateConversationIds(BaseDBManager& accountDb, BaseDBManager& infoDb,
                            const std::string& ownAccount);
