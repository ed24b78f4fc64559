#pragma once
// The partner-file synchronisation as the document's file life cycle calls it: on open and on save of an
// outline whose outline-list entry synchronises automatically with a partner file. The synchronisation
// itself registers its implementation here; until then the default synchronises nothing.

class COutlinerDoc;

class IPartnerSync {
public:
    virtual ~IPartnerSync() = default;
    // Synchronises the document with its partner file, reloading the document afterwards when asked.
    // Negative when nothing was synchronised (the synchronisation reports its own errors).
    virtual int SyncWithPartnerFile(COutlinerDoc& /*doc*/, bool /*reload*/) { return -1; }
};

// Not owned; null restores the do-nothing default.
void SetPartnerSync(IPartnerSync* sync);
IPartnerSync& GetPartnerSync();
