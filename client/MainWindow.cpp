#include "MainWindow.h"
#include "PackageLoader.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QCursor>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <QStatusBar>

#include "toolkit/Forms.h"

namespace {
QLabel* StatusLabel(QStatusBar* bar, const QString& name, const QString& text, int stretch)
{
    auto* label = new QLabel(text, bar);
    label->setObjectName(name);
    // A permanent widget sits at the right and is not covered by temporary messages, so progress
    // texts and these labels can show together.
    bar->addPermanentWidget(label, stretch);
    return label;
}
}  // namespace

QString MainWindow::DemoBanner()
{
    return QStringLiteral("Base de demonstração");
}

MainWindow::MainWindow(const StatusInfo& status, QWidget* parent) : QMainWindow(parent), demo_(status.demo)
{
    setObjectName(QStringLiteral("kwzMainWindow"));
    setWindowTitle(demo_ ? QStringLiteral("KWZ - Cliente - %1").arg(DemoBanner()) : QStringLiteral("KWZ - Cliente"));

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("kwzMdiArea"));
    // A maximised window (a report preview) must not maximise the screen activated after it:
    // the filter screens are laid out at their own size.
    mdiArea_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    setCentralWidget(mdiArea_);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    QAction* quit = file->addAction(QStringLiteral("Sai&r"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("kwzActionQuit"));
    quit->setShortcut(QKeySequence::Quit);

    reportsMenu_ = menuBar()->addMenu(QStringLiteral("&Relatórios"));
    reportsMenu_->setObjectName(QStringLiteral("kwzMenuReports"));

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Janela"));
    window->addAction(QStringLiteral("Em &cascata"), mdiArea_, &QMdiArea::cascadeSubWindows)
        ->setObjectName(QStringLiteral("kwzActionCascade"));
    window->addAction(QStringLiteral("&Lado a lado"), mdiArea_, &QMdiArea::tileSubWindows)
        ->setObjectName(QStringLiteral("kwzActionTile"));

    QStatusBar* bar = statusBar();
    StatusLabel(bar, QStringLiteral("kwzStatusBranch"), QStringLiteral("Filial %1").arg(status.branch), 0);
    StatusLabel(bar, QStringLiteral("kwzStatusDate"), status.processingDate.toString(QStringLiteral("dd/MM/yyyy")), 0);
    databaseLabel_ = StatusLabel(bar, QStringLiteral("kwzStatusDatabase"), QString(), 1);
    ShowDatabasePosition(status.database, {});
    // Work in progress of the screens (reading report definitions) shows on the left; the
    // line is painted at once, as the work runs before the event loop gets back.
    if (Application)
        Application->StatusHook = [bar](const AnsiString& text) {
            if (text.IsEmpty())
                bar->clearMessage();
            else
                bar->showMessage(text.ToQString());
            bar->repaint();
        };
}

void MainWindow::AddPackage(const LoadedPackage& package)
{
    ++packageCount_;
    QString caption = package.MenuCaption();
    if (caption.isEmpty())
        caption = package.ScreenCode();
    QAction* action = reportsMenu_->addAction(caption);
    action->setObjectName(QStringLiteral("kwzOpen%1").arg(package.ScreenCode()));
    // Alt and the entry's number: Ctrl and a digit belong to the windows inside (the preview's
    // zoom is Ctrl+1 and Ctrl+2), and a window's shortcut reaches into every one of them.
    if (packageCount_ <= 9)
        action->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + packageCount_)));
    const LoadedPackage* target = &package;
    connect(action, &QAction::triggered, this, [this, target] { OpenPackage(*target); });
}

void MainWindow::OpenPackage(const LoadedPackage& package)
{
    PackageLoader::Open(package);
    Activate();
}

StartPlacement PlaceAtStart(const QRect& available, const QMargins& frame)
{
    const QSize start(1024, 768);
    StartPlacement place;
    const QSize whole = start.grownBy(frame);
    place.maximized = available.width() > whole.width() && available.height() > whole.height();
    const QRect room = available.marginsRemoved(frame);
    place.geometry = QRect(QPoint(0, 0), start.boundedTo(room.size()));
    place.geometry.moveCenter(room.center());
    place.geometry.moveTopLeft(
        QPoint(std::max(room.left(), place.geometry.left()), std::max(room.top(), place.geometry.top())));
    return place;
}

namespace {
// How long after the start the window's frame is kept on the screen: later moves are the user's.
constexpr qint64 kFramingMs = 3000;

// The frame a window manager puts around a window is known only once it has framed it; until
// then the window leaves room for a usual one.
QMargins ExpectedFrame()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") ? QMargins(4, 30, 4, 4) : QMargins();
}
}  // namespace

void MainWindow::ShowAtStart()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const StartPlacement place =
        PlaceAtStart(screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768), ExpectedFrame());
    setGeometry(place.geometry);
    // The window manager's frame is known only some moments after the window shows (its moves,
    // and the frame's extents without a move): a frame larger than expected is brought back
    // inside the screen then.
    framing_.start();
    if (place.maximized)
        showMaximized();
    else
        show();
    Activate();
    if (!place.maximized)
        for (int ms : {50, 200, 500, 1000, 2000})
            QTimer::singleShot(ms, this, [this] { KeepFrameOnScreen(); });
}

void MainWindow::KeepFrameOnScreen()
{
    if (!framing_.isValid() || framing_.elapsed() > kFramingMs || isMaximized() || isFullScreen() || !screen())
        return;
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    if (area.contains(frame))
        return;
    const QRect inner = geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    setGeometry(PlaceAtStart(area, margins).geometry);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    KeepFrameOnScreen();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    KeepFrameOnScreen();
}

void MainWindow::ShowDatabasePosition(const QString& position, const QString& news)
{
    databaseLabel_->setText(demo_ ? QStringLiteral("%1: %2").arg(DemoBanner(), position) : position);
    if (!news.isEmpty()) {
        statusBar()->showMessage(news);
        statusBar()->repaint();
    }
}

void MainWindow::Activate()
{
    // The offscreen platform has no stacking order and says so on every raise().
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise();
    activateWindow();
}
