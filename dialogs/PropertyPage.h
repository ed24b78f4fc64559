#pragma once
// A page of a property sheet (CPropertySheet). Every sheet drives its pages through one contract:
// - OnInitDialog, once, the first time the page is shown: the page loads its values; what it sets
//   there marks nothing modified.
// - OnSetActive, each time the page is shown: it follows what other pages changed meanwhile.
// - OnKillActive, when the user leaves the page for another or confirms the sheet on it: false keeps
//   the user on the page, which has said why.
// - OnApply, on OK and on Apply, for every page that has been shown, before any page stores: false
//   refuses; the page has said why, the sheet shows it and stays open, and no page stores anything.
// - OnOK, once every page agreed, for every page that has been shown: the page stores its values.
// Each change marks the page modified (the sheet enables Apply). F1 opens the page's help topic, its
// dialog id unless the page has none. A page whose controls edit plain values lists them once in
// DoDataExchange and runs UpdateData(false) to load and UpdateData(true) to store.

#include "DataExchange.h"

#include <QWidget>

#include <functional>

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    CPropertyPage(int dialogId, const QString& caption, QWidget* parent = nullptr);

    int GetDialogId() const { return dialogId; }
    // 0: the page has no help of its own.
    virtual int GetHelpTopic() const { return dialogId; }

    // Runs OnInitDialog once, the first time the page is shown.
    void EnsureCreated();
    bool IsCreated() const { return created; }
    bool IsModified() const { return modified; }
    void SetModified(bool on = true);

    virtual void OnInitDialog() {}
    virtual void OnSetActive() {}
    virtual bool OnKillActive() { return true; }
    virtual bool OnApply() { return true; }
    virtual void OnOK() {}

    virtual void DoDataExchange(CDataExchange& /*dx*/) {}
    void UpdateData(bool store);

    // Who opens a help topic (the shell sets it; tests record it). Unset, or topic 0: nothing opens.
    static void SetHelpHandler(std::function<void(int topic)> handler);
    static void ShowHelp(int topic);

signals:
    void Modified();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int dialogId;
    bool created = false;
    bool modified = false;
};
