/*
 * Shows the configured outlines in a dockable two-column tree, grouped under category, status or
 * directory folders, or as a flat list. Rebuild turns config->outlines into rows, and each row
 * carries a number: an outline's index in that list, or a folder's number within the current
 * grouping. Selection, opening, menus and drops read those numbers back, so the tree must be
 * rebuilt after the list or the grouping changes. Folder expansion is kept as one bit mask per
 * grouping, loaded from the profile in the constructor and written back by SaveSettings. Commands,
 * opening and drops are passed to the host.
 */
#include "OutlinesBar.h"

#include "AppSettings.h"
#include "AppStringIds.h"
#include "CommandIds.h"
#include "OutlineTree.h"
#include "Profile.h"
#include "TarvikUserConfig.h"
#include "ViewFonts.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <unordered_map>

namespace {
using namespace AppStringId;

// Bounds applied to sizes and column widths read from the profile, so a damaged or extreme stored
// value cannot produce an unusable bar.
constexpr int kMinSize = 40;
constexpr int kMaxSize = 4000;
constexpr int kMinColumn = 16;
constexpr int kMaxColumn = 2000;

// The folder part of a path, without its last '/'.
std::string FolderOf(const std::string& path)
{
    // "docs/work/plan" gives "docs/work". A path without a slash and one whose only slash comes
    // first both give an empty string, so they share one folder in the directory view.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int ColumnWidth(const char* entry, int fallback)
{
    // Zero and negative widths count as not stored and give the fallback. Other values are
    // clamped: 5 becomes 16 and 5000 becomes 2000.
    const int width = GetProfileInt("Columns", entry, fallback);
    return width <= 0 ? fallback : std::clamp(width, kMinColumn, kMaxColumn);
}

std::uint32_t Bit(int data)
{
    // The remainder keeps the shift inside the 32-bit mask, since shifting by 32 or more would be
    // undefined. Number 3 gives 8, and number 35 gives 8 as well, so folders 32 apart share a bit.
    return std::uint32_t{1} << (static_cast<unsigned>(data) % 32U);
}
}  // namespace

// Restores the saved state and wires the tree's signals, but adds no rows; the tree stays empty
// until Rebuild runs.
COutlinesBar::COutlinesBar(IOutlinesBarHost& host, CTarvikUserConfig* config, QWidget* parent)
    : QDockWidget(LoadQString(idOutlineManagerTitle), parent), host(host), config(config), tree(new COutlineTree(this))
{
    setObjectName("outlinesBar");
    setAllowedAreas(Qt::AllDockWidgetAreas);
    hideLocal = GetProfileInt("App", "OBHideLocal", 0) != 0;
    // The masks are stored as signed profile integers and cast back here, which brings back the
    // same 32 bits. A set bit means collapsed, so the default of 0 opens the folders.
    collapsedCategories = static_cast<std::uint32_t>(GetProfileInt("App", "OBCatFolders", 0));
    collapsedStatus = static_cast<std::uint32_t>(GetProfileInt("App", "OBStatFolders", 0));
    collapsedFolders = static_cast<std::uint32_t>(GetProfileInt("App", "OBFolderFolders", 0));
    const int width = std::clamp(GetProfileInt("App", "OBSizeX", kDefaultWidth), kMinSize, kMaxSize);
    const int height = std::clamp(GetProfileInt("App", "OBSizeY", kDefaultHeight), kMinSize, kMaxSize);
    resize(width, height);

    // Needs the tree to exist, because it also sets the tree's icon size, and must come before
    // Rebuild, which takes its icons from images.
    MakeImages();
    tree->setHeaderLabels({LoadQString(idOutlineNameColumn), LoadQString(idLocationColumn)});
    tree->header()->resizeSection(0, ColumnWidth("OutlineName", kDefaultNameWidth));
    tree->header()->resizeSection(1, ColumnWidth("OutlinePath", kDefaultPathWidth));
    // Reads the raw values again with a default of 0, because ColumnWidth hides whether a width
    // was really stored. If either one is missing, the first Rebuild with outline rows fits both
    // columns to their contents.
    fitColumns = GetProfileInt("Columns", "OutlineName", 0) <= 0 || GetProfileInt("Columns", "OutlinePath", 0) <= 0;
    grouping = ClampGrouping(GetProfileInt("App", "OBView", byCategory), host.IsDesktopUser());
    setWidget(tree);

    connect(tree, &QTreeWidget::itemExpanded, this, &COutlinesBar::OnItemExpansionChanged);
    connect(tree, &QTreeWidget::itemCollapsed, this, &COutlinesBar::OnItemExpansionChanged);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The constructor parameters host and config hide the members of the same name and are not
        // captured, so the lambda has to go through this.
        if (item == nullptr || COutlineTree::IsFolder(item) || this->config == nullptr)
            return;
        // The row's number is checked against the current list before use, because the list can
        // have changed since the tree was built.
        const int index = item->data(0, COutlineTree::kDataRole).toInt();
        auto& entries = this->config->outlines;
        if (index >= 0 && index < static_cast<int>(entries.size()) && !entries[index].missing)
            this->host.OpenOutline(entries[index].path);
    });
    connect(tree, &COutlineTree::ContextMenuAt, this, &COutlinesBar::OnContextMenu);
    connect(tree, &COutlineTree::DragStarted, this, &COutlinesBar::OnDragStarted);
    connect(tree, &COutlineTree::DroppedOnItem, this, &COutlinesBar::DropOnItem);
    connect(tree, &COutlineTree::DroppedOutside, this, &COutlinesBar::OnDroppedOutside);
}

COutlinesBar::~COutlinesBar() = default;

void COutlinesBar::MakeImages()
{
    // Icons are drawn for the toolbar size in force at this moment; after that setting changes,
    // this has to run again and the rows need rebuilding to pick up the new icons.
    const int size = GetAppSettings().GetLargeToolbars() ? 24 : 16;
    QStyle* s = style();
    const QPixmap file = s->standardIcon(QStyle::SP_FileIcon).pixmap(size, size);
    const auto overlay = [&](const QColor& color, bool cross) {
        // Painting on a copy leaves the plain file icon intact for the other variants.
        QPixmap pixmap = file;
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The mark fills the lower right quarter. At size 16, d is 8 and the square is 7 by 7
        // pixels starting at (8, 8), with a cross 2 pixels thick; at size 24 the cross is 3 thick.
        const int d = size / 2;
        const QRect corner(size - d, size - d, d - 1, d - 1);
        if (cross) {
            painter.setPen(QPen(color, std::max(2, size / 8)));
            painter.drawLine(corner.topLeft(), corner.bottomRight());
            painter.drawLine(corner.topRight(), corner.bottomLeft());
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(corner);
        }
        return QIcon(pixmap);
    };
    // The image constants are used as indexes into this vector, so its length must grow with them.
    images.assign(5, QIcon());
    images[imageFolder] = QIcon(s->standardIcon(QStyle::SP_DirIcon).pixmap(size, size));
    images[imageLocal] = QIcon(file);
    images[imageMissing] = overlay(QColor(200, 30, 30), true);
    images[imageSynced] = overlay(QColor(30, 150, 60), false);
    tree->setIconSize(QSize(size, size));
}

int COutlinesBar::ClampGrouping(int value, bool desktopUser)
{
    // A grouping the profile may hold from elsewhere falls back to the category folders; the desktop
    // user has no synchronisation status to group by.
    if (value < byCategory || value > byFolder || (value == byStatus && desktopUser))
        return byCategory;
    return value;
}

void COutlinesBar::SetGrouping(int value)
{
    // Only stores the value. The tree still holds rows numbered for the previous grouping, so
    // Rebuild must follow before expansion changes or drops are handled.
    grouping = value < byCategory || value > byFolder ? byCategory : value;
}

// Returns a reference so that callers can update the mask in place.
std::uint32_t& COutlinesBar::MaskOf(int forGrouping)
{
    switch (forGrouping) {
    case byCategory:
        return collapsedCategories;
    case byStatus:
        return collapsedStatus;
    case byFolder:
        return collapsedFolders;
    default:
        // The flat view has no folders. The spare field gives callers something to write to, and
        // resetting it on each call drops whatever was written before.
        noMask = 0;
        return noMask;
    }
}

std::uint32_t COutlinesBar::GetCollapsedMask(int forGrouping) const
{
    return const_cast<COutlinesBar*>(this)->MaskOf(forGrouping);
}

bool COutlinesBar::IsEntryShown(const COutlineEntry& entry) const
{
    // Two rules hide an entry: local outlines while hideLocal is set, and missing outlines that
    // already have a delete or move request. A missing outline without such a request stays
    // visible.
    if (hideLocal && entry.noSync)
        return false;
    return !(entry.missing && (entry.deleteRequest || entry.moveRequest));
}

// The data number identifies the folder within its grouping: a category slot, a status constant or
// an index into folderPaths. The same number selects the folder's bit in the mask.
QTreeWidgetItem* COutlinesBar::MakeFolder(const QString& text, int data, std::uint32_t mask)
{
    auto* folder = new QTreeWidgetItem(QStringList{text});
    folder->setData(0, COutlineTree::kDataRole, data);
    folder->setData(0, COutlineTree::kFolderRole, true);
    folder->setIcon(0, images[imageFolder]);
    // Folders never count as selected.
    folder->setFlags(Qt::ItemIsEnabled);
    // An item can only be expanded once it belongs to a tree, so the wanted state is parked in
    // column 1 and Rebuild applies it after inserting the folders.
    folder->setData(1, Qt::UserRole, (mask & Bit(data)) == 0);  // expanded after insertion
    return folder;
}

void COutlinesBar::AddCategoryFolders(std::vector<QTreeWidgetItem*>& folders)
{
    const CCategoryList& categories = config->categories;
    // Unused slots have empty names and are skipped, but the slot number is kept. With slot 1
    // empty, the folders are numbered 0, 2 and so on, and their mask bits stay with their slots.
    for (int slot = 0; slot < categories.GetCount(); ++slot) {
        const std::string& name = categories.GetName(slot);
        if (!name.empty())
            folders.push_back(MakeFolder(QString::fromStdString(name), slot, collapsedCategories));
    }
}

void COutlinesBar::AddStatusFolders(std::vector<QTreeWidgetItem*>& folders)
{
    // With local outlines hidden, IsEntryShown already drops the entries that would go into the
    // desktop folder, so the folder is left out too.
    if (!hideLocal)
        folders.push_back(MakeFolder(LoadQString(idDesktopFolder), statusDesktop, collapsedStatus));
    folders.push_back(MakeFolder(LoadQString(idSyncFolder), statusSync, collapsedStatus));
    folders.push_back(MakeFolder(LoadQString(idMissingFolder), statusMissing, collapsedStatus));
}

// Refills the tree in stages: create the folders, assign each shown outline to one, insert
// everything, then restore expansion and sorting. Existing item pointers and the selection are
// lost; a caller can save the selection with GetSelectedEntries and restore it with SelectEntries
// while the indexes still hold.
void COutlinesBar::Rebuild()
{
    // Folders opened and closed while the tree is refilled are not the user's doing.
    const QSignalBlocker blocker(tree);
    // clear() deletes the items, so a drag in progress has to end first.
    tree->CancelDrag();
    tree->setUpdatesEnabled(false);
    // With sorting left on, rows would be reordered as they are inserted; it is switched on again
    // once the tree is complete.
    tree->setSortingEnabled(false);
    tree->clear();
    // Directory folders are numbered by their position in this list, so it has to be emptied
    // together with the tree.
    folderPaths.clear();
    tree->setRootIsDecorated(grouping != flat);
    tree->SetDragAllowed(grouping != flat);

    std::vector<QTreeWidgetItem*> folders;
    std::unordered_map<std::string, QTreeWidgetItem*> folderByKey;
    QTreeWidgetItem* unfiled = nullptr;
    // Indexed directly by the status constants, which therefore have to stay within 0 to 2.
    QTreeWidgetItem* statusFolder[3] = {nullptr, nullptr, nullptr};
    if (config != nullptr) {
        if (grouping == byCategory) {
            AddCategoryFolders(folders);
            for (QTreeWidgetItem* folder : folders) {
                // emplace keeps the first entry, so if two categories have the same name, outlines
                // go to the folder with the lower slot.
                folderByKey.emplace(folder->text(0).toStdString(), folder);
                // Slot 0 collects the outlines with no category or with one that has no folder.
                if (folder->data(0, COutlineTree::kDataRole).toInt() == 0)
                    unfiled = folder;
            }
        } else if (grouping == byStatus) {
            AddStatusFolders(folders);
            for (QTreeWidgetItem* folder : folders)
                statusFolder[folder->data(0, COutlineTree::kDataRole).toInt()] = folder;
        } else if (grouping == byFolder) {
            for (const COutlineEntry& entry : config->outlines) {
                if (!IsEntryShown(entry))
                    continue;
                std::string folderPath = FolderOf(entry.path);
                // One folder per distinct directory, numbered in order of first appearance: the
                // third one found gets number 2 and mask bit 4.
                if (folderByKey.count(folderPath) != 0)
                    continue;
                const std::size_t slash = folderPath.rfind('/');
                // The caption is the last path component, so "docs/work" shows as "work" with the
                // full path in the tooltip. A directory ending in a slash, such as "docs/" from
                // "docs//plan", has an empty last component and shows the whole path instead.
                const std::string name = slash == std::string::npos ? folderPath : folderPath.substr(slash + 1);
                QTreeWidgetItem* folder = MakeFolder(QString::fromStdString(name.empty() ? folderPath : name),
                                                     static_cast<int>(folderPaths.size()), collapsedFolders);
                folder->setToolTip(0, QString::fromStdString(folderPath));
                folders.push_back(folder);
                folderByKey.emplace(folderPath, folder);
                folderPaths.push_back(std::move(folderPath));
            }
        }

        std::unordered_map<QTreeWidgetItem*, QList<QTreeWidgetItem*>> children;
        QList<QTreeWidgetItem*> topLevel;
        std::string category;
        auto& entries = config->outlines;
        for (std::size_t index = 0; index < entries.size(); ++index) {
            COutlineEntry& entry = entries[index];
            if (!IsEntryShown(entry))
                continue;
            QTreeWidgetItem* parent = nullptr;
            switch (grouping) {
            case byCategory: {
                // The host is asked first, so a category it reports for an open outline takes
                // precedence over the one stored in the entry.
                if (!host.GetOpenOutlineCategory(entry, category))
                    category = entry.GetCategory();
                const auto it = category.empty() ? folderByKey.end() : folderByKey.find(category);
                parent = it != folderByKey.end() ? it->second : unfiled;
                if (parent == nullptr)
                    continue;  // no folder for it, and no "unfiled" folder either
                break;
            }
            case byStatus:
                // Missing is tested first, so a local outline whose file is missing appears under
                // the missing folder, not the desktop one. The icon below follows the same order.
                parent = statusFolder[entry.missing ? statusMissing : entry.noSync ? statusDesktop : statusSync];
                if (parent == nullptr)
                    continue;
                break;
            case byFolder: {
                const auto it = folderByKey.find(FolderOf(entry.path));
                if (it == folderByKey.end())
                    continue;
                parent = it->second;
                break;
            }
            default:
                break;
            }
            // Created only after the parent is settled, so the skips above leave no item without
            // an owner.
            auto* item = new QTreeWidgetItem(
                QStringList{QString::fromStdString(entry.GetTitle()), QString::fromStdString(entry.path)});
            // This is the index in the full list, not the row position. If entry 1 is hidden, the
            // rows carry 0 and 2.
            item->setData(0, COutlineTree::kDataRole, static_cast<int>(index));
            item->setIcon(0, images[entry.missing ? imageMissing : entry.noSync ? imageLocal : imageSynced]);
            if (parent == nullptr)
                topLevel.push_back(item);
            else
                children[parent].push_back(item);
        }
        for (QTreeWidgetItem* folder : folders) {
            const auto it = children.find(folder);
            if (it != children.end())
                folder->addChildren(it->second);
            // Folders without outlines are added as well, so they remain available as drop
            // targets.
            topLevel.push_back(folder);
        }
        tree->addTopLevelItems(topLevel);
        // Runs after insertion, as expansion needs. The tree's signals are still blocked, so
        // OnItemExpansionChanged does not rewrite the mask halfway through.
        for (QTreeWidgetItem* folder : folders) {
            folder->setExpanded(folder->data(1, Qt::UserRole).toBool());
            folder->setData(1, Qt::UserRole, QVariant());
        }
    }
    tree->setSortingEnabled(true);
    tree->sortByColumn(0, Qt::AscendingOrder);
    // Fitting waits for a real outline row, since folder captions alone say nothing about the
    // location column. It then happens once, and later rebuilds keep the user's widths.
    if (fitColumns && HasOutlineRows()) {
        // Fixed first widths cut long names and push the location out of sight.
        tree->resizeColumnToContents(0);
        tree->resizeColumnToContents(1);
        fitColumns = false;
    }
    tree->setUpdatesEnabled(true);
}

bool COutlinesBar::HasOutlineRows() const
{
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
        if (!COutlineTree::IsFolder(*it))
            return true;
    return false;
}

void COutlinesBar::OnItemExpansionChanged()
{
    if (grouping == flat)
        return;
    // The mask is recomputed from the folders on display, not from the one that changed. Bits of
    // folders not in the tree, such as a hidden desktop folder, are left as they were.
    std::uint32_t& mask = MaskOf(grouping);
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* folder = tree->topLevelItem(row);
        if (!COutlineTree::IsFolder(folder))
            continue;
        const std::uint32_t bit = Bit(folder->data(0, COutlineTree::kDataRole).toInt());
        if (folder->isExpanded())
            mask &= ~bit;
        else
            mask |= bit;
    }
}

std::vector<unsigned> COutlinesBar::GetSelectedEntries() const
{
    std::vector<unsigned> result;
    // Tree order: walk the visible structure rather than the selection's click order.
    const auto visit = [&](const QTreeWidgetItem* item) {
        if (item->isSelected() && !COutlineTree::IsFolder(item))
            result.push_back(static_cast<unsigned>(item->data(0, COutlineTree::kDataRole).toInt()));
    };
    // Two levels are enough, because Rebuild nests outlines at most one deep below a folder.
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* top = tree->topLevelItem(row);
        visit(top);
        for (int child = 0; child < top->childCount(); ++child)
            visit(top->child(child));
    }
    return result;
}

int COutlinesBar::GetSelectedCount() const
{
    int count = 0;
    for (const QTreeWidgetItem* item : tree->selectedItems())
        if (!COutlineTree::IsFolder(item))
            ++count;
    return count;
}

int COutlinesBar::GetFirstSelectedEntry() const
{
    const std::vector<unsigned> entries = GetSelectedEntries();
    // First means topmost in the tree, not first clicked; -1 stands for no selected outline.
    return entries.empty() ? -1 : static_cast<int>(entries.front());
}

// Takes indexes into config->outlines, as GetSelectedEntries returns them. Indexes without a row
// are ignored, and an empty list just clears the selection.
void COutlinesBar::SelectEntries(const std::vector<unsigned>& entries)
{
    tree->clearSelection();
    QTreeWidgetItem* first = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
        QTreeWidgetItem* item = *it;
        if (COutlineTree::IsFolder(item))
            continue;
        const auto index = static_cast<unsigned>(item->data(0, COutlineTree::kDataRole).toInt());
        if (std::find(entries.begin(), entries.end(), index) != entries.end()) {
            item->setSelected(true);
            if (first == nullptr)
                first = item;
        }
    }
    if (first != nullptr)
        tree->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
}

void COutlinesBar::OpenSelected()
{
    if (config == nullptr)
        return;
    // Copies: opening an outline may change the list.
    std::vector<std::string> paths;
    // Missing outlines in the selection are skipped and the rest open in tree order.
    for (const unsigned index : GetSelectedEntries())
        if (index < config->outlines.size() && !config->outlines[index].missing)
            paths.push_back(config->outlines[index].path);
    for (const std::string& path : paths)
        host.OpenOutline(path);
}

void COutlinesBar::SaveSettings() const
{
    // hideLocal is absent here because ToggleHideLocal writes it as soon as it changes.
    WriteProfileInt("App", "OBSizeX", width());
    WriteProfileInt("App", "OBSizeY", height());
    WriteProfileInt("App", "OBCatFolders", static_cast<int>(collapsedCategories));
    WriteProfileInt("App", "OBStatFolders", static_cast<int>(collapsedStatus));
    WriteProfileInt("App", "OBFolderFolders", static_cast<int>(collapsedFolders));
    WriteProfileInt("App", "OBView", grouping);
    WriteProfileInt("Columns", "OutlineName", tree->header()->sectionSize(0));
    WriteProfileInt("Columns", "OutlinePath", tree->header()->sectionSize(1));
}

void COutlinesBar::ToggleHideLocal()
{
    hideLocal = !hideLocal;
    WriteProfileInt("App", "OBHideLocal", hideLocal ? 1 : 0);
    Rebuild();
}

void COutlinesBar::ExpandAll(bool expand)
{
    if (grouping == flat)
        return;
    // Each folder that changes state makes the tree emit its signal, and OnItemExpansionChanged
    // then updates the collapsed mask.
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        tree->topLevelItem(row)->setExpanded(expand);
}

// Translates a command id back to the name last offered in the menu: managerCategoryFirst + 2
// gives the third name. An id outside the range or past the end of the list gives an empty string.
std::string COutlinesBar::GetMenuCategory(unsigned id) const
{
    if (id < Cmd::managerCategoryFirst || id > Cmd::managerCategoryLast)
        return {};
    const std::size_t position = id - Cmd::managerCategoryFirst;
    return position < menuCategories.size() ? menuCategories[position] : std::string();
}

void COutlinesBar::FillCategoryMenu(QMenu& menu)
{
    menu.clear();
    menu.addAction(host.GetCommandAction(Cmd::managerEditCategories));
    menu.addSeparator();
    // Cleared before the config check, so without a config no id can still resolve to a name from
    // an earlier menu.
    menuCategories.clear();
    if (config == nullptr)
        return;
    for (int slot = 0; slot < config->categories.GetCount(); ++slot) {
        const std::string& name = config->categories.GetName(slot);
        if (name.empty())
            continue;
        // Byte order; equal names keep their order.
        const auto at = std::upper_bound(menuCategories.begin(), menuCategories.end(), name);
        menuCategories.insert(at, name);
    }
    std::string current;
    // With several outlines selected, the check mark follows the topmost one.
    const int first = GetFirstSelectedEntry();
    if (first >= 0 && first < static_cast<int>(config->outlines.size()))
        current = config->outlines[first].GetCategory();
    // The id range is inclusive, hence the + 1. Names beyond it get no menu entry, because there
    // is no command id left for them.
    const std::size_t count = std::min<std::size_t>(menuCategories.size(),
                                                    Cmd::managerCategoryLast - Cmd::managerCategoryFirst + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned id = Cmd::managerCategoryFirst + static_cast<unsigned>(i);
        QAction* action = menu.addAction(QString::fromStdString(menuCategories[i]));
        action->setObjectName(QStringLiteral("command%1").arg(id));
        action->setCheckable(true);
        action->setChecked(!current.empty() && menuCategories[i] == current);
        // The id is captured by value and the host runs the command; GetMenuCategory can then
        // supply the name, as long as the list has not been refilled.
        connect(action, &QAction::triggered, this, [this, id] { host.ExecuteCommand(id); });
    }
}

QMenu* COutlinesBar::BuildViewMenu(QMenu& parent)
{
    QMenu* view = parent.addMenu(tr("View"));
    view->setObjectName("viewMenu");
    for (const unsigned id : {Cmd::managerByCategory, Cmd::managerByFolder, Cmd::managerByStatus, Cmd::managerFlat})
        view->addAction(host.GetCommandAction(id));
    view->addSeparator();
    view->addAction(host.GetCommandAction(Cmd::managerExpandAll));
    view->addAction(host.GetCommandAction(Cmd::managerCollapseAll));
    view->addSeparator();
    view->addAction(host.GetCommandAction(Cmd::managerHideLocal));
    return view;
}

QMenu* COutlinesBar::BuildItemMenu()
{
    // Replacing the pointer destroys the previous menu. The bar owns the result, so the returned
    // pointer is valid only until the next call.
    itemMenu = std::make_unique<QMenu>();
    itemMenu->setObjectName("outlineItemMenu");
    QMenu& menu = *itemMenu;
    menu.addAction(host.GetCommandAction(Cmd::managerOpen));
    menu.addAction(host.GetCommandAction(Cmd::managerSynchronize));
    QMenu* category = menu.addMenu(tr("&Category"));
    category->setObjectName("categoryMenu");
    FillCategoryMenu(*category);
    menu.addSeparator();
    menu.addAction(host.GetCommandAction(Cmd::managerMove));
    menu.addAction(host.GetCommandAction(Cmd::managerRename));
    QMenu* remove = menu.addMenu(tr("Delete"));
    remove->setObjectName("deleteMenu");
    for (const unsigned id : {Cmd::managerDeleteEverywhere, Cmd::managerDeleteFromDesktop,
                              Cmd::managerDeleteFromHandheld, Cmd::managerForget})
        remove->addAction(host.GetCommandAction(id));
    menu.addSeparator();
    BuildViewMenu(menu);
    menu.addSeparator();
    menu.addAction(host.GetCommandAction(Cmd::managerProperties));
    // Comes after the menu is filled and before it is shown, so the host can bring the shared
    // command actions up to date.
    host.UpdateCommandActions();
    return itemMenu.get();
}

QMenu* COutlinesBar::BuildFolderMenu()
{
    folderMenu = std::make_unique<QMenu>();
    folderMenu->setObjectName("outlineFolderMenu");
    BuildViewMenu(*folderMenu);
    folderMenu->addAction(host.GetCommandAction(Cmd::managerEditCategories));
    host.UpdateCommandActions();
    return folderMenu.get();
}

void COutlinesBar::OnContextMenu(QTreeWidgetItem* folder, const QPoint& globalPos)
{
    // A null folder means the click was not on a folder, and the outline menu is shown. The menu
    // object outlives exec because the bar holds it.
    QMenu* menu = folder != nullptr ? BuildFolderMenu() : BuildItemMenu();
    menu->exec(globalPos);
}

void COutlinesBar::OnDragStarted(QTreeWidgetItem* item)
{
    // The drag carries the dragged outline: one outside the selection becomes the selection.
    if (item != nullptr && !item->isSelected()) {
        tree->clearSelection();
        item->setSelected(true);
        // Makes the dragged row current while leaving the selection just set as it is. Dragging a
        // row that was already selected skips this block and keeps the whole selection.
        tree->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
}

void COutlinesBar::DropOnItem(QTreeWidgetItem* target)
{
    if (target == nullptr || GetSelectedCount() == 0 || grouping == flat)
        return;
    // Dropping on an outline counts as dropping on the folder that holds it.
    QTreeWidgetItem* folder = COutlineTree::IsFolder(target) ? target : target->parent();
    if (!COutlineTree::IsFolder(folder))
        return;
    const int data = folder->data(0, COutlineTree::kDataRole).toInt();
    std::string path;
    // Only the directory grouping passes a path, with the slash that FolderOf removed put back:
    // "docs/work" becomes "docs/work/". For categories and statuses the path stays empty and the
    // number and caption identify the folder.
    if (grouping == byFolder && data >= 0 && data < static_cast<int>(folderPaths.size()))
        path = folderPaths[data] + "/";
    // The handler rebuilds the tree: nothing of it is used afterwards.
    host.OnFolderDrop(grouping, data, folder->text(0).toStdString(), path);
}

void COutlinesBar::OnDroppedOutside(QTreeWidgetItem* dragged, const QPoint& globalPos)
{
    if (dragged == nullptr)
        return;
    // Passes on the index of the dragged outline itself, not the selection.
    host.OnDropOutside(dragged->data(0, COutlineTree::kDataRole).toInt(), globalPos);
}
