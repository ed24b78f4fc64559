#pragma once
// F1 in a dialog opens its help topic, the topic being the dialog's id, through the same handler as the
// property pages (CPropertyPage::SetHelpHandler). topicOf gives the topic at the moment F1 is pressed
// (a sheet's current page); 0 means the page has no help.

#include <functional>

class QWidget;

void InstallHelpKey(QWidget& dialog, int topic);
void InstallHelpKey(QWidget& dialog, std::function<int()> topicOf);
