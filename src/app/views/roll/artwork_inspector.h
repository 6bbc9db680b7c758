// The artwork inspector at the top of the roll workspace's sidebar. For the selected artwork it
// shows the title (at most three lines), the pixel size as the file stores it, the printed width,
// height and scale, the sizing rule, the reference size with where it came from, the border frame,
// the distances from the roll's left edge and start, the six commands (rotate, duplicate, fit the
// roll width, reference size, relink, remove), the effective resolution with the rotation and,
// while the artwork has no current preview, the warning that its original is unavailable (a
// muted note that it is being read while the model still reads it). Without
// a selection, or with one that no artwork of the layout carries, it shows the prompt to add the
// first artwork instead.
//
// The artwork page is off as a whole while the model is busy; the prompt never is. The fields read
// the shown artwork by its identity in the current layout, so a change made under an edit (a drag,
// an undo) shows at once, and a commit always names that identity. Remove Artwork removes whatever
// is selected at the click.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace vaskel {

class LineLimitedLabel;
class RollInchField;

class ArtworkInspector : public QWidget {
public:
    explicit ArtworkInspector(VaskelModel& model, QWidget* parent = nullptr);

    // The artwork the page shows, as of the last sync; none while the prompt shows.
    const std::optional<RollArtwork>& shownArtwork() const { return shown_; }

    QWidget& artworkPage() const { return *artworkPage_; }
    QWidget& promptPage() const { return *promptPage_; }
    LineLimitedLabel& title() const { return *title_; }
    QLabel& pixelSize() const { return *pixelSize_; }
    RollInchField& widthField() const { return *width_; }
    RollInchField& heightField() const { return *height_; }
    RollInchField& scaleField() const { return *scale_; }
    QLabel& referenceText() const { return *reference_; }
    QLabel& frameText() const { return *frame_; }
    RollInchField& leftField() const { return *left_; }
    RollInchField& startField() const { return *start_; }
    QPushButton& rotateButton() const { return *rotate_; }
    QPushButton& duplicateButton() const { return *duplicate_; }
    QPushButton& fitButton() const { return *fit_; }
    QPushButton& referenceSizeButton() const { return *referenceSize_; }
    QLabel& resolutionText() const { return *resolution_; }
    QLabel& unavailableText() const { return *unavailable_; }
    QPushButton& relinkButton() const { return *relink_; }
    QPushButton& removeButton() const { return *remove_; }

private:
    void buildArtworkPage();
    void buildPromptPage();
    // A field over one figure of the shown artwork that commits through `apply(id, value)`.
    RollInchField* field(const QString& label, const QString& unit, bool artworkSize,
                         double (*figure)(const RollArtwork&), void (*apply)(VaskelModel&, QUuid, double));
    // The shown artwork as the layout holds it now, else as last synced.
    RollArtwork current() const;
    void sync();

    VaskelModel& model_;
    std::optional<RollArtwork> shown_;
    QWidget* artworkPage_ = nullptr;
    QWidget* promptPage_ = nullptr;
    LineLimitedLabel* title_ = nullptr;
    QLabel* pixelSize_ = nullptr;
    RollInchField* width_ = nullptr;
    RollInchField* height_ = nullptr;
    RollInchField* scale_ = nullptr;
    QLabel* reference_ = nullptr;
    QLabel* frame_ = nullptr;
    RollInchField* left_ = nullptr;
    RollInchField* start_ = nullptr;
    QPushButton* rotate_ = nullptr;
    QPushButton* duplicate_ = nullptr;
    QPushButton* fit_ = nullptr;
    QPushButton* referenceSize_ = nullptr;
    QLabel* resolution_ = nullptr;
    QLabel* unavailable_ = nullptr;
    QPushButton* relink_ = nullptr;
    QPushButton* remove_ = nullptr;
    ViewSync sync_;
};

} // namespace vaskel
