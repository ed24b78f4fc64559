/*
 * Edits two printer fonts and five printing switches on one page, each held in its own way until
 * OK. The fonts are copied out of the application fonts into outlineFont and notesFont, and the
 * font buttons change only those copies, while the switches live in their check boxes. OnOK writes
 * both kinds back, so leaving without it keeps the stored settings as they were. ChooseFont is the
 * path by which a user's font gets in: it converts the font, redraws both samples and marks the
 * page modified.
 */
#include "PrintOptionsDlg.h"

#include "AppSettings.h"
#include "PrintGeometry.h"
#include "ViewFonts.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Rounds to the nearest whole point, for the label only: a size of 11.52 reads as "12 pt" while
// the font itself keeps its fraction.
QString SampleText(const CLogFont& font)
{
    const QFont shown = PrinterFontForDialog(font);
    // Hundredths of an inch come back as fractions of a point: the sample shows whole points.
    return QStringLiteral("%1 %2 pt").arg(shown.family()).arg(qRound(shown.pointSizeF()));
}

}  // namespace

CPrintOptionsDlg::CPrintOptionsDlg(QWidget* parent) : CPropertyPage(kDialogId, tr("Printing"), parent)
{
    setObjectName("printOptionsPage");

    auto* fonts = new QGroupBox(tr("Fonts"), this);
    auto* grid = new QGridLayout(fonts);
    outlineSample = new QLabel(fonts);
    outlineSample->setObjectName("sample1076");
    outlineSample->setFrameShape(QFrame::StyledPanel);
    outlineSample->setMinimumHeight(40);
    notesSample = new QLabel(fonts);
    notesSample->setObjectName("sample1077");
    notesSample->setFrameShape(QFrame::StyledPanel);
    notesSample->setMinimumHeight(40);
    fontButton = new QPushButton(tr("&Font..."), fonts);
    noteFontButton = new QPushButton(tr("&Note Font..."), fonts);
    grid->addWidget(outlineSample, 0, 0);
    grid->addWidget(fontButton, 0, 1);
    grid->addWidget(notesSample, 1, 0);
    grid->addWidget(noteFontButton, 1, 1);
    grid->setColumnStretch(0, 1);

    includeNotes = new QCheckBox(tr("&Include notes"), this);
    // The doubled ampersand shows as one; the single one before it marks the shortcut key.
    blackAndWhite = new QCheckBox(tr("Print in &Black && White"), this);
    onlyOutlineColumn = new QCheckBox(tr("&Only print the Outline column"), this);
    pageNumbers = new QCheckBox(tr("Include &page numbers"), this);
    filterName = new QCheckBox(tr("Inclu&de filter name"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fonts);
    for (QCheckBox* box : {includeNotes, blackAndWhite, onlyOutlineColumn, pageNumbers, filterName}) {
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { SetModified(); });
    }
    layout->addStretch(1);
    connect(fontButton, &QPushButton::clicked, this, &CPrintOptionsDlg::OnFont);
    connect(noteFontButton, &QPushButton::clicked, this, &CPrintOptionsDlg::OnNoteFont);

    // Has to stay last: it runs OnInitDialog, which writes to the labels and check boxes made
    // above. The call made later by a sheet then finds the page created and loads nothing again.
    EnsureCreated();
}

void CPrintOptionsDlg::OnInitDialog()
{
    const CTarvikAppFonts& fonts = GetAppFonts();
    outlineFont = fonts.GetPrinterFont();
    notesFont = fonts.GetPrinterNotesFont();
    UpdateData(false);
    ShowSamples();
}

void CPrintOptionsDlg::DoDataExchange(CDataExchange& dx)
{
    using Settings = CTarvikAppSettings;
    Settings& settings = GetAppSettings();
    dx.Check(includeNotes, settings, &Settings::GetPrintNotes, &Settings::SetPrintNotes);
    dx.Check(blackAndWhite, settings, &Settings::GetBWPrinter, &Settings::SetBWPrinter);
    dx.Check(onlyOutlineColumn, settings, &Settings::GetOnlyPrintOutlineColumn, &Settings::SetOnlyPrintOutlineColumn);
    dx.Check(pageNumbers, settings, &Settings::GetPrintPageNumbers, &Settings::SetPrintPageNumbers);
    dx.Check(filterName, settings, &Settings::GetPrintFilterName, &Settings::SetPrintFilterName);
}

void CPrintOptionsDlg::ShowSamples()
{
    outlineSample->setFont(PrinterFontForDialog(outlineFont));
    outlineSample->setText(SampleText(outlineFont));
    notesSample->setFont(PrinterFontForDialog(notesFont));
    notesSample->setText(SampleText(notesFont));
}

// Changes the caller's font in place and leaves it alone on cancel. The font goes through a QFont
// and back, because QFontDialog knows nothing of CLogFont.
bool CPrintOptionsDlg::ChooseFont(CLogFont& font, QLabel* /*sample*/)
{
    QFont chosen = PrinterFontForDialog(font);
    bool accepted = false;
    if (fontChooser) {
        accepted = fontChooser(this, chosen);
    } else {
        chosen = QFontDialog::getFont(&accepted, chosen, this);
    }
    if (!accepted)
        return false;
    font = MakePrinterLogFont(chosen);
    ShowSamples();
    SetModified();
    return true;
}

void CPrintOptionsDlg::OnFont()
{
    ChooseFont(outlineFont, outlineSample);
}

void CPrintOptionsDlg::OnNoteFont()
{
    ChooseFont(notesFont, notesSample);
}

void CPrintOptionsDlg::OnOK()
{
    // Both fonts are stored together, also when only one was changed.
    GetAppFonts().SetPrinterFonts(outlineFont, notesFont);
    UpdateData(true);
    SetModified(false);
}
