/*
 * Supplies the program's icon from PNG pictures built in as Qt resources, as a QIcon for windows
 * or as raw file bytes, both from one table of sizes.
 */
#include "ProgramIcon.h"

#include <QFile>
#include <QString>

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

QString IconResource(int size)
{
    return QStringLiteral(":/icons/tarvik-%1.png").arg(size);
}

}  // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : kIconSizes)
        icon.addFile(IconResource(size), QSize(size, size));
    return icon;
}

std::vector<CProgramIconImage> ProgramIconImages()
{
    std::vector<CProgramIconImage> images;
    for (int size : kIconSizes) {
        QFile file(IconResource(size));
        // A size whose picture cannot be opened is left out, so callers may get fewer images than
        // the table has sizes.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        images.push_back({size, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))});
    }
    return images;
}
