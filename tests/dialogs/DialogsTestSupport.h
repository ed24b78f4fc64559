#pragma once
// The one Qt application of the dialogs' tests, made offscreen on first use.

class QApplication;

QApplication& DialogsTestApp();
