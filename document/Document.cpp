/*
 * Keeps both ends of the link between a document and its views in step, whichever of them is
 * destroyed first, and passes updates on to the views.
 */
#include "Document.h"

#include <algorithm>

CView::~CView()
{
    if (document != nullptr)
        document->RemoveView(this);
}

CDocument::~CDocument()
{
    // Clears the pointers directly, because RemoveView would erase from the list this loop is
    // walking.
    for (CView* view : views)
        view->document = nullptr;
}

void CDocument::AddView(CView* view)
{
    // Adding a view twice changes nothing, so it can't be called twice per broadcast.
    if (view == nullptr || view->document == this)
        return;
    if (view->document != nullptr)
        view->document->RemoveView(view);
    views.push_back(view);
    view->document = this;
    ++viewGeneration;
}

void CDocument::RemoveView(CView* view)
{
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end())
        return;
    views.erase(it);
    view->document = nullptr;
    ++viewGeneration;
}

void CDocument::UpdateAllViews(CView* sender, std::uint32_t hint, const COutlineItem* object)
{
    // A snapshot, re-checked against the live list whenever a view registered or left meanwhile.
    const std::vector<CView*> snapshot = views;
    const std::uint64_t generation = viewGeneration;
    for (CView* view : snapshot) {
        if (view == sender)
            continue;
        // The search compares pointers only, so a view destroyed meanwhile is skipped without
        // being touched.
        if (viewGeneration != generation && std::find(views.begin(), views.end(), view) == views.end())
            continue;
        view->OnUpdate(sender, hint, object);
    }
}

void CDocument::SetPathName(const std::string& path, bool addToRecentFiles)
{
    pathName = path;
    // "a/b.OTL" gets the title "b.OTL".
    const std::size_t slash = path.find_last_of('/');
    SetTitle(slash == std::string::npos ? path : path.substr(slash + 1));
    if (addToRecentFiles && !path.empty())
        AddToRecentFileList(path);
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}
