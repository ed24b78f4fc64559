/*
 * Gathers the formats of one exchange in a QMimeData that is held only between Open and Close; the
 * setters do nothing outside that span.
 */
#include "QtClipboard.h"

#include "TextCase.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QString ClipboardMimeType(const std::string& formatName)
{
    return QStringLiteral("application/x-tarvik-") + QString::fromStdString(AsciiLower(formatName));
}

CQtClipboard::CQtClipboard() = default;
// Defined here, where QMimeData is a complete type that the unique_ptr can delete.
CQtClipboard::~CQtClipboard() = default;

bool CQtClipboard::Open()
{
    if (QGuiApplication::clipboard() == nullptr || data != nullptr)
        return false;
    data = std::make_unique<QMimeData>();
    return true;
}

bool CQtClipboard::Empty()
{
    if (data == nullptr)
        return false;
    // Drops what was gathered so far; the system clipboard keeps its content until Close.
    data = std::make_unique<QMimeData>();
    return true;
}

void CQtClipboard::SetUnicodeText(const std::u16string& text)
{
    if (data != nullptr)
        data->setText(QString::fromStdU16String(text));
}

void CQtClipboard::SetFormatData(const std::string& formatName, const std::string& bytes)
{
    if (data != nullptr)
        data->setData(ClipboardMimeType(formatName), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// The release leaves data null, which is what lets the next Open succeed.
bool CQtClipboard::Close()
{
    if (data == nullptr)
        return false;
    // The clipboard takes the data over.
    QGuiApplication::clipboard()->setMimeData(data.release());
    return true;
}
