/*
 * Lets the user try out two fonts and three background colours on samples before they take effect.
 * OnInitDialog copies the application's values into the page's fields, the buttons change only
 * those copies, and OnOK writes them back. The samples hold pointers to the page's colour fields,
 * so a new colour needs just a repaint, while fonts are handed to them by ShowSamples.
 */
#include "FontSettingsDlg.h"

#include "AppSettings.h"
#include "ColorButton.h"
#include "QtPaintSurface.h"
#include "ViewFonts.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>

namespace {

// Empty until SetFontChooser is called; ChooseFont then falls back to Qt's own font dialog. The
// slot is shared by all pages.
CFontSettingsDlg::FontChooser& FontChooserSlot()
{
    static CFontSettingsDlg::FontChooser chooser;
    return chooser;
}

}  // namespace

// Keeps the pointer, not the colour, so the variable behind it must live as long as the sample is
// painted.
CExampleFontStatic::CExampleFontStatic(const QString& text, const std::uint32_t* color, QWidget* parent)
    : QLabel(text, parent), color(color)
{
    setFrameShape(QFrame::StyledPanel);
    setAlignment(Qt::AlignCenter);
    setMinimumHeight(40);
}

void CExampleFontStatic::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLabel opens its own on the same widget; two at
        // once are not allowed. The background has to come first, or it would cover the text.
        QPainter painter(this);
        painter.fillRect(contentsRect(), ToQColor(*color));
    }
    QLabel::paintEvent(event);
}

void CFontSettingsDlg::SetFontChooser(FontChooser chooser)
{
    FontChooserSlot() = std::move(chooser);
}

CFontSettingsDlg::CFontSettingsDlg(QWidget* parent) : CPropertyPage(kDialogId, tr("Fonts"), parent)
{
    sample1 = new CExampleFontStatic(tr("Font for Outline Text"), &bkgColor1, this);
    sample2 = new CExampleFontStatic(tr("Font for Outline Text"), &bkgColor2, this);
    notesSample = new CExampleFontStatic(tr("Font for Notes"), &notesBkgColor, this);
    fontButton = new QPushButton(tr("&Font..."), this);
    noteFontButton = new QPushButton(tr("&Note Font..."), this);
    bkgColor1Button = new QPushButton(tr("&Bkg Color 1..."), this);
    bkgColor2Button = new QPushButton(tr("Bkg Color &2..."), this);
    notesColorButton = new QPushButton(tr("Note &Color..."), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(sample1, 0, 0);
    grid->addWidget(fontButton, 0, 1);
    grid->addWidget(bkgColor1Button, 0, 2);
    grid->addWidget(sample2, 1, 0);
    grid->addWidget(bkgColor2Button, 1, 2);
    grid->addWidget(notesSample, 2, 0);
    grid->addWidget(noteFontButton, 2, 1);
    grid->addWidget(notesColorButton, 2, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);

    connect(fontButton, &QPushButton::clicked, this, &CFontSettingsDlg::OnFont);
    connect(noteFontButton, &QPushButton::clicked, this, &CFontSettingsDlg::OnNoteFont);
    connect(bkgColor1Button, &QPushButton::clicked, this, [this] { OnColor(bkgColor1); });
    connect(bkgColor2Button, &QPushButton::clicked, this, [this] { OnColor(bkgColor2); });
    connect(notesColorButton, &QPushButton::clicked, this, [this] { OnColor(notesBkgColor); });
}

void CFontSettingsDlg::OnInitDialog()
{
    const CTarvikAppFonts& fonts = GetAppFonts();
    outlineFont = fonts.GetOutlineFont();
    notesFont = fonts.GetNotesFont();
    const CTarvikAppSettings& settings = GetAppSettings();
    bkgColor1 = settings.GetBkgColor1();
    bkgColor2 = settings.GetBkgColor2();
    notesBkgColor = settings.GetNotesBkgColor();
    ShowSamples();
}

void CFontSettingsDlg::ShowSamples()
{
    const QFont outline = MakeQFont(outlineFont);
    sample1->setFont(outline);
    sample2->setFont(outline);
    notesSample->setFont(MakeQFont(notesFont));
    // After a colour change the fonts are the same as before and setFont alone would not repaint,
    // hence the explicit updates.
    sample1->update();
    sample2->update();
    notesSample->update();
}

// Works on a copy, so a cancelled dialog leaves the font, the samples and the modified state as
// they were. The caller passes the field to change: the outline font, shown on two samples, or the
// notes font.
bool CFontSettingsDlg::ChooseFont(CLogFont& font)
{
    QFont chosen = MakeQFont(font);
    bool accepted = false;
    if (FontChooserSlot()) {
        accepted = FontChooserSlot()(this, chosen);
    } else {
        chosen = QFontDialog::getFont(&accepted, chosen, this);
    }
    if (!accepted)
        return false;
    font = MakeLogFont(chosen);
    ShowSamples();
    SetModified();
    return true;
}

void CFontSettingsDlg::OnFont()
{
    ChooseFont(outlineFont);
}

void CFontSettingsDlg::OnNoteFont()
{
    ChooseFont(notesFont);
}

// The reference is to one of the three colour fields, the same one its sample reads when painting.
void CFontSettingsDlg::OnColor(std::uint32_t& color)
{
    if (!EditColor(this, color))
        return;
    SetModified();
    ShowSamples();
}

// Writes all five values, changed or not, and then marks the page as unmodified.
void CFontSettingsDlg::OnOK()
{
    GetAppFonts().SetOutlineFont(outlineFont);
    GetAppSettings().SetNotesBkgColor(notesBkgColor);
    GetAppFonts().SetNotesFont(notesFont);
    GetAppSettings().SetBkgColors(bkgColor1, bkgColor2);
    SetModified(false);
}
