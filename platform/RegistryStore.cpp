/*
 * Implements registry calls on an in-memory tree of keys, each holding subkeys and values. A call
 * first resolves its HKEY into shared pointers to a store's state and a node, then locks that
 * store's mutex, checks that the node is not deleted, and reads or changes it; successful changes
 * raise the store's change count. HandleMutex guards the set of open handles and is not held
 * together with a store mutex. HKEY_CURRENT_USER means the root of whichever store is current,
 * while an opened handle stays with the store it came from.
 */
#include "RegistryStore.h"

#include "TextCase.h"
#include "UserFolders.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

// One named value of a key. Lookups compare folded, while name keeps the spelling of the first
// write for enumeration; data holds the raw bytes whatever the type.
struct Value {
    std::string name;
    std::string folded;
    DWORD type = REG_SZ;
    std::string data;
};

// One key of the tree. The parent's map owns it, and open handles share that ownership, so a node
// can outlive its removal from the tree; the deleted flag is how such a handle finds out.
struct Node {
    std::string name;
    Node* parent = nullptr;  // valid while the node is not deleted
    int depth = 0;
    bool deleted = false;
    std::map<std::string, std::shared_ptr<Node>> subkeys;  // by folded name, which gives the enumeration order
    std::vector<Value> values;

    // The result points into the values vector, so it holds only until a value is added or erased,
    // and only under the store's mutex.
    Value* FindValue(std::string_view name)
    {
        const std::string folded = FoldCase(name);
        for (Value& v : values)
            if (v.folded == folded)
                return &v;
        return nullptr;
    }
};

// Marks the whole subtree, because a handle may be open on a node at any level. The parent pointer
// is cleared since the parent can be freed while a handle still keeps this node.
void MarkDeleted(Node& node)
{
    node.deleted = true;
    node.parent = nullptr;
    for (auto& entry : node.subkeys)
        MarkDeleted(*entry.second);
}

}  // namespace

// Held by shared pointer from the store, its handles and running calls, so the mutex still exists
// for a handle that outlives the store.
struct CRegistryStore::State {
    std::mutex mutex;
    std::shared_ptr<Node> root = std::make_shared<Node>();
    std::uint64_t changes = 0;
};

struct CRegistryStoreAccess {
    static std::shared_ptr<CRegistryStore::State> Get(CRegistryStore& store) { return store.state; }
};

// What an HKEY points to. The access rights are fixed when the handle is made and are checked by
// the later operations, not by the open itself.
struct HKEY__ {
    std::shared_ptr<CRegistryStore::State> state;
    std::shared_ptr<Node> node;
    REGSAM access = 0;
};

namespace {

// Only the address of this object matters. It is recognised by comparison, is not in LiveHandles
// and must never be deleted.
HKEY__ currentUserSentinel;

// Every handle handed out and not yet closed; anything else is rejected, so a stale handle is an error
// code, not a use after free.
std::mutex& HandleMutex()
{
    static std::mutex m;
    return m;
}

// Read and changed only with HandleMutex held. Being a local static, the set is built on first
// use, so handles can be opened while other files' globals are still being initialised.
std::unordered_set<HKEY__*>& LiveHandles()
{
    static std::unordered_set<HKEY__*> handles;
    return handles;
}

// Null stands for the process-wide store that Current creates on demand.
std::atomic<CRegistryStore*> currentStore{nullptr};

// A resolved handle: its store and node, kept alive for the call.
struct Resolved {
    std::shared_ptr<CRegistryStore::State> state;
    std::shared_ptr<Node> node;
    REGSAM access = 0;
};

LSTATUS Resolve(HKEY key, Resolved& out);

// The caller of the public function owns the result and gives it back through RegCloseKey. Both
// callers release the store's mutex before coming here, which keeps the two locks from nesting.
HKEY NewHandle(const std::shared_ptr<CRegistryStore::State>& state, std::shared_ptr<Node> node, REGSAM access)
{
    auto* handle = new HKEY__{state, std::move(node), access};
    std::lock_guard<std::mutex> lock(HandleMutex());
    LiveHandles().insert(handle);
    return handle;
}

// Splits a key path into its parts; false for an empty part or one longer than a key name may be.
bool SplitPath(std::string_view path, std::vector<std::string_view>& parts)
{
    // An empty path is valid and yields no parts, meaning the key itself. "A\B" yields "A" and
    // "B"; "A\" fails because the part after the backslash is empty. The parts are views into path
    // and must not outlive it.
    parts.clear();
    if (path.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part.size() > REG_MAX_KEY_NAME)
            return false;
        parts.push_back(part);
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

// Walks down from node; null when a part is missing.
std::shared_ptr<Node> Walk(std::shared_ptr<Node> node, const std::vector<std::string_view>& parts)
{
    // Needs the store's mutex. With no parts it returns the starting node.
    for (std::string_view part : parts) {
        auto it = node->subkeys.find(FoldCase(part));
        if (it == node->subkeys.end())
            return nullptr;
        node = it->second;
    }
    return node;
}

LSTATUS Resolve(HKEY key, Resolved& out)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    if (key == HKEY_CURRENT_USER) {
        // The current store is looked up on each call, so the predefined key follows a
        // CRegistryStoreScope at once.
        CRegistryStore& store = CRegistryStore::Current();
        out.state = CRegistryStoreAccess::Get(store);
        std::lock_guard<std::mutex> lock(out.state->mutex);
        out.node = out.state->root;
        out.access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    // The lock spans both the lookup and the copying, so another thread cannot close and delete
    // the handle between them. The pointer is looked up by its value first and dereferenced only
    // when it is in the set.
    std::lock_guard<std::mutex> lock(HandleMutex());
    if (LiveHandles().count(key) == 0)
        return ERROR_INVALID_HANDLE;
    out.state = key->state;
    out.node = key->node;
    out.access = key->access;
    return ERROR_SUCCESS;
}

// Resolve, then refuse a handle opened without the right the operation needs.
LSTATUS ResolveFor(HKEY key, REGSAM required, Resolved& out)
{
    if (LSTATUS status = Resolve(key, out); status != ERROR_SUCCESS)
        return status;
    // Passes when the handle has at least one of the required bits. That is enough for callers
    // naming a single right; a combined mask would be accepted with only part of it granted.
    return (out.access & required) == 0 ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

bool NameTooLong(std::string_view valueName)
{
    return valueName.size() > REG_MAX_VALUE_NAME;
}

}  // namespace

const HKEY HKEY_CURRENT_USER = &currentUserSentinel;

CRegistryStore::CRegistryStore() : state(std::make_shared<State>()) {}

CRegistryStore::~CRegistryStore()
{
    // The exchange clears currentStore only if it still points to this store, so destroying a
    // store that is not current leaves the current one in place. On failure it overwrites its
    // first argument, hence the local copy of this.
    CRegistryStore* self = this;
    currentStore.compare_exchange_strong(self, nullptr);
    std::lock_guard<std::mutex> lock(state->mutex);
    // Handles may outlive the store; marking the tree makes their later calls return
    // ERROR_KEY_DELETED.
    MarkDeleted(*state->root);
}

// Comparing two readings tells whether the store was modified in between. Writing a value again
// with the same bytes counts as a change too.
std::uint64_t CRegistryStore::GetChangeCount() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->changes;
}

CRegistryStore& CRegistryStore::Current()
{
    if (CRegistryStore* store = currentStore.load())
        return *store;
    static CRegistryStore processStore;
    return processStore;
}

// Makes store current and remembers the one before it, so scopes nest and have to end in reverse
// order. The switch applies to all threads, and the store must stay alive while it is current.
CRegistryStoreScope::CRegistryStoreScope(CRegistryStore& store) : previous(currentStore.exchange(&store)) {}

CRegistryStoreScope::~CRegistryStoreScope()
{
    currentStore.store(previous);
}

std::string GetRegistryStorePath()
{
    std::string base = GetXdgFolder("XDG_CONFIG_HOME", "/.config");
    if (base.empty())
        return {};
    // Trailing slashes go before the fixed tail is added, so "/cfg//" becomes "/cfg"; a lone "/"
    // is kept.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/Kelsim/Tarvik/registry.xml";
}

// Opens an existing key without creating anything. An empty subKey gives a second, independent
// handle to the same key, which can carry other rights. After a failure *result is null, unless
// result itself was null.
LSTATUS RegOpenKeyEx(HKEY key, std::string_view subKey, REGSAM access, HKEY* result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Resolved r;
    if (LSTATUS status = Resolve(key, r); status != ERROR_SUCCESS)
        return status;
    std::vector<std::string_view> parts;
    if (!SplitPath(subKey, parts))
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Node> node;
    {
        std::lock_guard<std::mutex> lock(r.state->mutex);
        if (r.node->deleted)
            return ERROR_KEY_DELETED;
        // The shared pointer keeps the node alive once the lock is released. If another thread
        // deletes the key before the handle is made, the handle is still valid but its calls
        // report ERROR_KEY_DELETED.
        node = Walk(r.node, parts);
    }
    if (!node)
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(r.state, std::move(node), access);
    return ERROR_SUCCESS;
}

// Opens the key and creates each missing level on the way. The disposition reports a new key if at
// least one level was created.
LSTATUS RegCreateKeyEx(HKEY key, std::string_view subKey, REGSAM access, HKEY* result, DWORD* disposition)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Resolved r;
    if (LSTATUS status = Resolve(key, r); status != ERROR_SUCCESS)
        return status;
    std::vector<std::string_view> parts;
    if (!SplitPath(subKey, parts))
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Node> node;
    bool created = false;
    {
        std::lock_guard<std::mutex> lock(r.state->mutex);
        if (r.node->deleted)
            return ERROR_KEY_DELETED;
        // Checked for the whole path before anything is created, so a path that is too deep leaves
        // no partial branch. From a key at depth 2, "A\B\C" would end at depth 5.
        if (r.node->depth + static_cast<int>(parts.size()) > REG_MAX_DEPTH)
            return ERROR_INVALID_PARAMETER;
        node = r.node;
        for (std::string_view part : parts) {
            std::string folded = FoldCase(part);
            auto it = node->subkeys.find(folded);
            if (it != node->subkeys.end()) {
                node = it->second;
                continue;
            }
            // The right is needed only when a level is really missing, so a handle without it can
            // still open existing keys here. Below the first missing level everything is missing,
            // so a refusal comes before anything was created.
            if ((r.access & KEY_CREATE_SUB_KEY) == 0)
                return ERROR_ACCESS_DENIED;
            auto child = std::make_shared<Node>();
            child->name = std::string(part);
            // A plain pointer is enough, because the parent owns the child through its map; a
            // shared pointer back would form a cycle that is never freed.
            child->parent = node.get();
            child->depth = node->depth + 1;
            node->subkeys.emplace(std::move(folded), child);
            node = std::move(child);
            created = true;
        }
        // One call counts as one change, however many levels it created.
        if (created)
            ++r.state->changes;
    }
    if (disposition != nullptr)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(r.state, std::move(node), access);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    {
        // The handle leaves the set before it is deleted, so no later call can resolve it, and a
        // second close returns ERROR_INVALID_HANDLE instead of freeing twice. Calls already
        // resolved hold their own references.
        std::lock_guard<std::mutex> lock(HandleMutex());
        if (LiveHandles().erase(key) == 0)
            return ERROR_INVALID_HANDLE;
    }
    // Done outside the lock, since this may drop the last reference to a deleted subtree or to a
    // whole store's state.
    delete key;
    return ERROR_SUCCESS;
}

// With data null this only reports type and size, which lets a caller size its buffer first.
// Another thread may change the value between the two calls, so ERROR_MORE_DATA can still follow.
LSTATUS RegQueryValueEx(HKEY key, std::string_view name, DWORD* type, void* data, DWORD* cbData)
{
    if (data != nullptr && cbData == nullptr)
        return ERROR_INVALID_PARAMETER;
    Resolved r;
    if (LSTATUS status = ResolveFor(key, KEY_QUERY_VALUE, r); status != ERROR_SUCCESS)
        return status;
    std::lock_guard<std::mutex> lock(r.state->mutex);
    if (r.node->deleted)
        return ERROR_KEY_DELETED;
    const Value* value = r.node->FindValue(name);
    if (value == nullptr)
        return ERROR_FILE_NOT_FOUND;
    if (type != nullptr)
        *type = value->type;
    const auto size = static_cast<DWORD>(value->data.size());
    if (data != nullptr) {
        // For a 10-byte value and a 4-byte buffer, *cbData becomes 10 and nothing is copied,
        // though the type has already been written.
        if (*cbData < size) {
            *cbData = size;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, value->data.data(), size);
    }
    if (cbData != nullptr)
        *cbData = size;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(HKEY key, std::string_view name, DWORD type, const void* data, DWORD cbData)
{
    if (type != REG_SZ && type != REG_BINARY && type != REG_DWORD && type != REG_MULTI_SZ)
        return ERROR_INVALID_PARAMETER;
    // An integer must be exactly four bytes, and null data is accepted only with size 0, which
    // stores an empty value.
    if ((type == REG_DWORD && cbData != 4) || (data == nullptr && cbData != 0) || NameTooLong(name))
        return ERROR_INVALID_PARAMETER;
    Resolved r;
    if (LSTATUS status = ResolveFor(key, KEY_SET_VALUE, r); status != ERROR_SUCCESS)
        return status;
    // Copied before the store is locked, to keep the lock short. Null data gives an empty range.
    std::string bytes(static_cast<const char*>(data), static_cast<const char*>(data) + (data ? cbData : 0));
    std::lock_guard<std::mutex> lock(r.state->mutex);
    if (r.node->deleted)
        return ERROR_KEY_DELETED;
    Value* value = r.node->FindValue(name);
    if (value == nullptr) {
        r.node->values.push_back(Value{std::string(name), FoldCase(name), type, std::move(bytes)});
    } else {
        // Overwriting keeps the value's position and its original spelling, so enumeration indexes
        // do not move.
        value->type = type;
        value->data = std::move(bytes);
    }
    ++r.state->changes;
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValue(HKEY key, std::string_view name)
{
    Resolved r;
    if (LSTATUS status = ResolveFor(key, KEY_SET_VALUE, r); status != ERROR_SUCCESS)
        return status;
    std::lock_guard<std::mutex> lock(r.state->mutex);
    if (r.node->deleted)
        return ERROR_KEY_DELETED;
    const std::string folded = FoldCase(name);
    auto& values = r.node->values;
    auto it = std::find_if(values.begin(), values.end(), [&](const Value& v) { return v.folded == folded; });
    if (it == values.end())
        return ERROR_FILE_NOT_FOUND;
    // Later values move down by one. After deleting index 0 of three, the former index 1 is found
    // at 0, so a loop that deletes as it enumerates must not advance past it.
    values.erase(it);
    ++r.state->changes;
    return ERROR_SUCCESS;
}

namespace {

// Shared by RegDeleteKey and RegDeleteTree. withSubtree decides whether subkeys may go along and
// whether an empty path is allowed.
LSTATUS DeleteKey(HKEY key, std::string_view subKey, bool withSubtree)
{
    Resolved r;
    if (LSTATUS status = Resolve(key, r); status != ERROR_SUCCESS)
        return status;
    std::vector<std::string_view> parts;
    if (!SplitPath(subKey, parts))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(r.state->mutex);
    if (r.node->deleted)
        return ERROR_KEY_DELETED;
    if (parts.empty()) {
        if (!withSubtree)
            return ERROR_INVALID_PARAMETER;
        // The key stays; everything in it goes.
        for (auto& entry : r.node->subkeys)
            MarkDeleted(*entry.second);
        // Comes after the marking, because clearing drops the map's references and nodes held only
        // by handles could no longer be reached from here.
        r.node->subkeys.clear();
        r.node->values.clear();
        ++r.state->changes;
        return ERROR_SUCCESS;
    }
    std::shared_ptr<Node> node = Walk(r.node, parts);
    if (!node)
        return ERROR_FILE_NOT_FOUND;
    // Only subkeys block a plain delete; values in the key go with it.
    if (!withSubtree && !node->subkeys.empty())
        return ERROR_ACCESS_DENIED;
    // Read before MarkDeleted clears it. It cannot be null here: the path has at least one part,
    // so node is not the root, and it was just reached through the live tree under the lock. The
    // local shared pointer keeps node alive after the erase.
    Node* parent = node->parent;
    parent->subkeys.erase(FoldCase(node->name));
    MarkDeleted(*node);
    ++r.state->changes;
    return ERROR_SUCCESS;
}

// The entry at index of an ordered map, or end.
template <class Map>
auto AtIndex(Map& map, DWORD index)
{
    if (index >= map.size())
        return map.end();
    // Map iterators step one entry at a time, so the cost grows with the index.
    return std::next(map.begin(), static_cast<std::ptrdiff_t>(index));
}

}  // namespace

LSTATUS RegDeleteKey(HKEY key, std::string_view subKey)
{
    if (subKey.empty())
        return ERROR_INVALID_PARAMETER;
    return DeleteKey(key, subKey, false);
}

// Unlike RegDeleteKey, accepts an empty subKey, which empties the key and leaves its handle
// usable.
LSTATUS RegDeleteTree(HKEY key, std::string_view subKey)
{
    return DeleteKey(key, subKey, true);
}

// Subkeys come in the order of their folded names, so creating or deleting one can shift the
// indexes of others.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName)
{
    if (name == nullptr || cchName == nullptr)
        return ERROR_INVALID_PARAMETER;
    Resolved r;
    if (LSTATUS status = ResolveFor(key, KEY_ENUMERATE_SUB_KEYS, r); status != ERROR_SUCCESS)
        return status;
    std::lock_guard<std::mutex> lock(r.state->mutex);
    if (r.node->deleted)
        return ERROR_KEY_DELETED;
    auto it = AtIndex(r.node->subkeys, index);
    if (it == r.node->subkeys.end())
        return ERROR_NO_MORE_ITEMS;
    const std::string& keyName = it->second->name;
    // *cchName goes in as the buffer size including the NUL and comes out as the length without
    // it: "Alpha" needs 6 and returns 5. When the buffer is too small it stays unchanged;
    // RegQueryInfoKey gives the longest name.
    if (static_cast<std::size_t>(*cchName) < keyName.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(name, keyName.c_str(), keyName.size() + 1);
    *cchName = static_cast<DWORD>(keyName.size());
    return ERROR_SUCCESS;
}

// Values come in the order they were first written. The caller passes indexes from 0 until
// ERROR_NO_MORE_ITEMS.
LSTATUS RegEnumValue(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* type, void* data, DWORD* cbData)
{
    if (name == nullptr || cchName == nullptr || (data != nullptr && cbData == nullptr))
        return ERROR_INVALID_PARAMETER;
    Resolved r;
    if (LSTATUS status = ResolveFor(key, KEY_QUERY_VALUE, r); status != ERROR_SUCCESS)
        return status;
    std::lock_guard<std::mutex> lock(r.state->mutex);
    if (r.node->deleted)
        return ERROR_KEY_DELETED;
    if (index >= r.node->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& value = r.node->values[index];
    const auto size = static_cast<DWORD>(value.data.size());
    // Both buffers are checked before either is filled, so a failure copies nothing. Only the
    // needed data size is reported back, not the name length.
    if (static_cast<std::size_t>(*cchName) < value.name.size() + 1 || (data != nullptr && *cbData < size)) {
        if (cbData != nullptr)
            *cbData = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, value.name.c_str(), value.name.size() + 1);
    *cchName = static_cast<DWORD>(value.name.size());
    if (type != nullptr)
        *type = value.type;
    if (data != nullptr)
        std::memcpy(data, value.data.data(), size);
    if (cbData != nullptr)
        *cbData = size;
    return ERROR_SUCCESS;
}

// Gives the counts and the largest sizes for allocating enumeration buffers once. Name lengths
// leave out the NUL, so a name buffer needs one more; data sizes are in bytes as stored. Each
// output may be null.
LSTATUS RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values, DWORD* maxValueNameLength,
                        DWORD* maxValueLength)
{
    Resolved r;
    if (LSTATUS status = ResolveFor(key, KEY_QUERY_VALUE, r); status != ERROR_SUCCESS)
        return status;
    std::lock_guard<std::mutex> lock(r.state->mutex);
    if (r.node->deleted)
        return ERROR_KEY_DELETED;
    std::size_t longestKey = 0, longestName = 0, longestData = 0;
    for (const auto& entry : r.node->subkeys)
        longestKey = std::max(longestKey, entry.second->name.size());
    for (const Value& v : r.node->values) {
        longestName = std::max(longestName, v.name.size());
        longestData = std::max(longestData, v.data.size());
    }
    if (subKeys != nullptr)
        *subKeys = static_cast<DWORD>(r.node->subkeys.size());
    if (maxSubKeyLength != nullptr)
        *maxSubKeyLength = static_cast<DWORD>(longestKey);
    if (values != nullptr)
        *values = static_cast<DWORD>(r.node->values.size());
    if (maxValueNameLength != nullptr)
        *maxValueNameLength = static_cast<DWORD>(longestName);
    if (maxValueLength != nullptr)
        *maxValueLength = static_cast<DWORD>(longestData);
    return ERROR_SUCCESS;
}

// Copies the value into a string under the lock, so size and bytes belong together without a first
// call for the size. On failure type and data keep what they held.
LSTATUS RegQueryValue(HKEY key, std::string_view name, DWORD& type, std::string& data)
{
    Resolved r;
    if (LSTATUS status = ResolveFor(key, KEY_QUERY_VALUE, r); status != ERROR_SUCCESS)
        return status;
    std::lock_guard<std::mutex> lock(r.state->mutex);
    if (r.node->deleted)
        return ERROR_KEY_DELETED;
    const Value* value = r.node->FindValue(name);
    if (value == nullptr)
        return ERROR_FILE_NOT_FOUND;
    type = value->type;
    data = value->data;
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKey(HKEY key, DWORD index, std::string& name)
{
    Resolved r;
    if (LSTATUS status = ResolveFor(key, KEY_ENUMERATE_SUB_KEYS, r); status != ERROR_SUCCESS)
        return status;
    std::lock_guard<std::mutex> lock(r.state->mutex);
    if (r.node->deleted)
        return ERROR_KEY_DELETED;
    auto it = AtIndex(r.node->subkeys, index);
    if (it == r.node->subkeys.end())
        return ERROR_NO_MORE_ITEMS;
    name = it->second->name;
    return ERROR_SUCCESS;
}

// The string form of the enumeration: no buffer can be too small, so a loop ends on
// ERROR_NO_MORE_ITEMS or a real failure.
LSTATUS RegEnumValue(HKEY key, DWORD index, std::string& name, DWORD& type, std::string& data)
{
    Resolved r;
    if (LSTATUS status = ResolveFor(key, KEY_QUERY_VALUE, r); status != ERROR_SUCCESS)
        return status;
    std::lock_guard<std::mutex> lock(r.state->mutex);
    if (r.node->deleted)
        return ERROR_KEY_DELETED;
    if (index >= r.node->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& value = r.node->values[index];
    name = value.name;
    type = value.type;
    data = value.data;
    return ERROR_SUCCESS;
}
