/*
 * Edits four global colours that live only in their swatch buttons between loading and OK.
 * OnInitDialog fills the swatches from the settings, OnPick changes one of them, and OnOK writes
 * all four back, so the settings stay as they were until then.
 */
#include "ColorSettingsPage.h"

#include "AppSettings.h"
#include "ColorButton.h"

#include <QFormLayout>

CColorSettingsPage::CColorSettingsPage(QWidget* parent) : CPropertyPage(kDialogId, tr("Color"), parent)
{
    auto* layout = new QFormLayout(this);
    auto add = [&](const QString& label, const char* name) {
        auto* button = new CPickColorButton(this);
        button->setObjectName(name);
        button->setMinimumSize(48, 24);
        layout->addRow(label, button);
        // The button pointer is captured by value, because the local variable is gone by the time
        // of the click.
        connect(button, &QPushButton::clicked, this, [this, button] { OnPick(button); });
        return button;
    };
    parentColor = add(tr("Color for parent items that do not match active filter"), "color1127");
    urlColor = add(tr("URL text color"), "color1128");
    urlHoverColor = add(tr("URL hover text color"), "color1129");
    customColor = add(tr("Color for calculated custom values"), "color1130");
}

void CColorSettingsPage::OnInitDialog()
{
    const CTarvikAppSettings& settings = GetAppSettings();
    parentColor->SetColor(settings.GetParentColor());
    urlColor->SetColor(settings.GetUrlColor());
    urlHoverColor->SetColor(settings.GetUrlHoverColor());
    customColor->SetColor(settings.GetCustomColor());
}

void CColorSettingsPage::OnPick(CPickColorButton* button)
{
    // The dialog works on a local copy, so cancelling leaves the swatch as it is.
    std::uint32_t color = button->GetColor();
    if (!EditColor(this, color))
        return;
    button->SetColor(color);
    SetModified();
}

void CColorSettingsPage::OnOK()
{
    CTarvikAppSettings& settings = GetAppSettings();
    settings.SetParentColor(parentColor->GetColor());
    // Both link colours go in one call, the normal one first and the hover one second.
    settings.SetUrlColors(urlColor->GetColor(), urlHoverColor->GetColor());
    settings.SetCustomColor(customColor->GetColor());
    SetModified(false);
}
