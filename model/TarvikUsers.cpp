/*
 * Stores each user as a registry subkey and mirrors the stored users in a vector. Each registry
 * operation opens the program's key, then "Users", then the user's own subkey, and keeps no handle
 * between calls. Data folders are expanded in memory and collapsed to path macros when written, so
 * Read and the two writers have to stay symmetrical. Load fills the list from the registry and
 * RemoveUser changes both, while AddUser writes only to the registry, so a new user shows up in
 * the list after the next Load.
 */
#include "TarvikUsers.h"

#include "KeyHandle.h"
#include "PathMacros.h"
#include "Profile.h"
#include "RegistryKey.h"

#include <algorithm>
#include <set>

namespace {

constexpr const char* usersSection = "Users";

// The "Users" key itself, opened with the given rights; created when asked.
bool OpenUsersKey(CRegistryKey& users, bool create)
{
    return create ? users.Create(usersSection) : users.Open(usersSection);
}

// A key holder for the program's key that the "Users" key is opened under.
class CAppKey : public CKeyHandle {
public:
    CAppKey() : CKeyHandle(GetUsersRegistryKey()) {}
};

}  // namespace

HKEY GetUsersRegistryKey()
{
    return GetAppRegistryKey();
}

CTarvikUser::CTarvikUser(const std::string& keyName, bool read) : keyName(keyName)
{
    if (read)
        Read();
}

std::string CTarvikUser::GetSafeFileName() const
{
    // For example, "<desktop>" gives "desktop" and "A/B:C" gives "A_B_C". Different display names
    // can therefore end up with the same result.
    std::string name;
    for (char c : displayName)
        if (c != '<' && c != '>')
            name.push_back(c);
    for (char c : {'\\', '/', ':', '*', '?', '"', '|'})
        std::replace(name.begin(), name.end(), c, '_');
    return name;
}

std::string CTarvikUser::GetKeyPath() const
{
    return keyName;
}

bool CTarvikUser::IsValidKeyName(std::string_view name)
{
    // The length limit is inclusive and counts bytes.
    return !name.empty() && name.size() <= REG_MAX_KEY_NAME && name.find('\\') == std::string_view::npos;
}

bool CTarvikUser::Read()
{
    if (!IsValidKeyName(keyName))
        return false;
    // Locals are destroyed in reverse order, so the holder declared first outlives the keys opened
    // under it.
    CAppKey app;
    CRegistryKey users(app.Get(), usersSection, KEY_READ);
    CRegistryKey key(users.GetKey(), GetKeyPath(), 0x20019);
    if (!key.IsOpen())
        return false;
    // The results of the single reads are ignored: once the key is open, a value that cannot be
    // read does not make Read fail.
    key.ReadString("DataDir", dataFolder);
    key.ReadString("DisplayName", displayName);
    key.ReadString("Type", type);
    key.ReadString("OwnerName", ownerName);
    ExpandPathMacros(dataFolder);
    return true;
}

bool CTarvikUser::Create()
{
    if (!IsValidKeyName(keyName))
        return false;
    CAppKey app;
    CRegistryKey users(app.Get(), KEY_READ | KEY_WRITE);
    if (!OpenUsersKey(users, true))
        return false;
    CRegistryKey key(users.GetKey(), GetKeyPath(), 0x20006);
    if (key.IsOpen())
        return false;
    if (!key.Create(GetKeyPath()))
        return false;
    // Macros are collapsed in a copy, so the member keeps its expanded form.
    std::string folder = dataFolder;
    CollapsePathMacros(folder);
    bool ok = key.WriteString("DataDir", folder);
    // The write stands before "&& ok" so that it still runs after an earlier one failed; swapping
    // the operands would skip it.
    ok = key.WriteString("DisplayName", displayName) && ok;
    ok = key.WriteString("Type", type) && ok;
    if (!ownerName.empty())
        ok = key.WriteString("OwnerName", ownerName) && ok;
    return ok;
}

bool CTarvikUser::Save()
{
    if (!IsValidKeyName(keyName))
        return false;
    CAppKey app;
    CRegistryKey users(app.Get(), usersSection, KEY_READ);
    CRegistryKey key(users.GetKey(), GetKeyPath(), 0x2001F);
    if (!key.IsOpen())
        return false;
    std::string folder = dataFolder;
    CollapsePathMacros(folder);
    bool ok = key.WriteString("DataDir", folder);
    ok = key.WriteString("DisplayName", displayName) && ok;
    ok = key.WriteString("Type", type) && ok;
    // An empty owner name never creates the value, but does clear one that is there.
    if (!ownerName.empty() || key.HasValue("OwnerName"))
        ok = key.WriteString("OwnerName", ownerName) && ok;
    return ok;
}

void CTarvikUsers::Load()
{
    CAppKey app;
    CRegistryKey users(app.Get(), usersSection, 0x20019);
    // Cleared before the check below, so a failed open leaves no users from an earlier load.
    clear();
    if (!users.IsOpen())
        return;
    std::set<std::string> names;  // byte order
    users.EnumSubkeys(names);
    reserve(names.size());
    for (const std::string& name : names)
        emplace_back(name, true);
}

// Compares exactly, so case matters; -1 when no user matches.
int CTarvikUsers::FindByName(const std::string& keyName) const
{
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i].GetKeyName() == keyName)
            return static_cast<int>(i);
    return -1;
}

CTarvikUser* CTarvikUsers::GetUserByName(const std::string& keyName)
{
    const int index = FindByName(keyName);
    // Points into the vector: Load, RemoveUser or any other change of the list can invalidate it.
    return index < 0 ? nullptr : &(*this)[static_cast<std::size_t>(index)];
}

bool CTarvikUsers::AddUser(const std::string& keyName, const std::string& displayName, const std::string& dataFolder,
                           const std::string& type, const std::string& ownerName)
{
    if (!CTarvikUser::IsValidKeyName(keyName))
        return false;
    {
        CAppKey app;
        CRegistryKey users(app.Get(), 0x20006);
        if (!OpenUsersKey(users, true))
            return false;
    }
    // Not read by the constructor, because the result of Read tells whether the user exists.
    CTarvikUser user(keyName, false);
    if (user.Read()) {
        // The stored folder is compared in expanded form, so the argument is expected expanded
        // too.
        if (user.GetDataFolder() != dataFolder) {
            user.SetDataFolder(dataFolder);
            user.Save();
        }
        return false;
    }
    user.SetDisplayName(displayName);
    user.SetOwnerName(ownerName);
    user.SetDataFolder(dataFolder);
    user.SetType(type);
    user.Create();
    return true;
}

bool CTarvikUsers::RemoveUser(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= size())
        return false;
    CAppKey app;
    CRegistryKey users(app.Get(), usersSection, REG_DELETE);
    const CTarvikUser& user = (*this)[static_cast<std::size_t>(index)];
    if (!users.IsOpen() || !CTarvikUser::IsValidKeyName(user.GetKeyName()) || !users.DeleteSubkey(user.GetKeyPath()))
        return false;
    // Only after the key is gone. Later users move down by one: after removing index 1, the former
    // index 2 is 1. The reference taken above is no longer valid.
    erase(begin() + index);
    return true;
}
