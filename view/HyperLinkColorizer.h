#pragma once
// Links and misspellings painted over a multi-line editor. The colorizer formats each paragraph of the
// editor as Qt lays it out: links (CHyperLinkLocations) underlined in the link colour, the one under the
// pointer in the hover colour, and, while the spell checker is linked to the editor, misspelled words
// with a wavy underline. Only paragraphs that change or come into view are formatted again. It shows
// the hand cursor over a link and opens a link clicked without selecting text; while its spelling popup
// is on, a right click on a misspelled word offers the suggestions; while the checker is linked, typing
// a word delimiter auto-corrects the word before it.

#include <QSyntaxHighlighter>

#include <cstdint>
#include <string>

class CSpellChecker;
class QPlainTextEdit;

class CHyperLinkColorizer : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Made on first use and owned by the editor.
    static CHyperLinkColorizer* For(QPlainTextEdit* edit);
    explicit CHyperLinkColorizer(QPlainTextEdit* edit);

    QPlainTextEdit* GetEdit() const { return edit; }
    // COLORREF values (0x00BBGGRR).
    void SetColours(std::uint32_t link, std::uint32_t hover);
    // Misspellings underlined while a checker is linked (null: none); popup: our suggestions on a right
    // click.
    void SetSpellChecking(CSpellChecker* checker, bool popup);
    bool IsSpellChecking() const { return spelling != nullptr; }

    // The link text under a viewport point; empty when none (or below the text).
    std::string LinkAt(const QPoint& point) const;
    // Shows the spelling popup for the word at the point; false when there is none.
    bool ShowSpellingMenu(const QPoint& viewportPoint);

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetHover(int block, int link);
    void OnContentsChange(int position, int removed, int added);
    void AutoCorrectBefore(int position);

    QPlainTextEdit* edit;
    QWidget* viewportWidget = nullptr;
    QColor linkColour{0, 0, 255};
    QColor hoverColour{168, 0, 255};
    CSpellChecker* spelling = nullptr;
    bool popup = false;
    bool correcting = false;
    int hoverBlock = -1;
    int hoverLink = -1;
    std::string pressedLink;
};
