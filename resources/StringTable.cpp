/*
 * Joins the texts of all areas into one array and searches it in order, so the first entry with an
 * id wins.
 */
#include "StringTable.h"

#include <algorithm>
#include <utility>

namespace {

struct Entry {
    unsigned id;
    const char* text;
};

#define TARVIK_STRING(name, number, text) {number, text},
const Entry entries[] = {
#include "strings/formats.inc"
#include "strings/document.inc"
#include "strings/view.inc"
#include "strings/app.inc"
#include "strings/dialogs.inc"
#include "strings/sync.inc"
    {0, ""},
};
#undef TARVIK_STRING

// An entry with empty text counts as absent, so HasString is false for it, as for the closing row.
const Entry* Find(unsigned id)
{
    for (const Entry& e : entries)
        if (e.id == id && e.text[0] != '\0')
            return &e;
    return nullptr;
}

}  // namespace

std::string LoadString(unsigned id)
{
    const Entry* e = Find(id);
    return e ? std::string(e->text) : std::string();
}

bool HasString(unsigned id)
{
    return Find(id) != nullptr;
}
