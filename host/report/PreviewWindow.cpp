/*
 * Lays out items in rows that wrap at the available width, keeps one window setting in an INI
 * file, and computes the rectangle a preview may fill. Measuring a height and placing the items
 * share one pass, Arrange, so the height reported for a width matches the rows placed at that
 * width. The setting is looked up afresh at each call, and the room comes from an MDI area or from
 * a screen.
 */
#include "report/PreviewWindow.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>

WrappingRowLayout::WrappingRowLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

WrappingRowLayout::~WrappingRowLayout()
{
    // The layout owns its items, and QLayout's destructor does not delete them. The loop ends when
    // takeAt returns null on the empty list.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* WrappingRowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int WrappingRowLayout::heightForWidth(int width) const
{
    // A height of 0 does no harm here, because Arrange reads only the position and width.
    return Arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingRowLayout::minimumSize() const
{
    // The widest group, whole: narrower than that, a group would have to be cut.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrappingRowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) {
            width += item->sizeHint().width() + spacing();
            height = std::max(height, item->sizeHint().height());
        }
    const QMargins m = contentsMargins();
    // The loop adds a spacing after the last item too, so one is taken off; max keeps the width
    // from going negative when no item is visible.
    return QSize(std::max(0, width - spacing()) + m.left() + m.right(), height + m.top() + m.bottom());
}

void WrappingRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int WrappingRowLayout::Arrange(const QRect& rect, bool apply) const
{
    const QRect room = rect.marginsRemoved(contentsMargins());
    int x = room.x();
    int y = room.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1: in a room 100 wide from x 0, an item
        // ending at exactly 100 still fits. The first test keeps an item wider than the room from
        // leaving an empty row above it.
        if (x > room.x() && x + size.width() > room.right() + 1) {
            x = room.x();
            y += rowHeight + spacing();
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing();
        rowHeight = std::max(rowHeight, size.height());
    }
    const QMargins m = contentsMargins();
    // y already includes the top margin, so only the bottom one is added.
    return y + rowHeight - rect.y() + m.bottom();
}

namespace PreviewHabit {
namespace {
QString HabitFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .absoluteFilePath(QStringLiteral("visualizacao.ini"));
}
}  // namespace

bool OpensMaximized()
{
    return QSettings(HabitFile(), QSettings::IniFormat).value(QStringLiteral("janela/maximizada"), false).toBool();
}

void Remember(bool maximized)
{
    // An unchanged value writes nothing, so false on a first run creates no file.
    if (maximized == OpensMaximized())
        return;
    QDir().mkpath(QFileInfo(HabitFile()).absolutePath());
    QSettings settings(HabitFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("janela/maximizada"), maximized);
}
}  // namespace PreviewHabit

QRect PreviewRoom(const QMdiArea& area)
{
    return QRect(QPoint(0, 0), area.viewport()->size());
}

QRect PreviewRoomOnScreen()
{
    QScreen* screen = nullptr;
    if (QWidget* active = QApplication::activeWindow())
        screen = active->screen();
    // screenAt gives null when the cursor's point is on no screen.
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(0, 0, 1000, 760);
    // The frame that a window manager adds (title bar, borders) comes outside the geometry.
    return screen->availableGeometry().adjusted(4, 30, -4, -4);
}
