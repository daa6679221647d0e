// The list of logical databases over the data module, scrambling and
// unscrambling their passwords.
#include "core/uDBsClass.h"

// The query belongs to the data module and is only borrowed, so Main_DataModule must exist before
// this object and outlive it.
TListDatabases::TListDatabases()
    : Dataset(Main_DataModule->DB_IBQuery), Cipher(std::make_unique<TJvCaesarCipher>(nullptr)) {
    // A list that is already open is left as it stands and FOpenedHere stays false, which tells
    // the caller that its rows may be older than this object.
    if (Dataset->Active()) return;
    Dataset->Open();
    FOpenedHere = true;
}

TListDatabases::~TListDatabases() {
    // An exception leaving a destructor would end the program, so a failed close stops here.
    try {
        if (Dataset->Active()) Dataset->Close();
    } catch (const std::exception&) {
        // Closing only ends a read-only look at the list.
    }
}

AnsiString TListDatabases::Encode(const AnsiString& Plain) {
    Cipher->SetDecoded(Plain);
    return Cipher->Encoded;
}

bool TListDatabases::ReadDatabase(int32_t DbId, TDatabase& Database) {
    // GetDatabase works on local copies, so Database changes only once the row is found.
    AnsiString name = Database.DB_NAME;
    AnsiString stored;
    if (!Main_DataModule->GetDatabase(DbId, name, stored)) return false;
    Database.DB_ID = DbId;
    Database.DB_NAME = name;
    // Decoded works from Encoded, so the stored text has to be set first.
    Cipher->Encoded = stored;
    Database.DB_PASSWORD = Cipher->Decoded();
    return true;
}

int32_t TListDatabases::AddDatabase(const TDatabase& Database) {
    return Main_DataModule->ApplyDatabase(akInsert, -1, Database.DB_NAME, Encode(Database.DB_PASSWORD));
}

int32_t TListDatabases::UpdateDatabase(const TDatabase& Database) {
    return Main_DataModule->ApplyDatabase(akUpdate, Database.DB_ID, Database.DB_NAME,
                                          Encode(Database.DB_PASSWORD));
}

int32_t TListDatabases::DeleteDatabase(int32_t DbId) {
    // A delete passes its empty password as it is, without Encode.
    return Main_DataModule->ApplyDatabase(akDelete, DbId, "", "");
}

bool TListDatabases::Refresh(int32_t DbId) {
    return Main_DataModule->OpenDatabases(DbId);
}
