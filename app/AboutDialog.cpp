/*
 * Builds the About box in the constructor: text labels, an optional product link and a read-only
 * acknowledgements field, arranged in nested layouts. The getters read back what the labels hold,
 * so they return display text rather than the raw version constants. The link's address comes from
 * the profile, with a built-in default, and a click on it goes through OpenWebAddressOrTell.
 */
#include "AboutDialog.h"

#include "DesktopOpen.h"
#include "DialogUnits.h"
#include "Profile.h"
#include "ProgramIcon.h"
#include "UpdateCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr const char* kDefaultProductPage = "https://www.kelsim.com/tarvik/";
constexpr const char* kRightsNotice = "Copyright (C) Kelsim Software";
constexpr const char* kRightsReserved = "All rights reserved.";
constexpr const char* kAcknowledgements =
    "Tarvik is a trademark of Kelsim Software. Palm, Palm OS and HotSync are trademarks of their owners.\r\n"
    "\r\n"
    "This program uses the Qt toolkit (LGPL 3), the pugixml library (MIT licence) and the Hunspell spelling "
    "library (LGPL/MPL), each under the terms of its licence.";

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Kelsim Tarvik"));

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    auto* name = new QLabel(QStringLiteral("Kelsim Tarvik"), this);
    // The trailing space is part of the label, so GetVersionText returns it too.
    version = new QLabel(QStringLiteral("Version %1 ").arg(QLatin1String(ProgramVersion::versionText)), this);
    build = new QLabel(QStringLiteral("Build %1").arg(QLatin1String(ProgramVersion::buildText)), this);
    auto* rights = new QLabel(QLatin1String(kRightsNotice), this);
    auto* reserved = new QLabel(QLatin1String(kRightsReserved), this);

    // The product page is a setting; only a web address becomes a link.
    const QUrl url = WebAddressUrl(GetProfileString("Settings", "ProductPage", kDefaultProductPage));
    link = new QLabel(this);
    if (url.isValid()) {
        // The target uses the fully encoded address and the visible text the readable one. Both
        // are HTML-escaped, since a quote or ampersand from the setting would otherwise break the
        // markup.
        link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                                                 url.toString().toHtmlEscaped()));
        link->setTextFormat(Qt::RichText);
        // QLabel does not open links itself by default; it emits the href, here the encoded
        // address.
        connect(link, &QLabel::linkActivated, this, [](const QString& address) {
            OpenWebAddressOrTell(address.toStdString(), "The product page");
        });
    }

    acknowledgements = new QPlainTextEdit(QLatin1String(kAcknowledgements), this);
    acknowledgements->setReadOnly(true);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(version), static_cast<QWidget*>(build),
                       static_cast<QWidget*>(rights), static_cast<QWidget*>(reserved), static_cast<QWidget*>(link)})
        texts->addWidget(w);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    top->addWidget(ok, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(acknowledgements, 1);
    // The box's own size (257 x 142 units), never narrower, so the title bar shows its caption whole.
    const QSize size = DialogUnitsToPixels(*this, 257, 142);
    setMinimumWidth(size.width());
    // The height may exceed 142 units when the layout's hint is taller, and the user can still
    // shrink it; only the width has a floor.
    resize(size.expandedTo(sizeHint()));
}

QString CAboutDlg::GetVersionText() const { return version->text(); }
QString CAboutDlg::GetBuildText() const { return build->text(); }
// Returns the whole anchor markup, or an empty string when the address was not valid.
QString CAboutDlg::GetProductLink() const { return link->text(); }
