// One print queue in the printer sidebar: a whole-row button with the queue's name (underscores
// shown as spaces), its status text and the time of the reading. The selected queue's row lies on
// the accent colour at 12 % opacity inside a 1-pixel accent outline, both with rounded corners.
#pragma once

#include "printcore/printer_snapshot.h"

#include <QAbstractButton>

class QLabel;

namespace vaskel {

class PrinterRow : public QAbstractButton {
public:
    // The row of the queue named `queueName`, which it keeps for its life.
    explicit PrinterRow(const QString& queueName, QWidget* parent = nullptr);

    // The queue's name as the printing system reports it.
    const QString& queueName() const { return queueName_; }
    // The name as the operator reads it: every "_" a space.
    static QString displayName(const QString& queueName);

    // Shows `printer`, which must have this row's name, and whether it is the selected queue.
    void setPrinter(const PrinterSnapshot& printer, bool selected);
    bool selected() const { return selected_; }

    QLabel& nameLabel() const { return *name_; }
    QLabel& summaryLabel() const { return *summary_; }
    QLabel& readAtLabel() const { return *readAt_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString queueName_;
    QLabel* name_;
    QLabel* summary_;
    QLabel* readAt_;
    bool selected_ = false;
};

} // namespace vaskel
