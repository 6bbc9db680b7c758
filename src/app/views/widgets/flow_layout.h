// A row of widgets that wraps: the items stand side by side at their preferred sizes, in order,
// and an item that would reach past the right edge starts a new line below. Items are centred
// vertically in their line. Its height follows its width, so that a parent layout gives it the
// lines it needs; it is never narrower than its widest item.
#pragma once

#include <QLayout>

#include <vector>

namespace vaskel {

class FlowLayout : public QLayout {
public:
    // `horizontalSpacing` between items in a line, `verticalSpacing` between lines.
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The number of lines at the layout's current width.
    int lineCount() const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `place` is false); returns the height used
    // and, through `lines`, how many lines it took.
    int arrange(const QRect& rect, bool place, int* lines = nullptr) const;

    int horizontalSpacing_;
    int verticalSpacing_;
    std::vector<QLayoutItem*> items_;
};

} // namespace vaskel
