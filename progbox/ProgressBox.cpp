/*
 * Builds the progress window with fixed pixel positions and no layout; the child widgets belong to
 * their Qt parents, which delete them. The constructor draws the logos into ImageList1, where
 * SetLogo later finds its pixmaps. SetPredefinedProduct looks up a product's texts and logo number
 * by id and hands the number to SetLogo. Until one of these two has run, no logo is shown and
 * logoIndex stays at -1. Progress and text lines have no setters and are reached through the
 * public widgets.
 */
#include "ProgressBox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {

// One product's texts and its logo number, an index into kLogoColors that must stay below that
// array's length, or SetLogo falls back to 0.
struct ProductPreset {
    int prodId;
    const char* caption;
    const char* header;
    const char* primaryLabel;
    const char* secondaryLabel;
    int logo;
};

constexpr ProductPreset kProducts[] = {
    {17, "Kelsim Orvex HotSync", "Orvex", "Step:", "Item:", 2},
    {37, "Kelsim Gantrel 2 HotSync", "Gantrel 2 MSP", "Project:", "Action:", 4},
    {47, "Kelsim Tarvik HotSync", "Tarvik", "Outline File:", "Action:", 1},
    {57, "Kelsim Lindquo HotSync", "Lindquo Desktop", "Step:", "Item:", 3},
};
constexpr ProductPreset kGeneralProduct = {0, "Kelsim HotSync", "Kelsim Hotsync", "Action:", "Step:", 0};

// The logo colours: the general one, then Tarvik, Orvex, Lindquo and Gantrel.
constexpr QRgb kLogoColors[] = {0xFF5A6A7A, 0xFF1F5FAF, 0xFFE07B1A, 0xFF2E9A4A, 0xFF7A3FA0};

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromUtf8(name));
    label->move(x, y);
    // With no layout to size it, the label takes the size of its text here; a later change of text
    // needs the same call.
    label->adjustSize();
    return label;
}

// A text line: a sunken panel with bold text in the given colour.
QLabel* MakeTextPanel(QWidget* parent, const char* name, QColor color, int x, int y)
{
    auto* panel = new QLabel(parent);
    panel->setObjectName(QString::fromUtf8(name));
    panel->setGeometry(x, y, 385, 17);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    QFont font = panel->font();
    font.setBold(true);
    panel->setFont(font);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, color);
    panel->setPalette(palette);
    return panel;
}

}  // namespace

TProgressBox::TProgressBox(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("ProgressBox"));
    setWindowTitle(QStringLiteral("ProgressBox"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(kClientWidth, kClientHeight);

    for (int i = 0; i < GetImageCount(); ++i)
        ImageList1.push_back(QPixmap::fromImage(LogoImage(i)));

    HeaderPanel = new QLabel(QStringLiteral("Gantrel 2 MSP"), this);
    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    HeaderPanel->setGeometry(0, 0, kClientWidth, 42);
    HeaderPanel->setAlignment(Qt::AlignCenter);
    QFont headerFont(QStringLiteral("Arial"));
    headerFont.setBold(true);
    headerFont.setPixelSize(24);
    HeaderPanel->setFont(headerFont);
    // The selector goes by object name, so the gradient reaches this panel and not its child
    // HeaderImg; under another object name the style would be lost.
    HeaderPanel->setStyleSheet(QStringLiteral(
        "QLabel#HeaderPanel { color: palette(highlighted-text); background: qlineargradient(x1:0, y1:0, x2:1, "
        "y2:0, stop:0 palette(highlight), stop:1 palette(light)); }"));

    HeaderImg = new QLabel(HeaderPanel);
    HeaderImg->setObjectName(QStringLiteral("HeaderImg"));
    HeaderImg->setGeometry(0, 0, 57, 42);
    HeaderImg->setAlignment(Qt::AlignCenter);
    HeaderImg->setAttribute(Qt::WA_TranslucentBackground);

    PrimaryLabel = MakeLabel(this, "PrimaryLabel", "Project:", 8, 45);
    PrimaryText = MakeTextPanel(this, "PrimaryText", QColor(0, 0, 128), 8, 60);
    SecondaryLabel = MakeLabel(this, "SecondaryLabel", "Action:", 8, 81);
    SecondaryText = MakeTextPanel(this, "SecondaryText", QColor(0, 128, 0), 8, 96);

    ProgBar = new QProgressBar(this);
    ProgBar->setObjectName(QStringLiteral("ProgBar"));
    ProgBar->setGeometry(8, 128, 385, 21);
    ProgBar->setRange(0, 100);
    ProgBar->setValue(0);

    ExtraTextLabel = new QLabel(this);
    ExtraTextLabel->setObjectName(QStringLiteral("ExtraTextLabel"));
    ExtraTextLabel->setGeometry(8, 160, 385, 13);
    ExtraTextLabel->setAlignment(Qt::AlignCenter);
    ExtraTextLabel->setAttribute(Qt::WA_TranslucentBackground);
    QFont extraFont = ExtraTextLabel->font();
    extraFont.setBold(true);
    ExtraTextLabel->setFont(extraFont);
    QPalette extraPalette = ExtraTextLabel->palette();
    extraPalette.setColor(QPalette::WindowText, Qt::red);
    ExtraTextLabel->setPalette(extraPalette);
    // An explicitly hidden child stays hidden when the window is shown, so setting its text is not
    // enough to make it appear.
    ExtraTextLabel->hide();

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(160, 179, 75, 25);
    CancelBtn->hide();

    // Centres the client size on the free area of the primary screen: for 1920 x 1040 at the
    // origin the centre is (959, 519) and the window goes to (757, 411). Without a screen it is
    // not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));
}

void TProgressBox::SetPredefinedProduct(int prodId)
{
    const ProductPreset* preset = &kGeneralProduct;
    // An id without a match keeps the general preset; 47 gives "Outline File:" as the first label
    // and logo 1.
    for (const ProductPreset& p : kProducts)
        if (p.prodId == prodId)
            preset = &p;
    setWindowTitle(QString::fromUtf8(preset->caption));
    HeaderPanel->setText(QString::fromUtf8(preset->header));
    PrimaryLabel->setText(QString::fromUtf8(preset->primaryLabel));
    // "Outline File:" is wider than "Project:" and would be cut off at the old size.
    PrimaryLabel->adjustSize();
    SecondaryLabel->setText(QString::fromUtf8(preset->secondaryLabel));
    SecondaryLabel->adjustSize();
    SetLogo(preset->logo);
}

void TProgressBox::SetLogo(int index)
{
    if (index < 0 || index >= static_cast<int>(ImageList1.size()))
        index = 0;
    logoIndex = index;
    HeaderImg->setPixmap(ImageList1[static_cast<std::size_t>(index)]);
}

int TProgressBox::GetImageCount()
{
    return static_cast<int>(std::size(kLogoColors));
}

QImage TProgressBox::LogoImage(int index)
{
    QImage image(kLogoSize, kLogoSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels. The fill makes the corners transparent and turns an
    // index outside the range into a blank picture of full size.
    image.fill(Qt::transparent);
    if (index < 0 || index >= GetImageCount())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kLogoColors[index]));
    painter.drawRoundedRect(QRectF(2, 2, kLogoSize - 4, kLogoSize - 4), 8, 8);
    // Each product's mark: as many white bars as its index, the general logo a ring.
    painter.setBrush(Qt::white);
    if (index == 0) {
        // The path's default odd-even fill leaves the inner circle open, so the white lies between
        // radius 7 and 12.
        QPainterPath ring;
        ring.addEllipse(QPointF(20, 20), 12, 12);
        ring.addEllipse(QPointF(20, 20), 7, 7);
        painter.drawPath(ring);
    } else {
        // Bars and the gaps between them share one width over 28 pixels, from x = 6 to 34. Index 4
        // has 4 bars and 3 gaps, each 28 / 7 = 4 wide, with bars at 6, 14, 22 and 30.
        const double width = 28.0 / (2 * index - 1);
        for (int bar = 0; bar < index; ++bar)
            painter.drawRect(QRectF(6 + 2 * bar * width, 10, width, 20));
    }
    return image;
}
