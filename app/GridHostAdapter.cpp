/*
 * Answers the grid's requests through the application object, looked up anew at each call.
 * Accelerator loading does nothing further without an application or main frame, and opening a
 * file then reports failure.
 */
#include "GridHostAdapter.h"

#include "GridHost.h"
#include "MainFrame.h"
#include "OutlinerApp.h"

namespace {

class CAppGridHost : public IGridHost {
public:
    void LoadAccelerators(unsigned table) override
    {
        IGridHost::LoadAccelerators(table);
        if (COutlinerApp* app = GetTheApp(); app != nullptr && app->GetMainFrame() != nullptr)
            app->GetMainFrame()->LoadAccelerators(table);
    }
    bool OpenDocumentFile(const std::string& path) override
    {
        COutlinerApp* app = GetTheApp();
        return app != nullptr && app->OpenDocumentFile(path) != nullptr;
    }
};

}  // namespace

IGridHost& GetAppGridHost()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static CAppGridHost host;
    return host;
}
