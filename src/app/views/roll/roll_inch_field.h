// The labelled number field of the roll workspace (canvas width, the artwork's sizes and place, the
// frame gap): the label, an 84-pixel underlined field aligned right with the label as its
// placeholder, and the unit. What the operator types stays a draft until the edit is committed, by
// Return, by leaving the field or by the field being hidden; a commit writes the bound value at
// most once, and not at all for text that does not parse, for the text as it was shown, for the
// value it already has, or for an edit that the model overtook. A change of the bound value always
// replaces the draft, also while the operator types.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace vaskel {

class UnderlinedLineEdit;

class RollInchField : public QWidget {
public:
    using Getter = std::function<double()>;
    using Setter = std::function<void(double)>;

    // `getter` reads the bound value and `setter` writes it; both run on the GUI thread, the
    // setter only from a commit. `artworkSize` writes the value with artworkSizeText, otherwise
    // with formatInchesForMessage. The field shows the getter's value at once.
    RollInchField(const QString& label, const QString& unit, bool artworkSize, Getter getter, Setter setter,
                  QWidget* parent = nullptr);

    // The text the field shows for `value` when nobody types.
    static QString format(double value, bool artworkSize);

    // Re-reads the bound value; when it differs (exactly) from the value last seen, the draft and
    // the baseline of the edit become that value, whether or not the operator is typing. The
    // owner calls it from its own sync().
    void sync();

    QLabel& label() const { return *label_; }
    QLineEdit& edit() const;
    QLabel& unit() const { return *unit_; }

    static constexpr int editWidth = 84;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void commit();
    // The draft, the baseline and the last value seen all become `value`.
    void rebase(double value);

    bool artworkSize_;
    Getter getter_;
    Setter setter_;
    double editBaseline_ = 0;
    double lastSeen_ = 0;
    QLabel* label_;
    UnderlinedLineEdit* edit_;
    QLabel* unit_;
};

} // namespace vaskel
