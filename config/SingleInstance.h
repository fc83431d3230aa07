#pragma once
// One running copy of the program per program folder (the folder that holds Config.xml).
//
// The first copy holds an flock on a lock file in the per-user runtime folder (the kernel frees
// it when the process ends, however it ends) and listens on a local socket beside it; both files
// go when it ends, and those of a copy that was killed are removed by the next start. A later
// copy finds the lock taken, asks the first one through the socket to come forward and must
// then exit before it loads Config.xml, opens a device or starts a thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLocalServer;

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    CSingleInstance();
    ~CSingleInstance() override;
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True for the first copy, which from then on answers requests to come forward. False for
    // a later copy, after it has asked the first one to come forward (when that one already
    // listens). A lock file that cannot be made lets the copy run as the first.
    bool Acquire(const QString& programDir);

    // The window that a request brings forward (restored when minimised, raised and activated,
    // and its open modal dialog after it). Requests that arrive before it is set bring nothing
    // forward.
    void Check(QWidget* mainWnd);
    // From now on requests bring nothing forward (the main window is closing).
    void Remove();

    // The instance's file names in the runtime folder, without extension.
    static QString InstanceName(const QString& programDir);
    static QString RuntimeDir();

    QPointer<QWidget> m_hWnd;

signals:
    // Another copy asked this one to come forward.
    void activationRequested();

private:
    void bringForward();
    void onNewConnection();

    int m_lockFd = -1;
    QString m_strLockPath;
    QLocalServer* m_server = nullptr;
};
