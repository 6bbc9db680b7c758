// The media section of the output controls: the canvas media name, the note on matching it, the
// paper source with the roll width, the media note and the quality record. The two fields write
// the model on every keystroke; a media name that comes from the model (at start, from a preset)
// shows whole. The quality record lists the selected printer's "Resolution" choices and keeps a
// recorded choice the driver does not offer, marked as unavailable.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/output/titled_picker.h"
#include "app/views/widgets/underlined_line_edit.h"
#include "app/views/widgets/view_sync.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;

namespace vaskel {

class MediaControls : public QWidget {
public:
    explicit MediaControls(VaskelModel& model, QWidget* parent = nullptr);

    QLineEdit& mediaNameField() const { return *mediaName_; }
    QLabel& paperSourceLine() const { return *paperSource_; }
    QLineEdit& mediaNoteField() const { return *mediaNote_; }
    TitledPicker& qualityPicker() const { return *quality_; }

    // The quality record's entries: "Use current Canon settings" for the empty choice, each of
    // `choices` as it is, and `choice` marked " · Currently unavailable" when it is not empty and
    // not exactly one of them.
    static std::vector<TitledPicker::Entry> qualityEntries(const QStringList& choices, const QString& choice);

private:
    void sync();

    VaskelModel& model_;
    UnderlinedLineEdit* mediaName_;
    QLabel* paperSource_;
    QLineEdit* mediaNote_;
    TitledPicker* quality_;
    ViewSync sync_;
};

} // namespace vaskel
