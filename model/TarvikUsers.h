#pragma once
// The users the program knows, kept under the section "Users" of the program's registry key: one subkey
// per user (its key name) with the string values "DataDir", "DisplayName", "OwnerName" and "Type".
// A user is a Palm Desktop user ("Palm"), the desktop-only user "<desktop>" ("Windows"), or a Windows
// Mobile user ("PPC"). The data folder holds the user's configuration file.
//
// A key name is one registry key name: an empty name or one holding '\' (which would reach another key)
// is refused.

#include "RegistryStore.h"

#include <string>
#include <string_view>
#include <vector>

class CTarvikUser {
public:
    CTarvikUser() = default;
    // Key name from the argument; reads the user's values when asked (the result is not kept).
    CTarvikUser(const std::string& keyName, bool read);
    CTarvikUser(const CTarvikUser&) = default;
    CTarvikUser& operator=(const CTarvikUser&) = default;
    virtual ~CTarvikUser() = default;

    void Assign(const CTarvikUser& other) { *this = other; }

    const std::string& GetKeyName() const { return keyName; }
    const std::string& GetDisplayName() const { return displayName; }
    const std::string& GetOwnerName() const { return ownerName; }
    const std::string& GetDataFolder() const { return dataFolder; }
    const std::string& GetType() const { return type; }
    void SetDataFolder(const std::string& folder) { dataFolder = folder; }
    void SetDisplayName(const std::string& name) { displayName = name; }
    void SetOwnerName(const std::string& name) { ownerName = name; }
    void SetType(const std::string& t) { type = t; }

    // The display name made usable in a file name: "<" and ">" removed, then each of \ / : * ? " |
    // turned into "_".
    std::string GetSafeFileName() const;
    // The user's key relative to the "Users" key.
    std::string GetKeyPath() const;
    static bool IsValidKeyName(std::string_view name);

    // False (fields untouched) when the user's key cannot be opened.
    bool Read();
    // Creates the user's key with its values unless it exists; true when it was created.
    bool Create();
    // Rewrites the values of an existing key; false when it is missing.
    bool Save();

private:
    std::string keyName;
    std::string displayName;
    std::string ownerName;
    std::string dataFolder;  // path macros expanded
    std::string type;
};

class CTarvikUsers : public std::vector<CTarvikUser> {
public:
    CTarvikUsers() = default;
    virtual ~CTarvikUsers() = default;

    // Reads every user, in byte order of the key names; empty when the "Users" key is missing.
    void Load();
    int FindByName(const std::string& keyName) const;
    CTarvikUser* GetUserByName(const std::string& keyName);
    // Registers a user. An existing user keeps its values except a changed data folder. True when the
    // user was new.
    bool AddUser(const std::string& keyName, const std::string& displayName, const std::string& dataFolder,
                 const std::string& type, const std::string& ownerName);
    // Deletes the user's key and removes the user from the list; false (list unchanged) on failure.
    bool RemoveUser(int index);
};

// The key under which "Users" is opened: a new handle to the program's key (close it with RegCloseKey),
// or null on failure.
HKEY GetUsersRegistryKey();
