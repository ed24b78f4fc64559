#pragma once
// The Outline Manager: a bar docked on the left of the main window listing the current user's outline
// list as a tree, grouped into folders by outline category, by synchronisation status or by desktop
// folder, or flat. Its menus run the main window's outline list commands on the selected outlines;
// dragging outlines onto a folder changes their status, category or folder, and dragging one onto an
// outline view links the item under the pointer to it. The bar keeps its grouping, the collapsed
// folders, its size and column widths in the profile.

#include <QDockWidget>
#include <QIcon>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTarvikUserConfig;
class COutlineEntry;
class COutlineTree;
class QAction;
class QMenu;
class QTreeWidgetItem;

// What the bar needs from the window around it.
class IOutlinesBarHost {
public:
    virtual ~IOutlinesBarHost() = default;
    virtual bool IsDesktopUser() = 0;
    // The outline category of the entry's open document; false when the outline is not open.
    virtual bool GetOpenOutlineCategory(const COutlineEntry& entry, std::string& category) = 0;
    virtual void OpenOutline(const std::string& path) = 0;
    // The action of a command (for the menus), brought up to date before a menu shows.
    virtual QAction* GetCommandAction(unsigned id) = 0;
    virtual void UpdateCommandActions() = 0;
    virtual void ExecuteCommand(unsigned id) = 0;
    // The selected outlines were dropped on a folder of the grouping.
    virtual void OnFolderDrop(int grouping, int folderData, const std::string& folderText,
                              const std::string& folderPath) = 0;
    // The outline of entry was dropped at a global point outside the bar.
    virtual void OnDropOutside(int entry, const QPoint& globalPos) = 0;
};

class COutlinesBar : public QDockWidget {
    Q_OBJECT
public:
    enum Grouping { byCategory = 0, byStatus = 1, flat = 2, byFolder = 3 };
    enum StatusFolder { statusSync = 0, statusDesktop = 1, statusMissing = 2 };
    enum Image { imageFolder = 0, imageLocal = 2, imageMissing = 3, imageSynced = 4 };
    static constexpr int kDefaultWidth = 150;
    static constexpr int kDefaultHeight = 300;
    static constexpr int kDefaultNameWidth = 180;
    static constexpr int kDefaultPathWidth = 200;

    // Reads the profile values; the tree is filled by Rebuild.
    COutlinesBar(IOutlinesBarHost& host, CTarvikUserConfig* config, QWidget* parent = nullptr);
    ~COutlinesBar() override;

    // The outline list shown (the current user's configuration; null shows nothing).
    void SetConfig(CTarvikUserConfig* value) { config = value; }
    void Rebuild();

    // Outline-list indexes of the selected outline items in tree order (folders never count).
    std::vector<unsigned> GetSelectedEntries() const;
    int GetSelectedCount() const;
    // The first selected outline's index; -1 when nothing is selected.
    int GetFirstSelectedEntry() const;
    void OpenSelected();
    // Writes the profile values (all but "OBHideLocal", which is written when it changes).
    void SaveSettings() const;

    int GetGrouping() const { return grouping; }
    // Out of range: by category.
    void SetGrouping(int value);
    // The grouping a stored value stands for: by category when out of range, or by status for the
    // desktop user.
    static int ClampGrouping(int value, bool desktopUser);
    bool GetHideLocal() const { return hideLocal; }
    void ToggleHideLocal();
    void ExpandAll(bool expand);
    std::uint32_t GetCollapsedMask(int forGrouping) const;
    // The names of the last item menu's category entries, in menu order (command 4140 + position).
    const std::vector<std::string>& GetMenuCategories() const { return menuCategories; }
    std::string GetMenuCategory(unsigned id) const;
    const std::vector<std::string>& GetFolderPaths() const { return folderPaths; }
    COutlineTree* GetTree() const { return tree; }
    // Selects exactly the outline items of these list indexes.
    void SelectEntries(const std::vector<unsigned>& entries);

    // An outline is listed unless Hide Local hides it or it is a missing outline already marked for
    // deletion on the handheld or for a move.
    bool IsEntryShown(const COutlineEntry& entry) const;

    // The menus (item menu 193, folder menu 194), filled for a show; tests read them.
    QMenu* BuildItemMenu();
    QMenu* BuildFolderMenu();
    // Drops on a folder item (or an outline item standing for its folder).
    void DropOnItem(QTreeWidgetItem* target);

private:
    bool HasOutlineRows() const;
    void AddCategoryFolders(std::vector<QTreeWidgetItem*>& folders);
    void AddStatusFolders(std::vector<QTreeWidgetItem*>& folders);
    QTreeWidgetItem* MakeFolder(const QString& text, int data, std::uint32_t mask);
    void OnItemExpansionChanged();
    void OnContextMenu(QTreeWidgetItem* folder, const QPoint& globalPos);
    void OnDragStarted(QTreeWidgetItem* item);
    void OnDroppedOutside(QTreeWidgetItem* dragged, const QPoint& globalPos);
    void FillCategoryMenu(QMenu& menu);
    QMenu* BuildViewMenu(QMenu& parent);
    std::uint32_t& MaskOf(int forGrouping);
    void MakeImages();

    IOutlinesBarHost& host;
    CTarvikUserConfig* config;
    COutlineTree* tree;
    std::vector<QIcon> images;
    int grouping = byCategory;
    bool hideLocal = false;
    // No column widths of the user's own yet: the first filled tree sizes its columns to their content.
    bool fitColumns = false;
    std::uint32_t collapsedCategories = 0;
    std::uint32_t collapsedStatus = 0;
    std::uint32_t collapsedFolders = 0;
    std::uint32_t noMask = 0;
    std::vector<std::string> folderPaths;
    std::vector<std::string> menuCategories;
    std::unique_ptr<QMenu> itemMenu;
    std::unique_ptr<QMenu> folderMenu;
};
