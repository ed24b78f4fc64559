#pragma once
// Gives an outline view the dialogs its commands open: the sort dialog and the filter sheet.

class COutlinerDoc;
class COutlinerView;

void InstallViewDialogs(COutlinerView& view, COutlinerDoc& doc);
