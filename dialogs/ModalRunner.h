#pragma once
// Runs a modal dialog that another dialog opens on its own (the name, icon and keyword dialogs behind a
// button). Tests install a runner that fills the dialog in and answers for the user instead of exec().

#include <functional>

class QDialog;

// Returns the dialog's result code (QDialog::Accepted or Rejected).
using ModalRunner = std::function<int(QDialog& dialog)>;

// Empty restores exec().
void SetModalRunner(ModalRunner runner);
int RunModal(QDialog& dialog);
