#include "PropertyPage.h"

#include <QComboBox>
#include <QKeyEvent>

namespace {

std::function<void(int)>& HelpHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

}  // namespace

CPropertyPage::CPropertyPage(int dialogId, const QString& caption, QWidget* parent) : QWidget(parent), dialogId(dialogId)
{
    setWindowTitle(caption);
}

void CPropertyPage::EnsureCreated()
{
    if (created)
        return;
    created = true;
    loading = true;
    OnInitDialog();
    loading = false;
}

void CPropertyPage::SetModified(bool on)
{
    if (loading)
        return;
    modified = on;
    if (on)
        emit Modified();
}

void CPropertyPage::SetHelpHandler(std::function<void(int)> handler)
{
    HelpHandler() = std::move(handler);
}

void CPropertyPage::ShowHelp(int topic)
{
    if (HelpHandler())
        HelpHandler()(topic);
}

void CPropertyPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(dialogId);
        return;
    }
    QWidget::keyPressEvent(event);
}

void SetComboValue(QComboBox* combo, int stored, int shownInstead)
{
    const bool covered = stored >= 0 && stored < combo->count();
    combo->setProperty("storedValue", stored);
    combo->setProperty("keepStored", !covered);
    combo->setCurrentIndex(covered ? stored : shownInstead);
    if (!combo->property("valueTracked").toBool()) {
        combo->setProperty("valueTracked", true);
        // Only a pick by the user replaces a value the entries do not cover.
        QObject::connect(combo, &QComboBox::activated, combo, [combo] { combo->setProperty("keepStored", false); });
    }
}

int GetComboValue(const QComboBox* combo)
{
    const QVariant stored = combo->property("storedValue");
    if (stored.isValid() && (combo->property("keepStored").toBool() || combo->currentIndex() < 0))
        return stored.toInt();
    return std::max(combo->currentIndex(), 0);
}
