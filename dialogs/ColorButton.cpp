/*
 * Lets the user pick a colour, through an installed chooser or else Qt's dialog, and draws buttons
 * that show a colour as a swatch.
 */
#include "ColorButton.h"

#include "QtPaintSurface.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

ColorChooser& ColorChooserSlot()
{
    // Empty until SetColorChooser fills it; installing an empty chooser brings Qt's dialog back.
    static ColorChooser chooser;
    return chooser;
}

}  // namespace

bool PickColor(QWidget* parent, std::uint32_t& color)
{
    if (ColorChooserSlot())
        return ColorChooserSlot()(parent, color);
    const QColor chosen = QColorDialog::getColor(ToQColor(color), parent);
    // A cancelled dialog returns an invalid colour; the caller's value is then left alone.
    if (!chosen.isValid())
        return false;
    color = FromQColor(chosen);
    return true;
}

void SetColorChooser(ColorChooser chooser)
{
    ColorChooserSlot() = std::move(chooser);
}

bool EditColor(QWidget* parent, std::uint32_t& color)
{
    // Works on a copy, so true means a really different colour: picking the current one again
    // counts as no change.
    std::uint32_t chosen = color;
    if (!PickColor(parent, chosen) || chosen == color)
        return false;
    color = chosen;
    return true;
}

void CSwatchButton::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are removed so that only the bevel is drawn; the swatch leaves a 2-pixel edge
    // of it visible.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    painter.fillRect(rect().adjusted(2, 2, -2, -2), ToQColor(GetSwatchColor()));
}

void CPickColorButton::SetColor(std::uint32_t value)
{
    color = value;
    update();
}

CColorButton::CColorButton(RowColor rowColor, QWidget* parent) : CSwatchButton(parent), rowColor(std::move(rowColor)) {}

void CColorButton::SetRow(int value)
{
    row = value;
    update();
}

std::uint32_t CColorButton::GetSwatchColor() const
{
    // A negative row or a missing callback shows colour 0, and the callback is not called.
    return row < 0 || !rowColor ? 0 : rowColor(row);
}
