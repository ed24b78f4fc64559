#include "ButtonImages.h"

#include "CommandTable.h"

#include <QImage>
#include <QPixmap>
#include <QString>

namespace {

// The pictures are the files resources/toolbar/<picture>-<size>.png and <picture>-hot-<size>.png, built
// into the program under ":/toolbar". A command without a picture of its own shows a plain square.
constexpr const char* kPlainPicture = "letter";

QPixmap LoadPicture(const char* picture, bool hot, int size)
{
    return QPixmap(QStringLiteral(":/toolbar/%1%2-%3.png")
                       .arg(QLatin1String(picture), hot ? QStringLiteral("-hot") : QString(), QString::number(size)));
}

}  // namespace

const char* ButtonPictureName(unsigned commandId)
{
    const CCommandInfo* command = FindCommand(commandId);
    return command != nullptr && command->picture[0] != '\0' ? command->picture : kPlainPicture;
}

QIcon MakeButtonIcon(unsigned commandId, int size)
{
    const char* picture = ButtonPictureName(commandId);
    const QPixmap normal = LoadPicture(picture, false, size);
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(LoadPicture(picture, true, size), QIcon::Active);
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
