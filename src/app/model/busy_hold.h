// One owner of the model's busy flag. The flag is raised while at least one hold lives, so two
// long operations that overlap (an import and a preview restoration, say) cannot clear each
// other's flag: it drops only when the last owner lets go.
#pragma once

namespace vaskel {

class VaskelModel;

// Made by VaskelModel::holdBusy(). Move-only; made, moved and released on the GUI thread only, and
// never outliving its model. A hold kept for background work lives in the work's completion, which
// the runner destroys on the GUI thread whether it runs or not.
class BusyHold {
public:
    BusyHold(BusyHold&& other) noexcept;
    BusyHold& operator=(BusyHold&& other) noexcept;
    ~BusyHold();

    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

    // Lets go now; the flag drops when this was the last owner. Later calls do nothing.
    void release();

private:
    friend class VaskelModel;
    explicit BusyHold(VaskelModel& model);

    VaskelModel* model_;
};

} // namespace vaskel
