#pragma once
// The "Printing" page (dialog 150): the printer fonts for item text and notes, each with a sample and a
// font button, and the five printing options. A page of the global settings sheet; it stands alone too,
// so it loads its values as soon as it is made.

#include "AppFonts.h"
#include "PropertyPage.h"

#include <functional>

class QCheckBox;
class QFont;
class QLabel;
class QPushButton;

class CPrintOptionsDlg : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 150;
    // The font dialog: the chosen font in place; false when cancelled.
    using FontChooser = std::function<bool(QWidget* parent, QFont& font)>;

    explicit CPrintOptionsDlg(QWidget* parent = nullptr);

    // Copies of the printer fonts and the five options into the controls.
    void OnInitDialog() override;
    // The printer fonts, then the five options.
    void OnOK() override;
    void DoDataExchange(CDataExchange& dx) override;

    // Replaces the font dialog (tests); empty restores it.
    void SetFontChooser(FontChooser chooser) { fontChooser = std::move(chooser); }
    void OnFont();
    void OnNoteFont();

    const CLogFont& GetOutlineFont() const { return outlineFont; }
    const CLogFont& GetNotesFont() const { return notesFont; }

    QLabel* outlineSample = nullptr;   // 1076
    QLabel* notesSample = nullptr;     // 1077
    QPushButton* fontButton = nullptr;      // 3
    QPushButton* noteFontButton = nullptr;  // 4
    QCheckBox* includeNotes = nullptr;      // 1064
    QCheckBox* blackAndWhite = nullptr;     // 1065
    QCheckBox* onlyOutlineColumn = nullptr; // 1066
    QCheckBox* pageNumbers = nullptr;       // 1067
    QCheckBox* filterName = nullptr;        // 1095

private:
    bool ChooseFont(CLogFont& font, QLabel* sample);
    void ShowSamples();

    CLogFont outlineFont;
    CLogFont notesFont;
    FontChooser fontChooser;
};
