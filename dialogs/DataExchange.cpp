/*
 * Copies values between controls and variables in the direction given by storing. For combos,
 * SetComboValue leaves the stored number in properties of the combo, where GetComboValue later
 * finds it.
 */
#include "DataExchange.h"

#include "ViewFonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

void CDataExchange::Check(QCheckBox* box, bool& value) const
{
    if (storing)
        value = box->isChecked();
    else
        box->setChecked(value);
}

void CDataExchange::CheckInverted(QCheckBox* box, bool& value) const
{
    // Loading false ticks the box, and the last line turns the shown true back into false, so
    // loading leaves the flag unchanged.
    bool shown = !value;
    Check(box, shown);
    value = !shown;
}

void CDataExchange::Text(QLineEdit* edit, std::string& value) const
{
    if (storing)
        value = QStringToAnsi(edit->text());
    else
        edit->setText(AnsiToQString(value));
}

void CDataExchange::Spin(QSpinBox* spin, int& value) const
{
    if (storing)
        value = spin->value();
    else
        spin->setValue(value);
}

void CDataExchange::Combo(QComboBox* combo, int& value, int shownInstead) const
{
    if (storing)
        value = GetComboValue(combo);
    else
        SetComboValue(combo, value, shownInstead);
}

void SetComboValue(QComboBox* combo, int stored, int shownInstead)
{
    const bool covered = stored >= 0 && stored < combo->count();
    combo->setProperty("storedValue", stored);
    // With 5 entries a stored 7 is not covered: the combo shows shownInstead, but GetComboValue
    // returns 7.
    combo->setProperty("keepStored", !covered);
    combo->setCurrentIndex(covered ? stored : shownInstead);
    // Each load comes through here; the property makes sure the handler is connected only once per
    // combo.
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
