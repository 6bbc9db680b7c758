// What assistive technology reads of the roll canvas: the canvas itself, named after the roll
// ("60-inch roll canvas, export length 18.333 inches, 3 artworks"), and one child per artwork as
// drawn, topmost last, each named after its title, size and place, selectable, and found under the
// pointer by the canvas's own hit test.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QUuid>

#include <map>

namespace vaskel {

class RollCanvasWidget;

class RollCanvasAccessible : public QAccessibleWidget {
public:
    explicit RollCanvasAccessible(RollCanvasWidget* canvas);
    ~RollCanvasAccessible() override;

    // Makes Qt build this interface for every roll canvas; calls after the first do nothing.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    RollCanvasWidget* canvas() const;

    // The artworks' interfaces made so far, owned by Qt's registry until this one goes.
    mutable std::map<QUuid, QAccessible::Id> children_;
};

} // namespace vaskel
