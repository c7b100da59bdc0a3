#pragma once
// The client's MDI main window: the area the screens open in, the menu of the loaded
// packages, and a status bar with the branch, the processing date and the database.

#include <QDate>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QString>

class QLabel;
class QMdiArea;
class QMenu;
struct LoadedPackage;

struct StatusInfo {
    QString branch;
    QDate processingDate;
    QString database;  // DatabaseSettings::Describe(), never with the password
    bool demo = false;  // the embedded demo database: the title and the status line say so
};

// Where the main window opens on a screen whose free area (without panels) is `available`,
// in the screen's logical pixels, for a window manager's frame of `frame` around it:
// maximised when 1024×768 and its frame fit with room to spare, else as large as the area
// allows up to 1024×768, centred in it, its frame never past the area's edges.
struct StartPlacement {
    QRect geometry;
    bool maximized = false;
};
StartPlacement PlaceAtStart(const QRect& available, const QMargins& frame = {});

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const StatusInfo& status, QWidget* parent = nullptr);

    // "Base de demonstração": the window's title and its database line carry it while the
    // client reads the demo database, so that nobody takes its figures for real ones.
    static QString DemoBanner();

    QMdiArea* MdiArea() const { return mdiArea_; }
    // Adds the package's entry to the Relatórios menu; the n-th package gets Alt+n.
    void AddPackage(const LoadedPackage& package);
    // Opens the package's screen as its menu entry does.
    void OpenPackage(const LoadedPackage& package);
    // Shows the window at its start place (PlaceAtStart, on the screen under the mouse) and
    // gives it the focus.
    void ShowAtStart();
    // Makes this window the active one again. Without a window manager (Xvfb) nobody else
    // does, and without it the screens never get the keyboard focus.
    void Activate();
    // The database line of the status bar: where the client reads now, and the data module's
    // news of it for the status line, when there is any (the server of the list it reads
    // from changed, the server cannot be reached, the connection is back).
    void ShowDatabasePosition(const QString& position, const QString& news);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void KeepFrameOnScreen();

    QMdiArea* mdiArea_ = nullptr;
    QElapsedTimer framing_;  // since the start: while the frame is brought on the screen
    QMenu* reportsMenu_ = nullptr;
    QLabel* databaseLabel_ = nullptr;
    int packageCount_ = 0;
    bool demo_ = false;
};
