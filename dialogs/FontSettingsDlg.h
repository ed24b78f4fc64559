#pragma once
// The "Fonts" page (dialog 182): the screen fonts of item text and notes and the two background colours
// of the grid's alternating rows and the notes colour, each shown on a sample.

#include "AppFonts.h"
#include "PropertyPage.h"

#include <QLabel>

#include <cstdint>
#include <functional>

class QPushButton;

// A sample text in a font on a background colour the page owns.
class CExampleFontStatic : public QLabel {
    Q_OBJECT
public:
    CExampleFontStatic(const QString& text, const std::uint32_t* color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const std::uint32_t* color;
};

class CFontSettingsDlg : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 182;
    // The font dialog: the chosen font in place; false when cancelled.
    using FontChooser = std::function<bool(QWidget* parent, QFont& font)>;
    static void SetFontChooser(FontChooser chooser);

    explicit CFontSettingsDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnOK() override;
    void OnFont();
    void OnNoteFont();
    void OnColor(std::uint32_t& color);

    const CLogFont& GetOutlineFont() const { return outlineFont; }
    const CLogFont& GetNotesFont() const { return notesFont; }

    CExampleFontStatic* sample1 = nullptr;      // 1090
    CExampleFontStatic* sample2 = nullptr;      // 1091
    CExampleFontStatic* notesSample = nullptr;  // 1077
    QPushButton* fontButton = nullptr;          // 3
    QPushButton* noteFontButton = nullptr;      // 4
    QPushButton* bkgColor1Button = nullptr;     // 6
    QPushButton* bkgColor2Button = nullptr;     // 7
    QPushButton* notesColorButton = nullptr;    // 5

private:
    bool ChooseFont(CLogFont& font);
    void ShowSamples();

    CLogFont outlineFont;
    CLogFont notesFont;
    std::uint32_t bkgColor1 = 0;
    std::uint32_t bkgColor2 = 0;
    std::uint32_t notesBkgColor = 0;
};
