#pragma once
// The preview's window: the tool bar's groups that wrap to a second row instead of hiding an
// action behind an extension button, where the window opens, and the user's habit of having
// it maximised.

#include <QLayout>
#include <QList>
#include <QRect>

class QMdiArea;
class QWidget;

// Lays its items out left to right, each at its own size hint, and starts a new row when the
// next one does not fit: a group of tool buttons is never squeezed, so none of its actions is
// ever out of sight. Its height follows its width (heightForWidth).
class WrappingRowLayout final : public QLayout {
public:
    explicit WrappingRowLayout(QWidget* parent = nullptr);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (moving them when `apply`) and gives the height used.
    int Arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
};

namespace PreviewHabit {
// Whether the user left the last preview maximised: the next one opens so. Kept in the
// user's own data folder, so each user of a machine has theirs.
bool OpensMaximized();
void Remember(bool maximized);
}  // namespace PreviewHabit

// Where a preview opens in the MDI area: the whole of its free room, so the page and the tool
// bar have all the space the client window has.
QRect PreviewRoom(const QMdiArea& area);
// Where a preview without an MDI area opens: the free area of the screen the client is on
// (the active window's, else the one under the mouse), less room for the window's frame.
QRect PreviewRoomOnScreen();
