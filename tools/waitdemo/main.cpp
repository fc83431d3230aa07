// fs-wait-demo: a plain window with the wait dialog over it, running a made-up batch job of forty
// pages (a quarter of a second each). For screenshots of the dialog; the job is this program's
// own and touches no file.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <thread>

#include "app/Dlg_Waitting.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(args)));
    fs::installFontFallbacks();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Folioscribe"));
    window.setStyleSheet(QStringLiteral("background:#2b2b2b; color:#cfcfcf;"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("A window behind the wait dialog")), 0, Qt::AlignCenter);
    window.resize(1100, 700);
    window.show();

    fs::WaitJobServices demo;
    demo.SelectedBookPages = [] {
        fs::BookSnapshot b;
        for (int i = 0; i < 40; ++i) {
            fs::PageSnapshot p;
            p.nID = i + 1;
            p.bChecked = true;
            b.pages.push_back(p);
        }
        return std::optional<fs::BookSnapshot>(b);
    };
    demo.RotatePage = [](const fs::PageSnapshot&, int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return true;
    };

    QTimer::singleShot(300, &window, [&] {
        CDlg_Waitting dlg;
        dlg.m_pServices = &demo;
        dlg.m_nWaittingMode = WMode_BatchRotate;
        dlg.DoModal();
        app.quit();
    });
    return app.exec();
}
