#pragma once
// The HotSync progress box: a small fixed-size window with a product header (logo and name), two
// captioned text lines, a progress bar, an extra red text line and a Cancel button (hidden unless the
// conduit allows cancelling; it has no action of its own). The widgets carry the names of the form's
// components, so that hosts and tests find them by object name.

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressBox : public QWidget {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 404;
    static constexpr int kClientHeight = 216;
    static constexpr int kLogoSize = 40;

    explicit TProgressBox(QWidget* owner = nullptr);

    // Form caption, header text, the two labels and the logo of a product; any other id gets the
    // general presets.
    void SetPredefinedProduct(int prodId);
    // Draws logo index of ImageList1 into HeaderImg; an index outside the list draws logo 0.
    void SetLogo(int index);
    int GetLogoIndex() const { return logoIndex; }

    // The product logos, index 0 the general one.
    static int GetImageCount();
    static QImage LogoImage(int index);

    QLabel* HeaderPanel;
    QLabel* HeaderImg;
    QLabel* PrimaryLabel;
    QLabel* PrimaryText;
    QLabel* SecondaryLabel;
    QLabel* SecondaryText;
    QProgressBar* ProgBar;
    QLabel* ExtraTextLabel;
    QPushButton* CancelBtn;
    std::vector<QPixmap> ImageList1;

private:
    int logoIndex = -1;
};
