/*
 * Collects a search from the user and passes it to an IFindTarget; no searching is done here.
 * Handlers first copy the controls into the fields with ReadControls and then call the target with
 * those fields. settingsChanged links the steps: while it is true, the next Find Next or Replace
 * starts over with FindFirst, otherwise it goes on from the last hit. The Replace dialog reuses
 * the Find dialog's grid, button column and fields, and adds its own row and two buttons.
 */
#include "FindReplaceDialogs.h"

#include "DialogHelp.h"
#include "Profile.h"
#include "ViewFonts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kSection = "Find";

}  // namespace

CFindDlg::CFindDlg(IFindTarget& target, QWidget* parent) : QDialog(parent), target(target)
{
    setObjectName("findDialog");
    setWindowTitle(tr("Find"));
    // One key for both dialogs: the Replace dialog is a Find dialog with a topic of its own.
    InstallHelpKey(*this, [this] { return dynamic_cast<CReplaceDlg*>(this) != nullptr ? CReplaceDlg::kDialogId : kDialogId; });
    // Row 1 stays empty here; CReplaceDlg puts its replacement text there. The options therefore
    // sit in row 2 and the button column spans three rows.
    grid = new QGridLayout(this);
    auto* label = new QLabel(tr("Fi&nd what:"));
    findEdit = new QLineEdit;
    findEdit->setObjectName("findText");
    label->setBuddy(findEdit);
    grid->addWidget(label, 0, 0);
    grid->addWidget(findEdit, 0, 1);
    matchCaseBox = new QCheckBox(tr("Match &case"));
    matchCaseBox->setObjectName("matchCase");
    notesBox = new QCheckBox(tr("Search in &notes"));
    notesBox->setObjectName("searchInNotes");
    upBox = new QCheckBox(tr("Search &up"));
    upBox->setObjectName("searchUp");
    auto* options = new QVBoxLayout;
    options->addWidget(matchCaseBox);
    options->addWidget(notesBox);
    options->addWidget(upBox);
    grid->addLayout(options, 2, 0, 1, 2);
    buttons = new QVBoxLayout;
    findNextButton = new QPushButton(tr("&Find Next"));
    findNextButton->setObjectName("findNext");
    findNextButton->setDefault(true);
    findNextButton->setAutoDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName("cancel");
    // An auto-default button takes over Enter while it has the focus; switched off here, Enter
    // stays with Find Next.
    cancel->setAutoDefault(false);
    buttons->addWidget(findNextButton);
    buttons->addWidget(cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);

    // The three options as the profile keeps them.
    matchCase = GetProfileInt(kSection, "MatchCase", 0) != 0;
    // Searching the notes is on when the profile has no value yet; the other two options start
    // off.
    searchInNotes = GetProfileInt(kSection, "SearchInNotes", 1) != 0;
    searchUp = GetProfileInt(kSection, "SearchUp", 0) != 0;
    matchCaseBox->setChecked(matchCase);
    notesBox->setChecked(searchInNotes);
    upBox->setChecked(searchUp);

    // textEdited reports only the user's typing, so the setText in ShowFields does not start a
    // search.
    connect(findEdit, &QLineEdit::textEdited, this, [this] { OnFindTextChanged(); });
    connect(findNextButton, &QPushButton::clicked, this, [this] { OnFindNext(); });
    connect(matchCaseBox, &QCheckBox::clicked, this, [this] { OnMatchCase(); });
    connect(notesBox, &QCheckBox::clicked, this, [this] { OnSearchOption(); });
    connect(upBox, &QCheckBox::clicked, this, [this] { OnSearchOption(); });
    // Cancel goes through OnOK as well, so the dialog has no way here to discard the options.
    connect(cancel, &QPushButton::clicked, this, [this] { OnOK(); });
}

// Only the text is copied, since the constructor has already set the check boxes. It is left
// selected so that typing replaces it. The method is not virtual: a Replace dialog must be called
// through its own type to fill both boxes.
void CFindDlg::ShowFields()
{
    findEdit->setText(AnsiToQString(findText));
    findEdit->selectAll();
}

void CFindDlg::ReadControls()
{
    findText = QStringToAnsi(findEdit->text());
    matchCase = matchCaseBox->isChecked();
    searchInNotes = notesBox->isChecked();
    searchUp = upBox->isChecked();
}

// Repaints only when the state changes, so typing on without a hit does not set the palette again
// at each key.
void CFindDlg::SetNotFound(bool value)
{
    if (value == notFound)
        return;
    notFound = value;
    QPalette p = findEdit->palette();
    if (notFound) {
        p.setColor(QPalette::Base, QColor(240, 0, 0));
        p.setColor(QPalette::Text, Qt::white);
    } else {
        // A default-constructed palette drops both colours at once and lets the box follow the
        // application's again.
        p = QPalette();
    }
    findEdit->setPalette(p);
    findEdit->update();
}

void CFindDlg::OnFindTextChanged()
{
    ReadControls();
    if (findText.empty())
        return;
    // The last argument is false so that typing does not raise the question whether to wrap; the
    // buttons pass true. Direction is handed over as forward, hence the negated searchUp.
    const bool found = target.FindIncremental(findText, matchCase, searchInNotes, !searchUp, false);
    // The hit is shown in the outline window; typing goes on here.
    activateWindow();
    findEdit->setFocus();
    SetNotFound(!found);
    // The incremental hit does not count as a started search: the next Find Next calls FindFirst
    // with the complete text.
    settingsChanged = true;
}

void CFindDlg::OnFindNext()
{
    ReadControls();
    if (findText.empty())
        return;
    // The flag is cleared only by a hit. After typing "abc", the first click calls FindFirst; if
    // that returns true, the second click calls FindNext, if false, the second click calls
    // FindFirst again.
    if (settingsChanged)
        settingsChanged = !target.FindFirst(findText, matchCase, searchInNotes, !searchUp, true);
    else
        target.FindNext(true);
}

void CFindDlg::OnMatchCase()
{
    ReadControls();
    WriteProfileInt(kSection, "MatchCase", matchCase ? 1 : 0);
}

void CFindDlg::OnSearchOption()
{
    ReadControls();
    WriteProfileInt(kSection, "SearchInNotes", searchInNotes ? 1 : 0);
    WriteProfileInt(kSection, "SearchUp", searchUp ? 1 : 0);
    // A changed direction or scope makes the next click start a new search instead of continuing
    // the old one.
    settingsChanged = true;
}

void CFindDlg::OnOK()
{
    ReadControls();
    WriteProfileInt(kSection, "MatchCase", matchCase ? 1 : 0);
    accept();
}

void CFindDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape closes like the close button (the options are kept).
    if (event->key() == Qt::Key_Escape) {
        // QDialog itself would answer Escape with reject(); this way the dialog ends as accepted.
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- CReplaceDlg ----

CReplaceDlg::CReplaceDlg(IFindTarget& target, QWidget* parent) : CFindDlg(target, parent)
{
    setObjectName("replaceDialog");
    setWindowTitle(tr("Replace"));
    // Nothing has been found yet, so the first Replace has to search before there is a selection
    // to replace.
    settingsChanged = true;
    auto* label = new QLabel(tr("Re&place with:"));
    replaceEdit = new QLineEdit;
    replaceEdit->setObjectName("replaceText");
    label->setBuddy(replaceEdit);
    grid->addWidget(label, 1, 0);
    grid->addWidget(replaceEdit, 1, 1);
    auto* replace = new QPushButton(tr("&Replace"));
    replace->setObjectName("replace");
    replace->setAutoDefault(false);
    auto* replaceAll = new QPushButton(tr("Replace &All"));
    replaceAll->setObjectName("replaceAll");
    replaceAll->setAutoDefault(false);
    // The replacement box is created after the base class's controls and would otherwise come last
    // in the tab order.
    setTabOrder(findEdit, replaceEdit);
    setTabOrder(replaceEdit, matchCaseBox);
    // Positions 1 and 2 lie between Find Next (0) and Cancel, which moves down.
    buttons->insertWidget(1, replace);
    buttons->insertWidget(2, replaceAll);
    connect(replace, &QPushButton::clicked, this, [this] { OnReplace(); });
    connect(replaceAll, &QPushButton::clicked, this, [this] { OnReplaceAll(); });
    connect(replaceEdit, &QLineEdit::textChanged, this, [this] { ReadReplace(); });
}

void CReplaceDlg::ShowFields()
{
    CFindDlg::ShowFields();
    replaceEdit->setText(AnsiToQString(replaceText));
}

void CReplaceDlg::ReadReplace()
{
    replaceText = QStringToAnsi(replaceEdit->text());
}

// Replaces the current hit and moves to the next one. With a new search text, the first click
// finds a hit, replaces it and selects the next; later clicks skip FindFirst and replace what the
// last FindNext selected. If FindFirst finds nothing, the outline is left alone and the flag stays
// set.
void CReplaceDlg::OnReplace()
{
    ReadControls();
    ReadReplace();
    if (findText.empty())
        return;
    if (settingsChanged) {
        if (!target.FindFirst(findText, matchCase, searchInNotes, !searchUp, true))
            return;
        settingsChanged = false;
    }
    target.ReplaceSelection(findText, replaceText);
    target.FindNext(true);
}

// Needs no earlier search and ignores the direction; settingsChanged is neither read nor altered.
void CReplaceDlg::OnReplaceAll()
{
    ReadControls();
    ReadReplace();
    if (!findText.empty())
        target.ReplaceAll(findText, replaceText, matchCase, searchInNotes);
}
