#pragma once
// Whole-outline moves for the readers: a reader fills a scratch outline that starts with the target's
// settings, and the target takes the result over only when the read succeeded, so a failed read leaves
// the target as it was.

class COutline;

// Copies every member of source into target except the items, which target drops (it keeps source's
// item categories). The current item and the caret are copied too.
void CopyOutlineSettings(COutline& target, const COutline& source);
// Exchanges the whole content of two outlines, items included.
void SwapOutlines(COutline& a, COutline& b);
