/*
 * Expands the command list into one constant array, which is handed out whole or searched from the
 * start by id, and splits its key columns.
 */
#include "CommandTable.h"

namespace {

#define TARVIK_COMMAND(name, number, menuText, buttonText, picture, gridKeys, notesKeys) \
    {number, #name, menuText, buttonText, picture, gridKeys, notesKeys},
constexpr CCommandInfo kCommands[] = {
#include "commands.inc"
};
#undef TARVIK_COMMAND

}  // namespace

std::span<const CCommandInfo> GetCommandTable()
{
    return kCommands;
}

const CCommandInfo* FindCommand(unsigned id)
{
    for (const CCommandInfo& command : kCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

std::vector<std::string> SplitKeys(const char* keys)
{
    // The terminating NUL ends a key just as a space does, so the last one is kept; repeated
    // spaces add no empty keys. The pointer must not be null.
    std::vector<std::string> result;
    std::string key;
    for (const char* p = keys;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!key.empty())
                result.push_back(key);
            key.clear();
            if (*p == '\0')
                break;
        } else {
            key += *p;
        }
    }
    return result;
}
