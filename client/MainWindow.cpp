#include "MainWindow.h"
#include "PackageLoader.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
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

MainWindow::MainWindow(const StatusInfo& status, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("kwzMainWindow"));
    setWindowTitle(QStringLiteral("KWZ - Cliente"));

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("kwzMdiArea"));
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
    databaseLabel_ = StatusLabel(bar, QStringLiteral("kwzStatusDatabase"), status.database, 1);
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

void MainWindow::ShowAtStart()
{
    const QSize start(1024, 768);
    resize(start);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->availableSize().width() > start.width() && screen->availableSize().height() > start.height())
        showMaximized();
    else
        show();
    Activate();
}

void MainWindow::ShowDatabasePosition(const QString& position, bool moved)
{
    databaseLabel_->setText(position);
    if (moved) {
        statusBar()->showMessage(QStringLiteral("A base de dados mudou: lendo agora de %1.").arg(position));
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
