#pragma once
// CDlg_tree: the category and book tree panel at the left of the browse view.
//
// The tree control and its items are not built yet: the panel shows its background and holds
// no item, so no book is selected. Its size handling is the one the main window's layout relies
// on: every change of width re-places the work area, sets the tree switch and keeps a width above
// 200 pixels as the expanded width.

#include "ui/ChildPanel.h"

class CBookNode;

class CDlg_tree : public fs::ChildPanel {
public:
    static constexpr int IDD = 131;
    CDlg_tree() : ChildPanel(IDD, QSize(270, 500), QColor(0x53, 0x53, 0x53)) {}

    // Items of the tree control.
    int GetItemCount() const { return 0; }
    // The node of the selected item; null when nothing is selected.
    CBookNode* GetSelectedNode() const { return nullptr; }

    void OnSize(int cx, int cy);

protected:
    void resizeEvent(QResizeEvent* e) override;
};
