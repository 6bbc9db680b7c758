// A 1-pixel rule in the theme's line colour between two areas of the window.
#pragma once

#include <QWidget>

namespace vaskel {

class Divider : public QWidget {
public:
    explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
};

} // namespace vaskel
