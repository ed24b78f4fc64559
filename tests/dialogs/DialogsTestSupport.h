#pragma once
// What the tests of the dialogs share: the one QApplication of the test program (offscreen).

class QApplication;

QApplication& App();
