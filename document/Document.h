#pragma once
// A small document base: the modified flag, the title, the path, and the views that show the document.
// Views register themselves as observers and hear every update broadcast except the ones they caused
// (the sender has already updated itself). The document does not own its views: a view's window owns it
// and removes it from the document before it goes away.

#include <cstdint>
#include <string>
#include <vector>

class CDocument;
class COutlineItem;

// The observer side of a view. The outline grid and the notes pane derive from it (and from their own
// service interfaces, Services.h).
class CView {
public:
    CView() = default;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;
    virtual ~CView();

    // One update broadcast: the view that caused it (null for none), the hint (UpdateHints.h) and the
    // item it concerns (null when the hint names none).
    virtual void OnUpdate(CView* sender, std::uint32_t hint, const COutlineItem* object) = 0;

    CDocument* GetDocument() const { return document; }

private:
    friend class CDocument;
    CDocument* document = nullptr;
};

class CDocument {
public:
    CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;
    // Detaches the views that are still registered.
    virtual ~CDocument();

    // ---- views ----
    // Registers the view (moving it from its previous document); a view is registered once.
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return views; }
    // Every registered view but the sender hears OnUpdate, in registration order. A view that removes
    // itself (or another) during the broadcast is not called afterwards.
    void UpdateAllViews(CView* sender, std::uint32_t hint = 0, const COutlineItem* object = nullptr);

    // ---- modified flag ----
    virtual bool IsModified() const { return modified; }
    virtual void SetModifiedFlag(bool value = true) { modified = value; }

    // ---- title and path ----
    const std::string& GetTitle() const { return title; }
    virtual void SetTitle(const std::string& value) { title = value; }
    const std::string& GetPathName() const { return pathName; }
    // Stores the path and takes the file name (the part after the last '/') as the title.
    virtual void SetPathName(const std::string& path, bool addToRecentFiles = true);

    // ---- life cycle hooks of the document framework ----
    // Empties the document's content (before a new or an opened outline fills it).
    virtual void DeleteContents() {}
    // A new, empty document: DeleteContents and unmodified.
    virtual bool OnNewDocument();

protected:
    // Registration of the path in the recent-file list; the shell's framework supplies it.
    virtual void AddToRecentFileList(const std::string& /*path*/) {}

private:
    std::vector<CView*> views;
    bool modified = false;
    std::string title;
    std::string pathName;
    // Bumped by every registration change, so a broadcast notices views removed while it runs.
    std::uint64_t viewGeneration = 0;
};
