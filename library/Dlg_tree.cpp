#include "library/Dlg_tree.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"

#include <QResizeEvent>

void CDlg_tree::resizeEvent(QResizeEvent* e) {
    ChildPanel::resizeEvent(e);
    OnSize(e->size().width(), e->size().height());
}

void CDlg_tree::OnSize(int cx, int cy) {
    Q_UNUSED(cy);
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !IsCreated())
        return;
    if (main->m_bBrowseMode)
        main->LayoutFolivue();
    else
        main->LayoutCameraPanels();
    main->SetTreeSwitchSkin(cx >= 3);
    if (cx > 200)
        main->m_nTreeWidth = cx;
}
