// The physical print number of the next observation: "Physical print N in this run" with a −
// and a + button. It shows whatever number it is given, also one outside its steps' range (the
// model counts on past 10000), and never writes on its own: only a press asks for the number one
// lower or higher, kept within 1 to 10000. − rests at 1 or below, + at 10000 or above.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;

namespace vaskel {

class PrintNumberStepper : public QWidget {
    Q_OBJECT

public:
    explicit PrintNumberStepper(QWidget* parent = nullptr);

    static constexpr std::int64_t minimum = 1;
    static constexpr std::int64_t maximum = 10000;

    // Shows `value` and sets which buttons may step from it; emits nothing.
    void setValue(std::int64_t value);
    std::int64_t value() const { return value_; }

    QLabel& label() const { return *label_; }
    QPushButton& decreaseButton() const { return *decrease_; }
    QPushButton& increaseButton() const { return *increase_; }

signals:
    // The operator pressed − or +: the number to store.
    void stepped(std::int64_t value);

private:
    void step(std::int64_t delta);

    std::int64_t value_ = minimum;
    QLabel* label_;
    QPushButton* decrease_;
    QPushButton* increase_;
};

} // namespace vaskel
