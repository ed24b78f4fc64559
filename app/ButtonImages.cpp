#include "ButtonImages.h"

#include "CommandIds.h"

#include <QImage>
#include <QPixmap>
#include <QString>

namespace {

// The picture of each command that has a button; the files are resources/toolbar/<picture>-<size>.png and
// <picture>-hot-<size>.png, built into the program under ":/toolbar".
struct Picture {
    unsigned id;
    const char* name;
};

constexpr Picture kPictures[] = {
    {Cmd::fileNew, "page"},
    {Cmd::fileOpen, "folder"},
    {Cmd::fileSave, "disk"},
    {Cmd::saveAll, "disks"},
    {Cmd::closeAll, "closeAll"},
    {Cmd::globalSettings, "gear"},
    {Cmd::preferences, "preferences"},
    {Cmd::filePrint, "printer"},
    {Cmd::filePrintPreview, "preview"},
    {Cmd::help, "help"},
    {Cmd::editCut, "scissors"},
    {Cmd::editCopy, "copy"},
    {Cmd::editPaste, "paste"},
    {Cmd::editUndo, "undo"},
    {Cmd::insertDate, "calendar"},
    {Cmd::insertTime, "clock"},
    {Cmd::itemDetails, "details"},
    {Cmd::find, "find"},
    {Cmd::enableFilter, "filter"},
    {Cmd::editFilters, "editFilter"},
    {Cmd::sort, "sort"},
    {Cmd::outdent, "left"},
    {Cmd::indent, "right"},
    {Cmd::indentBranch, "rightDouble"},
    {Cmd::moveUp, "up"},
    {Cmd::moveDown, "down"},
    {Cmd::cutBranch, "branchCut"},
    {Cmd::copyBranch, "branchCopy"},
    {Cmd::pasteBranch, "branchPaste"},
    {Cmd::deleteBranch, "branchDelete"},
    {Cmd::expandOne, "plus"},
    {Cmd::collapseOne, "minus"},
    {Cmd::expandBranch, "plusBranch"},
    {Cmd::collapseBranch, "minusBranch"},
    {Cmd::collapseAll, "collapseAll"},
    {Cmd::showLevel2, "level2"},
    {Cmd::showLevel3, "level3"},
    {Cmd::showLevel4, "level4"},
    {Cmd::expandAll, "expandAll"},
    {Cmd::zoomIn, "zoomIn"},
    {Cmd::zoomOut, "zoomOut"},
    {Cmd::zoomOff, "zoomOff"},
    {Cmd::quickFilter, "quickFilter"},
    {Cmd::editViews, "views"},
    {Cmd::clearStartDate, "clearDate"},
    {Cmd::clearDueDate, "clearDate"},
    {Cmd::clearCompletedDate, "clearDate"},
};

// A command without a picture of its own shows a plain square.
constexpr const char* kPlainPicture = "letter";

QPixmap Load(const char* picture, bool hot, int size)
{
    return QPixmap(QStringLiteral(":/toolbar/%1%2-%3.png")
                       .arg(QLatin1String(picture), hot ? QStringLiteral("-hot") : QString(), QString::number(size)));
}

}  // namespace

const char* ButtonPictureName(unsigned commandId)
{
    for (const Picture& picture : kPictures)
        if (picture.id == commandId)
            return picture.name;
    return kPlainPicture;
}

QIcon MakeButtonIcon(unsigned commandId, int size)
{
    const char* picture = ButtonPictureName(commandId);
    const QPixmap normal = Load(picture, false, size);
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(Load(picture, true, size), QIcon::Active);
    // Disabled: grey and faint.
    QImage disabled = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < disabled.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(disabled.scanLine(y));
        for (int x = 0; x < disabled.width(); ++x) {
            const int grey = 128 + qGray(line[x]) / 3;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
        }
    }
    icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    return icon;
}
