// A row of equal segments of which at most one is selected. Unlike a tab bar it can show no
// selected segment, for a model value that names none of them. Setting the selection from the
// model never emits; only the operator's choice does.
#pragma once

#include <QButtonGroup>
#include <QStringList>
#include <QWidget>

namespace vaskel {

class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    // One segment per text, in order; the segments are created once.
    explicit SegmentedControl(const QStringList& segments, QWidget* parent = nullptr);

    int count() const;
    QString segmentText(int index) const;
    void setSegmentText(int index, const QString& text);

    // Selects the segment at `index`; an index outside 0 to count()-1 selects none.
    void setSelectedIndex(int index);
    // The selected segment's index, or -1 when none is.
    int selectedIndex() const;

    // The segment button at `index`, for tests that click it.
    QAbstractButton* segment(int index) const;

    QSize sizeHint() const override;

signals:
    // The operator chose the segment at `index` (also when it was already selected).
    void segmentChosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup group_;
};

} // namespace vaskel
