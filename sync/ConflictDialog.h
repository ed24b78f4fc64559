#pragma once
// The conflict dialog of the program's GUI: the question of one field conflict with the three answers,
// the "for ALL future conflicts" box, and a timer that skips the field when nobody answers. Built into
// libtarviksync.so only when Qt Widgets is there; it installs itself as the conflict prompt and shows
// the dialog only inside a Qt widgets application, on its GUI thread. Elsewhere (the HotSync side, tests
// of the merge) every conflict is skipped as without a prompt.

#include "ConflictResolution.h"

// Shows the dialog modally and returns the answer. Closed by its timer after timeoutMs: timedOut set,
// Skip, the box as it was. Closed with Escape or the close box: no answer (conflictAsk), which the
// resolver takes as Skip without remembering it. Needs a QApplication on the calling thread.
CConflictReply ShowConflictDialog(const CConflictQuestion& question, int timeoutMs);

// True when the dialog can be shown here: a QApplication exists and this is its thread.
bool CanShowConflictDialog();
