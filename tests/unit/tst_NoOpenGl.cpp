// The client paints without OpenGL, so it must not load a GL stack: on X11
// Qt's plugin would otherwise set up GLX at start and map the graphics
// driver (with Mesa, LLVM: tens of megabytes of memory). Starts the real
// client under Xvfb and reads which libraries the running process mapped.
// Runs in a network namespace of its own: it stands in for the development
// service's port to learn when the client is up.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

class tst_NoOpenGl : public QObject
{
    Q_OBJECT

private slots:
    void clientMapsNoGlLibrary()
    {
        const QString xvfbProgram = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfbProgram.isEmpty())
            QSKIP("needs Xvfb");

        // Xvfb picks a free display and says which on its output.
        QProcess xvfb;
        xvfb.start(xvfbProgram,
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("800x600x24")});
        QVERIFY(xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine(), 20000);
        const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine().trimmed());

        // Qt sets GL up when the first window is made. The client shows its
        // startup window before it asks the service for anything, so its
        // first connection here means its windows exist.
        QTcpServer service;
        QVERIFY(service.listen(QHostAddress::Any, 18443));

        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(name), home.filePath(QLatin1String(name)));
        QProcess client;
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QStringLiteral(VELMORA_DEMO_PROGRAM), QStringList());
        QVERIFY(client.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(service.hasPendingConnections(), 30000);
        QFile mapsFile(QStringLiteral("/proc/%1/maps").arg(client.processId()));
        QVERIFY(mapsFile.open(QIODevice::ReadOnly));
        const QString maps = QString::fromLocal8Bit(mapsFile.readAll());

        client.kill();
        client.waitForFinished();
        xvfb.kill();
        xvfb.waitForFinished();

        // The X11 plugin itself is there, so the check below means something.
        QVERIFY(maps.contains(QLatin1String("libqxcb.so")));
        // Qt's GUI library itself links the small GL dispatch libraries
        // (libGL, libGLX, libGLdispatch); what must stay out is what setting
        // up GL loads: Qt's GL integration, the GL vendor library, the DRI
        // driver and what it brings (LLVM, libdrm, the shared GL API).
        QStringList gl;
        const QRegularExpression glLibrary(
            QStringLiteral("xcbglintegrations|libGLX_|libEGL|_dri\\.so|libgallium|libLLVM|libdrm|libglapi"));
        for (const QString &line : maps.split(QLatin1Char('\n'))) {
            if (glLibrary.match(line).hasMatch())
                gl << line.section(QLatin1Char(' '), -1);
        }
        gl.removeDuplicates();
        QVERIFY2(gl.isEmpty(), qPrintable(gl.join(QLatin1String(", "))));
    }
};

QTEST_GUILESS_MAIN(tst_NoOpenGl)
#include "tst_NoOpenGl.moc"
