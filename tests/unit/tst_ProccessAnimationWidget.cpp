/*
 * Builds the busy animation widget and the startup window that holds it, shows them, and reads
 * back the child label, its QMovie and the window's properties. Every animation test finds the
 * label by the object name labelAnimation, so that name and the 64 by 64 scaled size are what the
 * widget is held to. The animation cases cover playing, staying small in a larger container,
 * pausing out of view, and the fallback text when the resource is missing or damaged. The window
 * cases cover the fixed frameless geometry and the quit signal on closing.
 */
#include "ProccessAnimationWidget.h"
#include "StartupWindow.h"

#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QResource>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

// The busy animation and the startup window that shows it.
class tst_ProccessAnimationWidget : public QObject
{
    Q_OBJECT

private slots:

    void validAnimationPlays();
    void largerContainerKeepsTheAnimationSmall();
    // Each _data function fills the columns of the test of the same name, and QTest runs that test
    // once per newRow.
    void animationPausesOutOfView_data();
    void animationPausesOutOfView();
    void unusableAnimationSaysSo_data();
    void unusableAnimationSaysSo();

    void startupWindowIsAFixedFramelessSplash();
    void closingTheStartupWindowAsksToQuit_data();
    void closingTheStartupWindowAsksToQuit();
};

void tst_ProccessAnimationWidget::validAnimationPlays()
{
    ProccessAnimationWidget widget;
    widget.show();
    auto *label = widget.findChild<QLabel *>("labelAnimation");
    QVERIFY(label);
    QMovie *movie = label->movie();
    QVERIFY(movie);
    // The state is read right after show(), with no wait for the window to be exposed, so the
    // movie has to start as part of the show itself.
    QCOMPARE(movie->state(), QMovie::Running);
    QCOMPARE(movie->scaledSize(), QSize(64, 64));
    // An empty text shows that the label carries the movie rather than the error text the unusable
    // cases look for.
    QVERIFY(label->text().isEmpty());
    const int first = movie->currentFrameNumber();
    // QTRY_VERIFY keeps the event loop running while it polls, for up to its default five seconds.
    // The frame number therefore moves only if the movie's own timer really advances.
    QTRY_VERIFY(movie->currentFrameNumber() != first);
}

void tst_ProccessAnimationWidget::largerContainerKeepsTheAnimationSmall()
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *widget = new ProccessAnimationWidget;
    // Equal minimum and maximum force the layout to give the widget 198 by 198, far more than the
    // animation needs. The label must still stay at 64 by 64 and sit at the centre.
    widget->setMinimumSize(198, 198);
    widget->setMaximumSize(198, 198);
    layout->addWidget(widget);
    page.show();
    // Waiting for exposure lets the layout run, so the sizes and centres compared below are final.
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    auto *label = widget->findChild<QLabel *>("labelAnimation");
    QCOMPARE(widget->size(), QSize(198, 198));
    QCOMPARE(label->size(), QSize(64, 64));
    QCOMPARE(label->geometry().center(), widget->rect().center());
    QCOMPARE(label->movie()->scaledSize(), QSize(64, 64));
}

// Unseen, the animation costs no timer ticks: it waits on its frame while
// its window is hidden (to the tray) or its page is switched away, and goes
// on when shown again.
void tst_ProccessAnimationWidget::animationPausesOutOfView_data()
{
    // True hides the whole top-level window; false only switches the stacked page away.
    QTest::addColumn<bool>("hideWindow");
    QTest::newRow("window hidden") << true;
    QTest::newRow("page switched") << false;
}

void tst_ProccessAnimationWidget::animationPausesOutOfView()
{
    QFETCH(bool, hideWindow);

    QStackedWidget window;
    auto *widget = new ProccessAnimationWidget;
    // Added first, the animation becomes the current page of the stack.
    window.addWidget(widget);
    auto *other = new QWidget;
    window.addWidget(other);
    QMovie *movie = widget->findChild<QLabel *>("labelAnimation")->movie();
    QVERIFY(movie);
    // Before anything is shown the movie has not been started at all.
    QCOMPARE(movie->state(), QMovie::NotRunning);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(movie->state(), QMovie::Running);

    if (hideWindow)
        window.hide();
    else
        window.setCurrentWidget(other);
    // This is checked straight after hide() or setCurrentWidget(), with no events processed in
    // between, so the pause has to happen during the hide itself.
    QCOMPARE(movie->state(), QMovie::Paused);
    const int frame = movie->currentFrameNumber();
    // For 300 ms the event loop runs; a movie that was still running would have moved on from this
    // frame.
    QTest::qWait(300);
    QCOMPARE(movie->currentFrameNumber(), frame);

    if (hideWindow)
        window.show();
    else
        window.setCurrentWidget(widget);
    QCOMPARE(movie->state(), QMovie::Running);
    // The movie must both report Running and really advance once it is back in view.
    QTRY_VERIFY(movie->currentFrameNumber() != frame);
}

void tst_ProccessAnimationWidget::unusableAnimationSaysSo_data()
{
    // False leaves the resource path simply absent; true puts a file there that is no animation.
    QTest::addColumn<bool>("damaged");
    QTest::newRow("missing") << false;
    QTest::newRow("damaged") << true;
}

void tst_ProccessAnimationWidget::unusableAnimationSaysSo()
{
    QFETCH(bool, damaged);

    // Take the application's resources away and, for the damaged case, put
    // a file of the same path that is no animation in their place.
    Q_CLEANUP_RESOURCE(resources);
    // With the application's resources unregistered, the animation path must be gone, or the case
    // would test nothing.
    QVERIFY(!QFile::exists(ProccessAnimationWidget::animationPath()));
    if (damaged) {
        // The macro gives the path of a separate .rcc file at build time. Registering it puts a
        // non-animation file at the same resource path.
        QVERIFY(QResource::registerResource(QStringLiteral(VELMORA_DAMAGED_ANIMATION_RCC)));
        QVERIFY(QFile::exists(ProccessAnimationWidget::animationPath()));
    }

    // Everything to be checked is copied out, and the widget deleted, before the resources are put
    // back. A failing QCOMPARE returns from the function, so checking first could leave later
    // tests without resources.
    auto *widget = new ProccessAnimationWidget;
    auto *label = widget->findChild<QLabel *>("labelAnimation");
    const QString text = label->text();
    const bool hasMovie = label->movie() != nullptr;
    const QString style = label->styleSheet();
    delete widget;

    if (damaged)
        QResource::unregisterResource(QStringLiteral(VELMORA_DAMAGED_ANIMATION_RCC));
    Q_INIT_RESOURCE(resources);
    // The real animation must be reachable again for the tests that follow.
    QVERIFY(QFile::exists(ProccessAnimationWidget::animationPath()));

    QCOMPARE(text, QStringLiteral("Ivalid gif!"));
    QVERIFY(!hasMovie);
    // The error is shown in red through the label's style sheet.
    QVERIFY(style.contains(QStringLiteral("rgb(255, 0, 0)")));
}

void tst_ProccessAnimationWidget::startupWindowIsAFixedFramelessSplash()
{
    StartupWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    // Masking the flags with WindowType_Mask leaves the window type alone; it must be a plain
    // Qt::Window, with frameless being only a hint on top.
    QCOMPARE(window.windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QCOMPARE(window.size(), QSize(240, 340));
    QCOMPARE(window.minimumSize(), QSize(240, 340));
    // Equal minimum and maximum make the window impossible to resize.
    QCOMPARE(window.maximumSize(), QSize(240, 340));
    QCOMPARE(window.windowTitle(), QStringLiteral("VPNCLIENT"));
    QVERIFY(!window.windowIcon().isNull());
    auto *label = window.findChild<QLabel *>("labelPleaseWait");
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Starting application..."));
    QCOMPARE(label->font().family(), QStringLiteral("Quicksand Medium"));
    QCOMPARE(label->font().pointSize(), 12);
    // The animation child is found by its object name "widget" and keeps its 64 by 64 size inside
    // the window.
    auto *animation = window.findChild<ProccessAnimationWidget *>("widget");
    QVERIFY(animation);
    QVERIFY(animation->isVisible());
    QCOMPARE(animation->size(), QSize(64, 64));
}

void tst_ProccessAnimationWidget::closingTheStartupWindowAsksToQuit_data()
{
    QTest::addColumn<bool>("useEscape");
    QTest::newRow("close button") << false;
    QTest::newRow("Escape") << true;
}

void tst_ProccessAnimationWidget::closingTheStartupWindowAsksToQuit()
{
    QFETCH(bool, useEscape);
    StartupWindow window;
    QSignalSpy quit(&window, &StartupWindow::quitAction);
    window.show();
    // Making the window active lets the Escape key reach it and lets qWaitForWindowActive succeed
    // on platforms that do not activate new windows themselves.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (useEscape)
        QTest::keyClick(&window, Qt::Key_Escape);
    else
        QVERIFY(!window.close()); // ignored: the object stays for the controller
    QVERIFY(!window.isVisible());
    QCOMPARE(quit.count(), 1);
    // The quit signal carries a single argument, which must be true for either way of closing.
    QCOMPARE(quit.first().first().toBool(), true);
}

QTEST_MAIN(tst_ProccessAnimationWidget)
#include "tst_ProccessAnimationWidget.moc"
