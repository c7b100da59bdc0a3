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

#include <algorithm>
#include <QStatusBar>

#include "toolkit/Forms.h"

namespace {
QLabel* StatusLabel(QStatusBar* bar, const QString& name, const QString& text, int stretch)
{
    auto* label = new QLabel(text, bar);
    label->setObjectName(name);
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
    if (packageCount_ <= 9)
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + packageCount_)));
    const LoadedPackage* target = &package;
    connect(action, &QAction::triggered, this, [this, target] { OpenPackage(*target); });
}

void MainWindow::OpenPackage(const LoadedPackage& package)
{
    PackageLoader::Open(package);
    Activate();
}

StartPlacement PlaceAtStart(const QRect& available)
{
    const QSize start(1024, 768);
    StartPlacement place;
    place.maximized = available.width() > start.width() && available.height() > start.height();
    const QSize size = start.boundedTo(available.size());
    place.geometry = QRect(QPoint(0, 0), size);
    place.geometry.moveCenter(available.center());
    place.geometry.moveTopLeft(
        QPoint(std::max(available.left(), place.geometry.left()), std::max(available.top(), place.geometry.top())));
    return place;
}

void MainWindow::ShowAtStart()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const StartPlacement place = PlaceAtStart(screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    // The frame (title bar, borders) comes on top of the geometry: leave it room.
    QRect inner = place.geometry;
    if (!place.maximized && screen && inner.size() == screen->availableGeometry().size())
        inner.adjust(0, 30, 0, 0);
    setGeometry(inner);
    if (place.maximized)
        showMaximized();
    else
        show();
    Activate();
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
