#pragma once

#include <QProcess>

// A QProcess whose program does not outlive the client, however the client
// ends (crash and kill included): on Linux the child asks for a signal when
// its parent dies before it runs the program (Linux drops that request when
// the program has file capabilities, so the tunnel driver does not rely on
// it alone); on Windows the started process joins a job object that the
// system ends when the client's handle to it closes. One implementation per
// OS (TiedProcess_unix.cpp, TiedProcess_win.cpp).
class TiedProcess : public QProcess
{
public:
    explicit TiedProcess(QObject *parent = nullptr);

    // Called once the program has started (on Windows it starts suspended
    // and runs only from here on; call it exactly once); false if it could not be tied
    // (the program then runs as an ordinary child).
    bool tieToClient();

protected:
    void setupChildProcess() override;

private:
    qint64 parentPid = 0;
};
