/*
 * Routes modal dialogs through one replaceable function shared by the whole program, using the
 * dialog's own exec() while none is set.
 */
#include "ModalRunner.h"

#include <QDialog>

namespace {

ModalRunner& Runner()
{
    static ModalRunner runner;
    return runner;
}

}  // namespace

void SetModalRunner(ModalRunner runner)
{
    Runner() = std::move(runner);
}

int RunModal(QDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.exec();
}
