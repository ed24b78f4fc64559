#pragma once
// The main frame's status bar as the view and the dialogs reach it: while the recorder lives, every
// transient message is kept, in order.

#include "Services.h"

#include <string>
#include <vector>

class CStatusRecorder : public IMainFrame {
public:
    CStatusRecorder() { SetMainFrame(this); }
    ~CStatusRecorder() override { SetMainFrame(nullptr); }
    CStatusRecorder(const CStatusRecorder&) = delete;
    CStatusRecorder& operator=(const CStatusRecorder&) = delete;

    void ShowTransientMessage(const std::string& text) override { shown.push_back(text); }

    std::vector<std::string> shown;
};
