#pragma once
// The system clipboard behind the document's clipboard interface: one exchange collects plain text and
// the program's own formats into one set of data, handed to the clipboard when it closes. A registered
// format name travels as the MIME type ClipboardMimeType gives it.

#include "Services.h"

#include <QString>

#include <memory>

class QMimeData;

// "application/x-tarvik-" followed by the format name in lower case ("TvkBranchCBFormat" becomes
// "application/x-tarvik-tvkbranchcbformat").
QString ClipboardMimeType(const std::string& formatName);

class CQtClipboard : public IClipboard {
public:
    CQtClipboard();
    ~CQtClipboard() override;

    bool Open() override;
    bool Empty() override;
    void SetUnicodeText(const std::u16string& text) override;
    void SetFormatData(const std::string& formatName, const std::string& bytes) override;
    bool Close() override;

private:
    std::unique_ptr<QMimeData> data;
};
