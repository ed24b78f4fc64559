// The parts of the spell checker that work on editors and show windows: checking as you type, the
// interactive check with its dialog, and the two option dialogs.

#include "SpellChecker.h"

#include "EditTextMap.h"
#include "HyperLinkColorizer.h"
#include "PathMacros.h"
#include "Services.h"
#include "StringTable.h"
#include "ViewFonts.h"
#include "ViewStringIds.h"
#include "WordBreaks.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <vector>

namespace {

using namespace ViewStringId;

// Shows a message through the prompt service, with the default PromptStyle except for the icon.
// Callers here ignore the answer, and pass id 0 where the text is put together on the spot instead
// of loaded.
PromptAnswer Tell(unsigned id, const std::string& text, PromptIcon icon)
{
    PromptStyle style;
    style.icon = icon;
    return GetPrompt().Ask(id, text, style);
}

// True, after telling the user, when there is no checker to work with.
bool TellIfMissing(const CSpellChecker& checker)
{
    if (checker.IsCreated())
        return false;
    Tell(idSpellCheckerMissing, LoadString(idSpellCheckerMissing), PromptIcon::warning);
    return true;
}

// Adds OK and Cancel below what the dialog holds and runs it; true on OK.
bool ExecOkCancel(QDialog& dialog, QVBoxLayout& layout)
{
    // The button box goes to the end of the layout, so callers add all their own widgets before
    // the call. Their widgets still exist after it returns, so the entered values can be read from
    // them then.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(buttons);
    return dialog.exec() == QDialog::Accepted;
}

// The check dialog: the word, what to change it to, the suggestions and the six choices.
class CSpellCheckDialog : public QDialog {
public:
    // Builds the dialog for one issue. The six buttons, Cancel included, all end it with accept()
    // after filling in decision, so a rejected result means that the user closed it another way,
    // such as with Esc, and decision was never set.
    CSpellCheckDialog(const CSpellIssue& issue, const std::vector<std::string>& suggestions, QWidget* parent)
        : QDialog(parent)
    {
        setWindowTitle(tr("Spelling"));
        setObjectName("spellCheckDialog");
        auto* grid = new QGridLayout(this);
        // A non-empty correction marks an auto-correct finding instead of an unknown word. It
        // changes the label here and turns the Add button off below.
        grid->addWidget(new QLabel(issue.correction.empty() ? tr("Not in dictionary:") : tr("Auto-correct:")), 0, 0);
        auto* word = new QLineEdit(AnsiToQString(issue.word));
        word->setReadOnly(true);
        grid->addWidget(word, 0, 1);
        auto* changeLabel = new QLabel(tr("Change &to:"));
        grid->addWidget(changeLabel, 1, 0);
        changeTo = new QLineEdit;
        changeTo->setObjectName("changeTo");
        changeLabel->setBuddy(changeTo);
        grid->addWidget(changeTo, 1, 1);
        auto* listLabel = new QLabel(tr("Suggestio&ns:"));
        grid->addWidget(listLabel, 2, 0, Qt::AlignTop);
        list = new QListWidget;
        list->setObjectName("suggestions");
        listLabel->setBuddy(list);
        for (const std::string& s : suggestions)
            list->addItem(AnsiToQString(s));
        grid->addWidget(list, 2, 1);
        if (!suggestions.empty()) {
            // The field is filled by hand here because the list is connected to it only further
            // down; selecting the first row does not reach it yet.
            list->setCurrentRow(0);
            changeTo->setText(AnsiToQString(suggestions.front()));
        } else {
            // Without suggestions the field starts with the word itself, ready to be edited.
            // Pressing Change at once then puts the same word back, a case that CheckTextControl
            // steps over.
            changeTo->setText(AnsiToQString(issue.word));
        }
        // Picking a suggestion copies it into the field. The buttons read only the field, so
        // whatever the user types after picking wins over the list.
        connect(list, &QListWidget::currentTextChanged, changeTo, &QLineEdit::setText);
        auto* buttons = new QVBoxLayout;
        // Makes one button for one action. The inner lambda copies action because that parameter
        // is gone by the time of the click, while the outer lambda may hold references as it is
        // used only inside the constructor.
        const auto add = [&](const QString& text, CSpellDecision::Action action) {
            auto* button = new QPushButton(text);
            // The name carries the number of the action, so reordering the enumeration changes the
            // object names by which the buttons can be found.
            button->setObjectName(QStringLiteral("spellAction%1").arg(static_cast<int>(action)));
            buttons->addWidget(button);
            connect(button, &QPushButton::clicked, this, [this, action] {
                decision.action = action;
                decision.replacement = QStringToAnsi(changeTo->text());
                accept();
            });
            return button;
        };
        add(tr("&Change"), CSpellDecision::change)->setDefault(true);
        add(tr("Change A&ll"), CSpellDecision::changeAll);
        add(tr("&Ignore"), CSpellDecision::ignore);
        add(tr("I&gnore All"), CSpellDecision::ignoreAll);
        // Adding to a dictionary is offered only for words that are not in one; for an
        // auto-correct finding the button stays disabled.
        add(tr("&Add"), CSpellDecision::add)->setEnabled(issue.correction.empty());
        add(tr("Cancel"), CSpellDecision::cancel);
        buttons->addStretch();
        grid->addLayout(buttons, 0, 2, 3, 1);
    }

    // The result, to be read after exec() returned Accepted. The replacement is filled in for each
    // action, but CheckTextControl uses it only for change and changeAll.
    CSpellDecision decision;

private:
    QLineEdit* changeTo = nullptr;
    QListWidget* list = nullptr;
};

// Selects a range given in bytes of the map's text. Both ends are converted separately, since a
// byte count is not a count of editor positions once a character takes several bytes. The map has
// to be built from the text the editor holds now. The selection matters beyond showing the word:
// CheckTextControl replaces it through insertText.
void SelectBytes(QPlainTextEdit* edit, const CEditTextMap& map, std::size_t start, std::size_t length)
{
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(map.ToPosition(static_cast<int>(start)));
    cursor.setPosition(map.ToPosition(static_cast<int>(start + length)), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
}

// The check boxes of an options dialog, each tied to one flag of the options.
class COptionBoxes {
public:
    // The text is the untranslated label; the constructor passes it through tr(). The member
    // pointer lets one loop load and store whichever flags a dialog lists.
    struct Box {
        bool CSpellOptions::*member;
        const char* text;
    };
    // Adds a check box to the layout for each entry, in list order, set from the current options.
    // The entries are copied into boxes because the braced list ends with the constructor call,
    // while Store needs them later.
    COptionBoxes(QVBoxLayout& layout, const CSpellOptions& options, std::initializer_list<Box> list) : boxes(list)
    {
        for (const Box& box : boxes) {
            auto* check = new QCheckBox(QObject::tr(box.text));
            check->setChecked(options.*box.member);
            layout.addWidget(check);
            checks.push_back(check);
        }
    }
    // Writes only the flags that have a box here, so callers start from a copy of the current
    // options to keep the others. It reads the check boxes and so has to run while the dialog
    // exists.
    void Store(CSpellOptions& value) const
    {
        for (std::size_t i = 0; i < checks.size(); ++i)
            value.*boxes[i].member = checks[i]->isChecked();
    }

private:
    std::vector<Box> boxes;
    // Parallel to boxes: checks[i] shows the flag boxes[i].member. The check boxes belong to the
    // dialog through its layout, not to this object.
    std::vector<QCheckBox*> checks;
};

}  // namespace

// ---- checking as you type ----

void CSpellChecker::LinkTextControl(QPlainTextEdit* edit, bool noPopup)
{
    if (!IsCheckingAsYouType())
        return;
    // The old editor is released before the new one is taken, so at most one editor is linked. A
    // null editor therefore just ends the current link.
    UnlinkTextControl();
    if (edit == nullptr)
        return;
    linked = edit;
    // The colorizer takes the opposite sense of the flag: it is told whether the popup is wanted.
    CHyperLinkColorizer::For(edit)->SetSpellChecking(this, !noPopup);
}

// Detaches the checker from the linked editor's colorizer. With nothing linked it does nothing, so
// LinkTextControl can call it without asking first.
void CSpellChecker::UnlinkTextControl()
{
    if (linked == nullptr)
        return;
    QPointer<QPlainTextEdit> edit(linked);
    // Cleared before the colorizer is told, so code that runs from SetSpellChecking already finds
    // no linked editor.
    linked = nullptr;
    if (!edit.isNull())
        CHyperLinkColorizer::For(edit)->SetSpellChecking(nullptr, false);
}

// ---- the interactive check ----

int CSpellChecker::CheckTextControl(QPlainTextEdit* edit, int& wordCount, bool quiet)
{
    // Returns 0 when the check ran to the end of the text, and 1 when it could not start, was
    // cancelled or lost its editor. The quiet flag holds back only the closing messages; a missing
    // checker or missing dictionaries are still reported.
    if (TellIfMissing(*this))
        return 1;
    if (!HasDictionaries()) {
        Tell(idNoDictionaries, LoadString(idNoDictionaries), PromptIcon::warning);
        return 1;
    }
    if (edit == nullptr)
        return 1;
    // The dialog and the decision prompt can let other code run, which may destroy the editor. The
    // guard turns null then, and is tested after each question and at the top of each round.
    QPointer<QPlainTextEdit> guard(edit);
    // Where the next search starts, as a byte offset into map.Bytes(), not an editor position.
    std::size_t from = 0;
    bool cancelled = false;
    for (;;) {
        if (guard.isNull())
            return 1;
        // Built anew in each round, because a replacement changes the text and shifts the offsets
        // behind it.
        const CEditTextMap map(edit->toPlainText(), true);
        // Only the first issue is asked for: the answer to it may change the text or the word
        // lists, which would make further results stale.
        const std::vector<CSpellIssue> issues = FindIssues(map.Bytes(), from, 1);
        if (issues.empty())
            break;
        const CSpellIssue& issue = issues.front();
        // Selected before the question, so the user sees the word in its context and the insertion
        // below has its target.
        SelectBytes(edit, map, issue.start, issue.length);
        // A replacement stored by an earlier Change All is applied without asking. An empty string
        // counts as none stored.
        std::string replacement = GetChangeAll(issue.word);
        if (replacement.empty()) {
            std::vector<std::string> suggestions;
            // Unless suggestions are always wanted, only auto-correct findings get them; for an
            // unknown word the dialog then opens with an empty list.
            if (options.alwaysSuggest || !issue.correction.empty())
                GetSuggestions(issue.word, suggestions);
            CSpellDecision decision;
            // A decisionPrompt, when set, takes the place of the dialog and gets the same issue
            // and suggestions.
            if (decisionPrompt) {
                decision = decisionPrompt(issue, suggestions, edit);
            } else {
                CSpellCheckDialog dialog(issue, suggestions, edit->window());
                // If the dialog is closed without a button, decision keeps its default-constructed
                // value and the switch acts on that.
                if (dialog.exec() == QDialog::Accepted)
                    decision = dialog.decision;
            }
            if (guard.isNull())
                return 1;
            // Inside the switch, continue starts the next round of the outer loop, while break
            // leaves only the switch. Cancelling therefore needs its own flag, tested right after.
            // The choices that leave the text alone move past the word: one at byte 4 with length
            // 3 resumes the search at 7.
            switch (decision.action) {
            case CSpellDecision::cancel:
                cancelled = true;
                break;
            case CSpellDecision::ignore:
                from = issue.start + issue.length;
                continue;
            case CSpellDecision::ignoreAll:
                IgnoreAll(issue.word);
                from = issue.start + issue.length;
                continue;
            case CSpellDecision::add:
                AddWord(issue.word);
                from = issue.start + issue.length;
                continue;
            case CSpellDecision::changeAll:
                // Stored for later occurrences; this one is replaced right away by the same code
                // as a plain change.
                SetChangeAll(issue.word, decision.replacement);
                replacement = decision.replacement;
                break;
            case CSpellDecision::change:
                replacement = decision.replacement;
                break;
            }
            if (cancelled)
                break;
        }
        // The change is an edit of the editor, so its owner stores it (and its undo) as usual.
        QTextCursor cursor = edit->textCursor();
        // Replaces the selection made by SelectBytes, so nothing between the two may move the
        // cursor.
        cursor.insertText(AnsiToQString(replacement));
        edit->setTextCursor(cursor);
        // Go on after the replacement: a replacement that is itself flagged is not met again.
        from = issue.start + replacement.size();
        // Keeps the search moving by at least one byte. For a word at byte 10, an empty
        // replacement resumes at 11, and the unchanged word "the" at 13.
        if (replacement.empty() || replacement == issue.word)
            from = issue.start + std::max<std::size_t>(replacement.size(), 1);
    }
    // Changes made before cancelling stay in the editor, and wordCount is left as it was.
    if (cancelled) {
        if (!quiet)
            Tell(idSpellCheckCanceled, LoadString(idSpellCheckCanceled), PromptIcon::none);
        return 1;
    }
    // Counted over the whole final text, after all replacements, not only over the words the
    // search stopped at.
    const int words = static_cast<int>(SplitTextWords(CEditTextMap(edit->toPlainText(), true).Bytes()).size());
    // Added to the caller's value, so several editors can be summed up; the message below gives
    // the number for this editor alone.
    wordCount += words;
    if (!quiet)
        Tell(idSpellCheckComplete, FormatStringId(idSpellCheckComplete, words), PromptIcon::information);
    return 0;
}

// ---- option dialogs ----

void CSpellChecker::ShowOptions(QWidget* parent)
{
    if (TellIfMissing(*this))
        return;
    QDialog dialog(parent);
    dialog.setObjectName("spellOptionsDialog");
    dialog.setWindowTitle(QObject::tr("Spell Checker Options"));
    auto* layout = new QVBoxLayout(&dialog);
    const COptionBoxes checks(*layout, options, {
        {&CSpellOptions::alwaysSuggest, "&Always suggest"},
        {&CSpellOptions::ignoreUppercase, "Ignore words in &UPPERCASE"},
        {&CSpellOptions::ignoreNumbers, "Ignore words with &numbers"},
        {&CSpellOptions::ignoreAddresses, "Ignore Internet and &file addresses"},
        {&CSpellOptions::checkWhileTyping, "Check spelling as you &type"},
        {&CSpellOptions::mainDictsOnly, "Suggest from &main dictionaries only"},
    });
    // Builds one titled box with a line for each entry. The editor it returns is owned by the
    // dialog and read back after OK.
    const auto listEditor = [&](const QString& title, const QString& hint, const std::vector<std::string>& entries) {
        auto* group = new QGroupBox(title);
        auto* box = new QVBoxLayout(group);
        auto* edit = new QPlainTextEdit;
        QStringList lines;
        // Copied on purpose: CollapsePathMacros changes its argument, and the stored entries have
        // to keep their full paths.
        for (std::string entry : entries) {
            CollapsePathMacros(entry);
            lines << AnsiToQString(entry);
        }
        edit->setPlainText(lines.join('\n'));
        box->addWidget(new QLabel(hint));
        box->addWidget(edit);
        layout->addWidget(group);
        return edit;
    };
    QPlainTextEdit* mainEdit = listEditor(QObject::tr("Dictionaries"),
        QObject::tr("Hunspell dictionaries, one a line (\"SpellUS.lex\" is the installed US English one):"), openMain);
    QPlainTextEdit* customEdit = listEditor(QObject::tr("Custom dictionaries"), QObject::tr("Word lists, one a line:"), openCustom);
    auto* form = new QFormLayout;
    std::string active = activeCustom;
    CollapsePathMacros(active);
    auto* activeEdit = new QLineEdit(AnsiToQString(active));
    form->addRow(QObject::tr("Add words &to:"), activeEdit);
    layout->addLayout(form);
    // Cancel stores nothing.
    if (!ExecOkCancel(dialog, *layout))
        return;
    // Starts from the current options, so the flags shown only in the auto-correct dialog keep
    // their values.
    CSpellOptions value = options;
    checks.Store(value);
    // The way back from listEditor: one entry a line, with the path macros expanded again. A line
    // of blanks passes SkipEmptyParts but is empty after trimming, so the test below drops it.
    const auto lines = [](QPlainTextEdit* edit) {
        std::vector<std::string> list;
        for (const QString& line : edit->toPlainText().split('\n', Qt::SkipEmptyParts)) {
            std::string entry = QStringToAnsi(line.trimmed());
            ExpandPathMacros(entry);
            if (!entry.empty())
                list.push_back(entry);
        }
        return list;
    };
    std::string newActive = QStringToAnsi(activeEdit->text().trimmed());
    ExpandPathMacros(newActive);
    StoreOptions(value);
    StoreDictionaries(lines(mainEdit), lines(customEdit), newActive);
    if (!skipped.empty()) {
        std::string text = "These dictionaries could not be opened and were skipped:";
        for (const std::string& entry : skipped)
            text += "\n" + entry;
        Tell(0, text, PromptIcon::warning);
    }
    // The text of the linked editor has not changed, so its marks would stay as the old settings
    // left them without this call.
    if (linked != nullptr)
        CHyperLinkColorizer::For(linked)->rehighlight();
}

void CSpellChecker::ShowAutoCorrectOptions(QWidget* parent)
{
    if (TellIfMissing(*this))
        return;
    QDialog dialog(parent);
    dialog.setObjectName("autoCorrectDialog");
    dialog.setWindowTitle(QObject::tr("Auto-Correct Options"));
    auto* layout = new QVBoxLayout(&dialog);
    const COptionBoxes checks(*layout, options, {
        {&CSpellOptions::correct2Caps, "Correct TWo INitial CApitals"},
        {&CSpellOptions::correctCapsLock, "Correct accidental use of cAPS LOCK key"},
        {&CSpellOptions::capSentence, "Capitalize first letter of &sentences"},
        {&CSpellOptions::correctAsYouType, "&Replace text as you type"},
        {&CSpellOptions::autoAddExceptions, "Automatically add words to the &exception list"},
    });
    auto* table = new QTableWidget(0, 2);
    table->setObjectName("autoCorrectTable");
    table->setHorizontalHeaderLabels({QObject::tr("Replace"), QObject::tr("With")});
    table->horizontalHeader()->setStretchLastSection(true);
    // The rows are a copy of the stored list. Edits touch only the table until OK, so Cancel has
    // nothing to undo.
    for (const auto& [from, to] : autoCorrect) {
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(AnsiToQString(from)));
        table->setItem(row, 1, new QTableWidgetItem(AnsiToQString(to)));
    }
    layout->addWidget(table);
    auto* rowButtons = new QHBoxLayout;
    auto* addRow = new QPushButton(QObject::tr("A&dd"));
    auto* removeRow = new QPushButton(QObject::tr("De&lete"));
    rowButtons->addWidget(addRow);
    rowButtons->addWidget(removeRow);
    rowButtons->addStretch();
    layout->addLayout(rowButtons);
    // Using the table as context ends the connection together with the table, which the lambda
    // captures as a plain pointer.
    QObject::connect(addRow, &QPushButton::clicked, table, [table] {
        table->insertRow(table->rowCount());
        table->editItem(nullptr);
    });
    QObject::connect(removeRow, &QPushButton::clicked, table, [table] {
        // currentRow() is -1 while no cell is current, as in an empty table.
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    if (!ExecOkCancel(dialog, *layout))
        return;
    CSpellOptions value = options;
    checks.Store(value);
    // Collects the whole table, so a deleted row is simply absent from the list that is stored.
    std::map<std::string, std::string> list;
    for (int row = 0; row < table->rowCount(); ++row) {
        // item() gives null for a cell that was never filled, which is the state of both cells in
        // a row made by the Add button.
        const QTableWidgetItem* from = table->item(row, 0);
        const QTableWidgetItem* to = table->item(row, 1);
        // Rows without a word to replace are dropped. The word is trimmed but its replacement is
        // kept as typed, and for a repeated word the last row wins: "teh" to "the" followed by "
        // teh " to "ten" stores "ten".
        if (from != nullptr && !from->text().trimmed().isEmpty())
            list[QStringToAnsi(from->text().trimmed())] = to != nullptr ? QStringToAnsi(to->text()) : std::string();
    }
    StoreAutoCorrect(value, list);
}
