#pragma once
// Owner-drawn colour swatches: a push-button frame filled with a colour, 2 pixels in from the frame.
// CPickColorButton shows a colour of its own; CColorButton shows the colour of one row of a list page.
// PickColor opens the colour dialog; tests replace it.

#include <QPushButton>

#include <cstdint>
#include <functional>

// The colour dialog, started with color; true with the chosen colour in place, false when cancelled.
using ColorChooser = std::function<bool(QWidget* parent, std::uint32_t& color)>;
bool PickColor(QWidget* parent, std::uint32_t& color);
// Replaces the colour dialog (tests); empty restores it.
void SetColorChooser(ColorChooser chooser);

// Opens the colour dialog with color; true only when the user picked a different colour, now in color.
bool EditColor(QWidget* parent, std::uint32_t& color);

class CSwatchButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    // The colour the swatch is filled with (0x00BBGGRR).
    virtual std::uint32_t GetSwatchColor() const = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CPickColorButton : public CSwatchButton {
    Q_OBJECT
public:
    explicit CPickColorButton(QWidget* parent = nullptr) : CSwatchButton(parent) {}
    std::uint32_t GetColor() const { return color; }
    void SetColor(std::uint32_t value);
    std::uint32_t GetSwatchColor() const override { return color; }

private:
    std::uint32_t color = 0;
};

class CColorButton : public CSwatchButton {
    Q_OBJECT
public:
    // rowColor gives the colour of a row (-1 for none).
    using RowColor = std::function<std::uint32_t(int row)>;
    CColorButton(RowColor rowColor, QWidget* parent = nullptr);
    int GetRow() const { return row; }
    void SetRow(int value);
    std::uint32_t GetSwatchColor() const override;

private:
    RowColor rowColor;
    int row = -1;
};
