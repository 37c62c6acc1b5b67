// The client paints without OpenGL, so it must not load a GL stack: on X11
// Qt's plugin would otherwise set up GLX at start and map the graphics
// driver (with Mesa, LLVM: tens of megabytes of memory). Starts the real
// client under Xvfb and reads which libraries the running process mapped.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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

        // The startup window's animation loads the GIF reader: by then the
        // application object and its platform plugin are set up.
        const QString mapsPath = QStringLiteral("/proc/%1/maps").arg(client.processId());
        QString maps;
        const auto readMaps = [&] {
            QFile file(mapsPath);
            maps = file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
            return maps.contains(QLatin1String("libqgif.so"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(readMaps(), 30000);

        client.kill();
        client.waitForFinished();
        xvfb.kill();
        xvfb.waitForFinished();

        // The X11 plugin itself is there, so the check below means something.
        QVERIFY(maps.contains(QLatin1String("libqxcb.so")));
        QStringList gl;
        const QRegularExpression glLibrary(QStringLiteral("libGL|libGLX|libEGL|_dri\\.so|libLLVM|libdrm|xcb-glx-"
                                                          "integrations|libqxcb-glx|libqxcb-egl"));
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
