// VaskelModel: the one model object of the application. It owns every piece of state that outlives
// a view (printers, the roll being edited, output settings, presets, staged jobs, the journal, the
// settings check, status texts), opens the local stores at start-up and carries every operation the
// window calls. It knows nothing of widgets: views read its getters, call its operations and re-read
// what they show when `changed` names their facet.
//
// How to extend it (every application change follows the same pattern):
// - State: declare the member with its initial value in the private list at the end (marking a
//   plain one), in its facet's section a getter and, for a published member, a setter that goes
//   through assign() with the facet: beside the getter when a view writes the member, otherwise
//   among the private setters, so that no caller replaces state past an operation's undo step and
//   autosave. Model code writes published members only through their setters, so every assignment
//   notifies (an equal value too); plain members are written directly and notify nobody. A new
//   area of views gets a new Facet.
// - Operations: declare them in their area's section of this header and define them in the area's
//   source file (vaskel_model_<area>.cpp; a new area gets a new file in CMakeLists.txt), so that
//   changes to different areas touch different sources. Operations run on the GUI thread. A
//   failure goes to errorMessage as ErrorText::describe(std::current_exception()); texts are built
//   with localizedText() when they are set.
// - Services: a new outside dependency becomes a small interface in this folder, a member of
//   ModelServices (checked by requireComplete(), filled by productionModelServices() or by the
//   views) and a fake in tests/app/model/model_fakes.h that TestServices installs.
// - Background work: runInBackground(priority, work, complete). The work gets value copies and the
//   stop token and passes the token to every kit call that takes one; the completion receives an
//   Outcome on the GUI thread, ignores cancelled() outcomes, reports failures with
//   errorDescription(), and checks that the state it applies to is still current. A long operation
//   keeps a BusyHold from holdBusy() in scope, or moves it into its completion.
// - Roll edits: a command that changes the layout goes through editedRollLayout, adoptRollEdit
//   and commitRollEdit (private section below), so that it refuses while busy, closes a pending
//   nudge series first, records one undo step, mirrors the selection and autosaves once.
// - Tests build the model over a temporary QA folder with TestServices (tests/app/model) and a
//   ManualRunner, which lets a test decide when each work runs and when each completion arrives.
#pragma once

#include "app/model/background_runner.h"
#include "app/model/busy_hold.h"
#include "app/model/canvas_preference.h"
#include "app/model/model_services.h"
#include "app/model/preview_queue.h"
#include "app/model/preview_reach.h"
#include "app/model/roll_history.h"
#include "app/model/roll_workspace_file.h"
#include "base/file_url.h"
#include "kit/color/color_workflow.h"
#include "kit/color/output_icc_profile.h"
#include "kit/image/image_metadata.h"
#include "kit/layout/document_settings.h"
#include "kit/layout/quarter_inch_artwork_sizing.h"
#include "kit/layout/rect.h"
#include "kit/layout/roll_layout.h"
#include "kit/pdf/file_stamp.h"
#include "kit/store/canvas_media.h"
#include "kit/store/local_queue_store.h"
#include "kit/store/managed_icc_asset.h"
#include "kit/store/preset_store.h"
#include "kit/store/print_journal_store.h"
#include "kit/store/print_observation.h"
#include "kit/store/print_preset.h"
#include "kit/store/staged_job.h"
#include "localization/vaskel_language.h"
#include "printcore/native_print_readiness_policy.h"
#include "printcore/printer_snapshot.h"
#include "printcore/printer_telemetry_snapshot.h"
#include "printcore/protected_settings_baseline_store.h"
#include "printcore/protected_settings_snapshot.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUuid>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <utility>
#include <vector>

namespace vaskel {

class VaskelModel final : public QObject {
    Q_OBJECT

public:
    // The areas views re-read after a change.
    enum class Facet : unsigned {
        printers = 1U << 0,
        telemetry = 1U << 1,
        roll = 1U << 2,
        rollView = 1U << 3,
        output = 1U << 4,
        presets = 1U << 5,
        jobs = 1U << 6,
        journal = 1U << 7,
        status = 1U << 8,
        protection = 1U << 9,
        // Only the pixels of artworks' previews, each named by artworkPreviewChanged: a preview
        // read again or reduced for the view, of the same file and with the same measurements.
        previews = 1U << 10,
    };
    Q_DECLARE_FLAGS(Facets, Facet)
    Q_FLAG(Facets)

    // Called on the GUI thread once an operation has finished, possibly before the operation
    // returns.
    using Completion = std::function<void()>;

    // Builds the whole state and opens the local stores in `services.qaFolder` (the user's data
    // folder when there is none): the job queue with the canvas-default binding, the presets (in
    // the QA folder's "presets" subfolder), the journal and the settings baseline, each on its own.
    // A store that fails stays absent for the run, so its file is never written, and its failure
    // is reported in errorMessage (each failing store's message, in the order of the stores) or,
    // for the baseline, in protectionMessage. When the one-time move of the canvas default to
    // inches fails because the data folder's disk has no room for a new file, errorMessage says
    // that first, naming the folder; that the move failed follows only when there was a bound
    // preset to move. Never fails for the stores' sake; throws
    // std::invalid_argument when a service is missing. Connects to QCoreApplication::aboutToQuit
    // when there is an application.
    explicit VaskelModel(ModelServices services, QObject* parent = nullptr);
    // Stops the background work and waits for it, dropping results still to come.
    ~VaskelModel() override;

    // ---- Background work and the busy flag

    // Asks every background job to stop through its stop token; no completion runs afterwards and
    // no new job starts. Called when the window closes and when the application is about to quit.
    // A print being sent may keep the program for up to two of the scheduler's time limits after
    // that (NativePrintJob::submit): the first call then records in the data folder's lock
    // (ModelServices::dataFolderLock) that the program is only finishing sending a print.
    void stopBackgroundWork();

    // Runs `work(std::stop_token)` on the runner's pool for `priority` with the model's stop token,
    // then `complete(Outcome)` on the GUI thread unless the stop was requested meanwhile (see
    // BackgroundRunner::run).
    template <typename Work, typename Complete>
    void runInBackground(BackgroundPriority priority, Work work, Complete complete)
    {
        services_.runner->run(priority, stopSource_.get_token(), std::move(work), std::move(complete));
    }

    // A new owner of the busy flag. When the first owner arrives, a pending keyboard nudge series
    // is committed before the flag rises; the flag drops when the last owner lets go.
    [[nodiscard]] BusyHold holdBusy();

    const ApplicationInformation& applicationInformation() const { return *services_.applicationInformation; }
    // The desktop's handler for links and files.
    URLOpener& urlOpener() const { return *services_.urlOpener; }
    // Hands `url` (a help page) to the desktop's handler for it. When none could be started,
    // message() says so and messageAddress() holds the address.
    void openURL(const QUrl& url);
    // Shows `file` in the file manager. When it cannot be shown, message() says so and
    // messageAddress() holds the file's path.
    void revealFile(const std::filesystem::path& file);

    // ---- Printers

    const std::vector<PrinterSnapshot>& printers() const { return printers_; }
    // Empty when no printer is selected.
    const QString& selectedPrinterName() const { return selectedPrinterName_; }
    // The selected queue's driver paper sizes in points, by keyword.
    const std::map<QString, Size>& paperGeometry() const { return paperGeometry_; }
    bool refreshing() const { return refreshing_; }
    const std::optional<QString>& lastRefreshError() const { return lastRefreshError_; }
    // False until the first reading of the queues has ended, read or failed: before it, an empty
    // printers() says nothing about the printing system.
    bool printersRead() const { return printersRead_; }

    // The first of printers() named exactly selectedPrinterName(); null when none is. Valid until
    // printers changes.
    const PrinterSnapshot* selectedPrinter() const;
    // The choices of the selected printer's first driver option whose keyword is exactly
    // "Resolution"; empty without a selected printer or such an option.
    QStringList qualityChoices() const;

    // One read-only refresh cycle; `done` is called once it is over. While a cycle runs, a call
    // returns at once (calling `done`) and changes nothing. The cycle:
    // 1. Reads the queues. On success they replace printers() and clear lastRefreshError(); the
    //    selection stays when a queue has exactly its name, otherwise the printer choices are
    //    reset (see selectPrinter()) and the first queue whose name contains "9400" (any case) is
    //    selected, else the first queue, else none. On failure the list and the selection stay,
    //    and lastRefreshError() and errorMessage() report it, at every failing cycle; the first
    //    successful reading after them takes those reports back from errorMessage(). Either way
    //    printersRead() is true from then on.
    // 2. With a printer selected, reads its driver paper sizes, then its telemetry; each result
    //    (a failed telemetry reading too) is applied only while that printer is still selected. A
    //    reading sets telemetry() and clears telemetryError(), a failure clears telemetry() and
    //    sets telemetryError(). Without a printer, telemetry() is cleared and nothing is read.
    // 3. Checks the protected settings files (see protectionMessage()).
    // refreshing() is true from the start of a cycle to its end, whatever fails on the way; a
    // cycle whose background work is stopped ends where it stands.
    void refresh(Completion done = {});
    // The operator's choice of a queue, also when it is already selected: selects `name`, empties
    // the driver page size and the quality choice, clears the colour-correction confirmation and
    // the telemetry (not its error), lets the preset bound to the printer be applied again, then
    // starts a refresh. When a cycle is running, the new printer is first read by the next one.
    void selectPrinter(const QString& name);
    // Starts the printer maker's monitor application from the first place it is installed, or
    // reports "Canon Printmonitor was not found." in errorMessage(); a start that fails reports the
    // system's description there.
    void openCanonMonitor();

    // ---- Telemetry

    const std::optional<PrinterTelemetrySnapshot>& telemetry() const { return telemetry_; }
    const std::optional<QString>& telemetryError() const { return telemetryError_; }

    // ---- Roll

    // The preview metadata of the selected artwork.
    const std::optional<ImageMetadata>& image() const { return image_; }
    const RollLayout& rollLayout() const { return rollLayout_; }
    const std::map<QUuid, ImageMetadata>& artworkPreviews() const { return artworkPreviews_; }
    const std::optional<QUuid>& selectedArtworkID() const { return selectedArtworkID_; }
    // Keyed by the artwork's UUID text.
    const std::map<QString, QString>& sizingDescriptions() const { return sizingDescriptions_; }
    // Inches between trim frames.
    double arrangementGap() const { return arrangementGap_; }
    const QString& rollSaveMessage() const { return rollSaveMessage_; }
    const std::map<QUuid, QString>& rollLoadWarnings() const { return rollLoadWarnings_; }
    bool rollUndoAvailable() const { return rollHistory_.undoAvailable(); }
    bool rollRedoAvailable() const { return rollHistory_.redoAvailable(); }
    bool arrangingGesture() const { return arrangingGesture_; }
    // The canvas length in inches frozen while a mouse gesture runs.
    const std::optional<double>& rollGestureFrameLength() const { return rollGestureFrameLength_; }

    // Present while a keyboard nudge series is open: the layout before its first step. The model
    // clears it whenever it closes the series (endKeyboardNudge()).
    const std::optional<RollLayout>& rollKeyboardInitialLayout() const { return rollKeyboardInitialLayout_; }
    // Undo and redo history, oldest first (see RollHistory).
    const std::vector<RollLayout>& rollUndo() const { return rollHistory_.undoSteps(); }
    const std::vector<RollLayout>& rollRedo() const { return rollHistory_.redoSteps(); }
    // The layout when the running mouse gesture began.
    const std::optional<RollLayout>& rollGestureInitialLayout() const { return rollGestureInitialLayout_; }
    // The autosave target: the data folder's "roll-layout.json", or, when that file could not be
    // read at start-up, the file the operator saves or opens first. None while the autosave is off.
    // Once present it never changes for the rest of the run.
    const std::optional<std::filesystem::path>& rollDocumentURL() const { return rollDocumentURL_; }
    bool rollPreviewsRestored() const { return rollPreviewsRestored_; }
    // The artworks without a current cached reading whose originals the running preview
    // restoration has still to read; empty while none runs.
    const std::set<QUuid>& rollPreviewsReading() const { return rollPreviewsReading_; }
    // How the views draw the artworks' previews: every artwork with at most `pixelsPerInch`
    // device pixels for one printed inch (0, the start, for no bound), a preview's longer side
    // with at least `leastSide` pixels however small its artwork is printed (a thumbnail); the
    // canvas shows `visibleInches` of the roll, from the roll's top-left corner (none when that is
    // not known), drawing it with `visiblePixelsPerInch` (finer than `pixelsPerInch` only when it
    // is zoomed in).
    struct PreviewView {
        double pixelsPerInch = 0;
        std::uint32_t leastSide = 0;
        std::optional<Rect> visibleInches{};
        double visiblePixelsPerInch = 0;

        friend bool operator==(const PreviewView&, const PreviewView&) = default;
    };
    const PreviewView& previewView() const { return previewView_; }
    // Previews are read for the view a quarter finer than it draws them (a zoom step ahead; see
    // restoreRollPreviews()): at `visiblePixelsPerInch` for the artworks within reach of what the
    // canvas shows (see PreviewReach: the part shown and a view's size around it), at
    // `pixelsPerInch` for every other. A new view fits the previews of the layout to it in the
    // background, without busy, those nearest what the canvas shows first, those the view scrolls
    // towards before those behind it (see rollPreviewsFitting()): an original whose preview is now
    // coarser than the view draws it is read again, and a preview more than a quarter finer than
    // the view would read it is reduced to that size from its own pixels. The finer previews of
    // artworks the view has scrolled away from are kept while together they take no more than
    // PreviewReach::keptBytesBound, and reduced beyond it, the least recently within reach first.
    void setPreviewView(PreviewView view);
    // Whether previews of the layout are being read again or reduced for the view (until the memory
    // reductions freed has gone back to the system), or checked beside a restoration: false once
    // every preview the model holds for the layout fits the view.
    bool rollPreviewsFitting() const;

    // ---- Roll: what the views read (recomputed on every call, nothing cached)

    // The artwork of the layout whose identity is selectedArtworkID (the first match); none when
    // nothing is selected or the selection is not in the layout.
    std::optional<RollArtwork> selectedArtwork() const;
    // The cached preview of `artwork`, only while it still describes the artwork's file: same URL
    // and same pixel size. Null otherwise; valid until artworkPreviews changes.
    const ImageMetadata* metadata(const RollArtwork& artwork) const;
    // Whether `artwork` has no current cached reading yet because the running restoration has
    // still to read its original: a state to show as reading, not as a failure.
    bool readingOriginal(const RollArtwork& artwork) const;
    // The roll width and length in inches as the operator reads them: the user's locale, at most
    // three fraction digits, no grouping ("60", "42,5" in German), no unit.
    QString rollWidthLabel() const;
    QString rollLengthLabel() const;
    // The first reason the roll may not be exported, staged or printed; nothing when it may: the
    // layout's own export rule, then the first artwork without a current preview ("Cannot read the
    // original: <title>. Relink the file.", or "Reading the original: <title>. …" while
    // readingOriginal()), then colorPreflight().
    std::optional<QString> rollExportIssue() const;
    // Whether rollExportIssue() is only the wait for an original being read.
    bool rollExportWaitsForReading() const;
    // What still stands in the way of application-managed colour, in the current language;
    // nothing in driver-managed mode or when it is ready. The first that applies: no iccAsset();
    // an artwork whose current preview (see metadata()) is missing or found no accepted embedded
    // profile; the colour-correction confirmation missing.
    std::optional<QString> colorPreflight() const;
    // The warning for a roll longer than the driver's known single page (18000 mm); it blocks
    // nothing.
    std::optional<QString> rollAdvisory() const;
    // The pixel size of the selected artwork's image, 18000 × 12000 without one.
    std::pair<std::int64_t, std::int64_t> artworkPixels() const;

    // ---- Roll: operations
    //
    // Every roll command refuses while busy (silently) and, before it edits, closes a pending
    // keyboard nudge series as its own undo step. A command that changes the layout in one step
    // records exactly one undo step, mirrors the selection and autosaves once; one that changes
    // nothing records and writes nothing. A command's failure goes to errorMessage; the failures
    // of drag, handle-resize and nudge steps, and the autosave's outcome, go to rollSaveMessage.

    // Writes the workspace to the autosave target, when there is one, and reports the outcome in
    // rollSaveMessage ("Layout autosaved", or "Layout not saved: " and the reason; the file then
    // stays as it was). Prunes the preview cache first, also without a target, and starts reading
    // again the originals whose previews the edit made too coarse. Never throws.
    void persistRollLayout();
    // Asks where to save the workspace file and writes it there. The first successful save while
    // the autosave is off makes the saved file the autosave target. Does nothing while busy,
    // also when busy rose while the dialog was open.
    void saveRollProject();
    // Asks for a workspace file and replaces the layout, the selection, the sizing notes and the
    // gap with its content, as one undo step; clears the colour-correction confirmation, shows the
    // roll tab, then restores the previews and autosaves. A file that cannot be read or does not
    // validate changes nothing (errorMessage). While the autosave is off the opened file becomes
    // the target; otherwise the opened file is never written. Does nothing while busy.
    void openRollProject();

    // Swap the layout with the last undo (redo) step, after closing a pending nudge series (also
    // while busy). The selection stays when its artwork is in the restored layout, else moves to
    // its first artwork, else to none; the colour-correction confirmation is cleared; the forced
    // preview restoration starts before the call returns. Only the layout changes: the gap, the
    // sizing notes and the autosave target stay.
    void undoRollEdit();
    void redoRollEdit();
    // Mirrors the selected artwork into `image` (its current preview, or none) and `settings`
    // (the bordered page of its printed width plus 5 inches, pixel axes swapped for an odd number
    // of quarter turns). Without a selection `image` becomes none and `settings` stay.
    void syncSelectedArtwork();
    // A tap on an artwork or a list row: closes a pending nudge series, selects `id` (none to
    // clear the selection), mirrors the selection and autosaves.
    void selectArtwork(std::optional<QUuid> id);

    // The editing commands. Sizes land on the quarter-inch grid with the artwork's aspect; an
    // unknown identity does nothing. Identities are taken by value, so one read from the layout
    // stays valid while the command replaces the layout.
    //
    // Rearranges every artwork for a new roll width (more than 5, at most 60 inches) keeping
    // their sizes: packs on the user-initiated pool, holding busy, and applies the result only
    // while the layout still equals the one it started from. The current width again does nothing
    // (and leaves a nudge series open); also refused while the batch sheet is open or a mouse
    // gesture runs.
    void changeRollWidth(double widthInches);
    // Packs at the current sizes: tight with gap 0 (the gap then becomes 0 and the workspace is
    // autosaved even when nothing moved), otherwise with arrangementGap. Packs in the background
    // as changeRollWidth does; a roll of thousands of artworks takes seconds.
    void arrangeRoll(bool tight);
    // Sets arrangementGap (finite, ≥ 0) and autosaves; no undo step, no busy check.
    void setRollGap(double gapInches);
    // The printed width or height an artwork should have.
    void resizeArtworkWidth(QUuid id, double widthInches);
    void resizeArtworkHeight(QUuid id, double heightInches);
    // `percent` of the artwork's natural width (its original physical size).
    void scaleArtwork(QUuid id, double percent);
    // Moves the trim frame to x inches from the roll's left edge and y from the roll start; an
    // absent coordinate stays. y is kept within the current roll length. A coordinate that is not
    // finite is refused with an alert, also while busy.
    void moveArtwork(QUuid id, std::optional<double> xInches, std::optional<double> yInches);
    // One quarter turn of the selected artwork, keeping its physical size.
    void rotateSelectedArtwork();
    // The selected artwork as wide as the roll allows (width − 5).
    void fitSelectedArtwork();
    // The selected artwork at its natural width, at most the roll width − 5.
    void restoreSelectedNaturalSize();
    // Removes the artwork and repacks the rest tight with quarter turns, in the background as
    // changeRollWidth does; the selection stays when possible, else moves to the artwork now at
    // the removed one's place.
    void removeArtwork(QUuid id);
    // Appends a copy of the selected artwork (new identity, same file, size and turn) at the
    // first free place with the current gap, and selects it; the copy shares the preview and the
    // sizing note.
    void duplicateSelectedArtwork();

    // Mouse gestures on the canvas: begin, any number of drag or handle-resize steps, end. Steps
    // edit the layout live; the end records one undo step when the layout changed and always
    // autosaves. A second begin keeps the first snapshot; no begin while busy.
    void beginArrangeGesture();
    // Moves the artwork's trim frame to (x, y), on the quarter-inch grid when rollSnapToQuarter,
    // never past the roll length the gesture began with. Selects the artwork when the move
    // succeeds.
    void dragArtwork(QUuid id, double xInches, double yInches);
    // Sizes the artwork for `widthInches` within the roll right of its left trim edge. The frame
    // length (rollGestureFrameLength) only grows while the gesture runs.
    void resizeArtworkGesture(QUuid id, double widthInches);
    void endArrangeGesture();

    // One arrow-key step of the selected artwork: 0.01 inch, or 0.1 `accelerated`, limited by the
    // roll length when the series began. Ignored while busy, the batch sheet is open, a gesture
    // runs, another tab is shown or nothing is selected. The first step that moves opens a series;
    // steps record no undo step and write no file, but set the position line in `message`, which
    // the next other change of the layout or the selection takes out again.
    void nudgeSelectedArtwork(RollNudgeDirection direction, bool accelerated);
    // Closes an open keyboard nudge series: one undo step and one autosave when the layout differs
    // from the series' start, nothing otherwise.
    void endKeyboardNudge();

    // ---- Roll: images
    //
    // Image files are read several at once, on the user-initiated pool with the model's stop
    // token, and their results applied in the operator's order; a reading stopped that way applies
    // and reports nothing. A reading is cached by artwork identity (artworkPreviews, with its size
    // note in sizingDescriptions), also for artworks only the undo or redo history holds. The
    // preview it keeps is the screen's: 8-bit sRGB (RasterDisplay::toDisplayImage), its longer side
    // what previewView() asks for the artwork's printed size with a quarter more (never less than
    // its leastSide, never more than ImageMetadata::load makes), decoded at that size; without
    // pixels when the preview's colour cannot be shown.

    // Asks for image files (JPEG, PNG, TIFF, HEIC) and appends them in the order chosen, as one
    // undo step recorded before the first file is read (also when every file then fails). Each
    // file starts at its original width, at most the roll width − 5, is sized on the quarter-inch
    // grid, placed with the current gap at the first free place, cached, selected and autosaved.
    // The files that fail are listed in errorMessage at the end, one "name：reason" per line (a
    // full-width colon in both languages). Holds busy while it runs; does nothing while busy, also
    // when busy rose while the dialog was open.
    void importRollArtworks();
    // Points the selected artwork at another image file, keeping its identity, printed width,
    // position and turns; the height follows the new file. A file that cannot be read, or a
    // replacement that does not fit the roll, changes nothing (errorMessage); otherwise one undo
    // step (also for the same file), the new reading cached, the artwork's load warning dropped,
    // the colour-correction confirmation cleared and the layout autosaved. Holds busy while it
    // reads; does nothing without a selection or while busy, also when busy rose during the dialog.
    void relinkSelectedArtwork();
    // Checks the original of every artwork of the layout again, once unless `force`. The originals
    // of artworks without a current cached reading are read while busy is held (an empty layout
    // reads nothing and leaves busy alone): the selected artwork first, then those the canvas
    // shows, then the others by their distance from them (from the roll's start while the view
    // shows none), chosen as each reading starts; rollPreviewsReading() names those still
    // waiting. Those with one are checked beside it (recheckPreview): a file is read whole again
    // only when its size, time or identity changed since that reading, or its preview is coarser
    // than the view draws it. A file that cannot be read, or now has another pixel size, loses its
    // cached reading and gets a load warning, as at a fresh start; the warnings of the previous
    // restoration are cleared first. A request while a restoration runs starts nothing beside it:
    // the running one goes through the layout once more when it ends, and `done` is called after
    // that. No undo step, no autosave.
    void restoreRollPreviews(bool force, Completion done = {});

    // ---- Roll: the PDF
    //
    // Both commands refuse silently while busy and report rollExportIssue() in errorMessage. They
    // take the layout and the colour choices as they stand when they start, hold busy, get the
    // output ICC bytes (outputICCData) and render the roll on the user-initiated pool titled
    // "velko print vaskel · Roll Layout" in the language of that moment. A failure goes to
    // errorMessage; a render stopped by stopBackgroundWork() reports nothing. Neither one prints.

    // Asks where to save the PDF, proposing "velko-<rollWidthLabel>in-roll-layout.pdf", then checks
    // busy and the gate again (the dialog's event loop may have let a bound preset change the
    // roll). On success message() gives the roll's width and length with the locale's grouping and
    // the file is shown in the file manager (a failed reveal is ignored). An existing file at the
    // chosen place keeps its bytes unless the render succeeds.
    void exportRollPDF();
    // Renders into the job queue's folder as "<UPPER-CASE UUID>.pdf" and adds the job (see
    // makeStagedJob) at the front of the queue: the queue file is saved before jobs() changes, then
    // message() counts the artworks and the print queue tab is shown. Any failure deletes that PDF
    // and leaves jobs(), the queue file and tab() as they were. Without a job queue store it does
    // nothing at all.
    void stageRollPDF();

    // ---- Roll view

    double rollZoom() const { return rollZoom_; }
    void setRollZoom(double value) { assign(rollZoom_, value, Facet::rollView); }
    bool rollSnapToQuarter() const { return rollSnapToQuarter_; }
    void setRollSnapToQuarter(bool value) { assign(rollSnapToQuarter_, value, Facet::rollView); }
    // Raised by one whenever the roll's keyboard view should take the focus.
    int rollKeyboardFocusRequest() const { return rollKeyboardFocusRequest_; }
    void setRollKeyboardFocusRequest(int value) { assign(rollKeyboardFocusRequest_, value, Facet::rollView); }

    // ---- Batch sizing (the sheet's own state is BatchSizingState; opening and closing it is
    // batchSizingPresented)

    // Applies a batch sizing proposal that the sheet built from `basedOn`, the roll layout it
    // opened with. Refuses, returning the reason and changing nothing (layout, undo history,
    // autosave), in this order: while busy; when the roll layout is no longer `basedOn`; when
    // `layout` has another roll width or another artwork list (ids in order) than `basedOn`; when
    // `layout` may not be exported (its exportValidationError). Otherwise a proposal that differs
    // from the roll layout becomes it as one undo step, mirrored and autosaved, and in either case
    // `message` names the applied roll and nothing is returned. Sets no errorMessage.
    std::optional<QString> applyBatchArrangement(const RollLayout& layout, const RollLayout& basedOn);

    // ---- Output

    const DocumentSettings& settings() const { return settings_; }
    void setSettings(DocumentSettings value) { assign(settings_, std::move(value), Facet::output); }
    const ColorWorkflow& colorWorkflow() const { return colorWorkflow_; }
    // A workflow of another mode than the current one arrives with the colour-correction
    // confirmation cleared, whoever writes it: the operator confirms again for the new mode.
    void setColorWorkflow(ColorWorkflow value);
    const std::optional<OutputICCProfile>& icc() const { return icc_; }
    const std::optional<ManagedICCAsset>& iccAsset() const { return iccAsset_; }
    const QString& mediaName() const { return mediaName_; }
    void setMediaName(QString value) { assign(mediaName_, std::move(value), Facet::output); }
    // The driver's "Resolution" choice; empty to keep the printer's current quality.
    const QString& qualityChoice() const { return qualityChoice_; }
    void setQualityChoice(QString value) { assign(qualityChoice_, std::move(value), Facet::output); }

    // ---- Output: the output ICC

    // Asks for one ".icc" or ".icm" file, inspects it as an output profile and copies it into the
    // preset store's managed profiles (a copy with the same bytes is kept, not written again).
    // Then icc() describes the copy, iccAsset() names it, the colour-correction confirmation is
    // cleared and message() asks the operator to check the match. A cancelled dialog, or no preset
    // store, changes nothing; a file the inspection or the store refuses goes to errorMessage and
    // changes nothing else. The colour mode stays as it is.
    void inspectICC();
    // Forgets the output ICC (icc and iccAsset; the managed copy stays) and clears the
    // colour-correction confirmation.
    void clearICC();
    // The output profile bytes to render `workflow` with: nothing for driver-managed colour;
    // otherwise the bytes of `asset`'s managed copy, read once and verified on those very bytes.
    // Throws VaskelError "An output ICC is missing." without an asset or a preset store, and the
    // store's message when the copy is missing, replaced or no profile.
    std::optional<QByteArray> outputICCData(const ColorWorkflow& workflow,
                                            const std::optional<ManagedICCAsset>& asset) const;

    // ---- Output: printing
    //
    // Printing is the only road by which the program submits a job. Both paths confirm the queue
    // ready from a reading taken at that moment, check the PDF for exactly that queue at its
    // physical size and 100 % scale (NativePrinting), and open the print dialog (PrintDialogs);
    // only the operator's Print there sends the job, with the model's stop token. busy() is held
    // from the start until the submission has ended. A fresh reading is published to telemetry()
    // and telemetryError() only while its queue is still the selected printer; the print goes to
    // the queue it started with, whatever is selected meanwhile. Each path ends with one of:
    // - a failure before the dialog: errorMessage() says why (the readiness texts: "Could not
    //   confirm, without changing settings, that the system print queue can accept jobs. …" and
    //   the reading's error, the policy's blocking reason or "The system print queue is not
    //   ready. Printing was not opened."; the kit's, the renderer's or the file system's), and
    //   message() "Printing has not been submitted." (the current roll) or "Printing has not been
    //   submitted; the saved PDF is unchanged." (a staged job);
    // - Cancel: message() "Printing was not submitted or was cancelled. Local artwork and PDFs are
    //   unchanged.", no error;
    // - a page longer than the longest custom page the queue's driver file states: the dialog's
    //   request carries the refusal (both lengths), and Print, should it come, sends nothing, puts
    //   the refusal in errorMessage() and ends as Cancel does;
    // - a submission the scheduler refused: errorMessage() its text, message() the same "not
    //   submitted or was cancelled" text;
    // - a submission the scheduler took whole: message() "The system print workflow has
    //   finished. …";
    // and after the dialog a printer refresh starts. A submission stopped by stopBackgroundWork()
    // ends as NativePrintJob::submit says and reports nothing. Stored jobs, their PDFs and the roll
    // are never changed by printing.

    // Whether the current roll may be printed now: not busy, the batch sheet not presented, no
    // print request pending, a printer selected, no rollExportIssue(), and no cached readiness
    // that says unavailable (unknown, or none, leaves it to the checks at print time).
    bool canPrintCurrent() const;
    // The readiness judged from the stored telemetry when it belongs to the selected queue and was
    // sampled at most 45 seconds before or after now; nothing otherwise. Judged anew at every call.
    std::optional<NativePrintReadinessAssessment> cachedNativePrintReadiness() const;
    // Accepts a print of the current roll, unless busy, the batch sheet is presented or a request
    // is pending: raises nativePrintRequestPending(), ends the window's text editing (a field
    // being edited commits), and at the next turn of the event loop lowers the flag and prepares
    // the print. The preparation does nothing when busy has risen meanwhile; it reports
    // rollExportIssue(), or "Select a configured printer first." without a printer, in
    // errorMessage(). Otherwise it takes the layout, the colour workflow, the ICC asset and the
    // queue as they stand, says "Preparing an original-resolution print file for the roll…", and
    // then: readiness; a temporary folder ("velko-print-<UUID>" in the temporary folder, made
    // only now); outputICCData(); the render into its "velko-卷布打印.pdf" on the user-initiated
    // pool; readiness again; the check of that PDF at the roll's width and length for the queue,
    // titled "velko print vaskel · <n> artworks"; the dialog with the queue's driver options from
    // its last inspection. The folder is removed once the print has ended, before busy drops.
    void printCurrentRoll();
    // Prints a staged job's stored PDF (LocalQueueStore::pdfURL) as it is, for the print queue
    // tab. Does nothing while busy, while the batch sheet is presented or without the job queue
    // store; the pending request flag is not consulted and text editing is not ended. The queue
    // is the selected printer, or without one the job's printerName ("Select a configured printer
    // first." when both are empty). One readiness check, then the check of the PDF at the job's
    // settings.widthMM and heightMM / 25.4 inches under the job's title ("The saved PDF
    // dimensions do not match the job record. Print was not opened." for a PDF replaced by one of
    // another size), then the dialog with the job's colour workflow, or the default one for a job
    // stored without it.
    void printSavedJob(const StagedJob& job);

    // ---- Presets

    const std::vector<PrintPreset>& presets() const { return presets_; }
    // A preset's UUID text; empty for custom settings.
    const QString& selectedPresetID() const { return selectedPresetID_; }
    const QString& presetName() const { return presetName_; }
    void setPresetName(QString value) { assign(presetName_, std::move(value), Facet::presets); }
    // The name of the preset bound as the printer's default canvas.
    const std::optional<QString>& canvasDefaultName() const { return canvasDefaultName_; }
    bool presetsAvailable() const { return presetsAvailable_; }
    // The first of presets() whose id as upper-case UUID text equals selectedPresetID() exactly;
    // null when none does. Valid until presets changes.
    const PrintPreset* selectedPreset() const;

    // ---- Presets: operations (they change only the model and the preset files, never the
    // printer, its queue or its driver; a failure goes to errorMessage)

    // The preset picker: applies the preset whose upper-case id text is `id` and resizes the
    // selected artwork to its page (see applyPreset). Any other text, the empty one of custom
    // settings included, only empties selectedPresetID().
    void choosePreset(const QString& id);
    // Saves the output settings under presetName(): as a new preset, or over selectedPreset() (a
    // new one when none is selected). Nothing without a preset store; a non-empty quality choice
    // that qualityChoices() does not hold exactly is refused. Then reloads presets(), selects the
    // stored preset, renames the bound default when it is this preset, and says so in message().
    // A refused or failed save leaves presets(), the selection and message() as they were.
    void savePreset(bool asNew);
    // Deletes selectedPreset() (its managed ICC copy stays), after removing the canvas-default
    // binding file first when it names this preset (a failure there keeps the preset), then
    // reloads presets() and empties selectedPresetID(). The output values stay as they are.
    // Nothing without a selected preset or a preset store.
    void deletePreset();
    // Binds selectedPreset() to the selected printer as its default canvas, replacing any earlier
    // binding: writes "canvas-default.json" atomically, then sets canvasPreference(),
    // canvasDefaultName() and canvasApplied(), so that the refresh cycle does not apply it again for
    // this selection. Without a preset, the binding file's place or a printer it reports "Save a
    // local preset and select a printer first." and writes nothing; a failed write changes nothing.
    void bindCanvasDefault();

    const std::optional<PresetStore>& presetStore() const { return presetStore_; }
    const std::optional<CanvasPreference>& canvasPreference() const { return canvasPreference_; }
    bool canvasApplied() const { return canvasApplied_; }
    // The binding file; present only when the job queue and the binding were read without error.
    const std::optional<std::filesystem::path>& defaultsURL() const { return defaultsURL_; }

    // ---- Jobs

    // Newest first.
    const std::vector<StagedJob>& jobs() const { return jobs_; }
    bool queueAvailable() const { return queueAvailable_; }

    const std::optional<LocalQueueStore>& store() const { return store_; }

    // Saves a copy of the job's PDF (LocalQueueStore::pdfURL) where the operator chooses, proposing
    // jobExportFileName(title) of job_export_name.h. The PDF is streamed into the chosen file in the
    // background while busy is held; the file is replaced atomically, and message() says so. A cancelled dialog changes nothing; a PDF that
    // cannot be read, or a place that cannot be written, reports in errorMessage() and leaves the
    // chosen place as it was. Does nothing while busy (also when busy rose while the dialog was
    // open) or without the job queue store. The queue is never changed.
    void exportJob(const StagedJob& job);
    // Takes every entry with the job's id out of the queue: the queue file is saved without them
    // first, then the job's PDF is deleted. When the save fails, errorMessage() says why and the
    // job and its PDF stay. Otherwise jobs() loses them and message() says the job was removed, or
    // that its PDF could not be deleted (which then stays in the data folder). Does nothing while
    // busy or without the job queue store.
    void removeJob(const StagedJob& job);

    // Up from the moment a print of the current roll is accepted until its preparation starts.
    bool nativePrintRequestPending() const { return nativePrintRequestPending_; }

    // ---- Journal

    // Newest first.
    const std::vector<PrintObservation>& observations() const { return observations_; }
    PrintObservationResult observationResult() const { return observationResult_; }
    void setObservationResult(PrintObservationResult value) { assign(observationResult_, value, Facet::journal); }
    std::int64_t observationSequence() const { return observationSequence_; }
    void setObservationSequence(std::int64_t value) { assign(observationSequence_, value, Facet::journal); }
    const QString& observationNote() const { return observationNote_; }
    void setObservationNote(QString value) { assign(observationNote_, std::move(value), Facet::journal); }

    const std::optional<PrintJournalStore>& journalStore() const { return journalStore_; }

    // Adds the observation the recorder describes to the journal: the print number, result and note
    // as they stand, the selected artwork's file name ("未指定作品" without one), the media, the
    // selected preset's name ("自定义" without one; both fallbacks Chinese in every language), the
    // colour mode's label in the current language and the imported ICC's SHA-256 whatever the
    // mode. On success the journal's new list replaces observations(), the print number rises by
    // one and message() says so; result and note stay for the next print. Without a journal store,
    // or when the append fails, errorMessage() says why and nothing else changes.
    void recordObservation();

    // ---- Diagnostics

    // The report a support person reads, built afresh from the current state in the current
    // language: 22 fixed lines (version, the time in UTC, the selected queue with its device URI,
    // driver options and reading problems, the cutting and write policy, the settings check, the
    // canvas, roll, colour, ICC and source profile, fixed hardware notes), then one line per
    // observation, newest first. Lines end in a line feed only between lines, so the text ends in
    // one exactly when the journal is empty. A password in the device URI shows as "***".
    QString diagnosticText() const;
    // Saves diagnosticText() where the operator chooses ("velko-print-vaskel-diagnostics.txt"
    // proposed), as UTF-8, replacing the file atomically; the message says what the file holds.
    // A cancelled dialog changes nothing; a failed write reports in errorMessage() and leaves the
    // chosen place as it was. Allowed while busy.
    void exportDiagnostics();

    // ---- Status

    // True while at least one BusyHold lives.
    bool busy() const { return busy_; }
    bool batchSizingPresented() const { return batchSizingPresented_; }
    // Opening the sheet commits a pending keyboard nudge series first.
    void setBatchSizingPresented(bool value);
    const QString& message() const { return message_; }
    // The path or web address that message() tells the desktop could not open, for the operator
    // to copy; nothing with any other message.
    const std::optional<QString>& messageAddress() const { return messageAddress_; }
    // Shown as an alert: the errors the operator has not dismissed yet, oldest first, separated by
    // an empty line; nothing when none waits.
    std::optional<QString> errorMessage() const;
    // The operator closed the alert that showed `shown`, a text errorMessage() had: the errors it
    // showed are gone, and any reported after it still wait. Any other text dismisses nothing.
    void dismissErrorMessage(const QString& shown);
    // 0 roll layout, 1 print queue, 2 driver diagnostics, 3 device and colour log.
    int tab() const { return tab_; }
    // A different tab ends a pending keyboard nudge series first.
    void setTab(int value);

    // ---- Protection

    // The outcome of the last settings check: at the first cycle that has a selected printer and
    // the baseline store, the current fingerprints are recorded as the baseline (a failed save is
    // reported and retried at the next cycle); from then on every cycle compares with it and says
    // whether the files match, match where readable, or have changed. The baseline is never
    // replaced during a run.
    const QString& protectionMessage() const { return protectionMessage_; }
    // The paths that differed from the baseline at the last comparison, in path order.
    const QStringList& protectionChanges() const { return protectionChanges_; }

    const std::optional<ProtectedSettingsSnapshot>& protectedBaseline() const { return protectedBaseline_; }
    const std::optional<ProtectedSettingsBaselineStore>& protectionStore() const { return protectionStore_; }

signals:
    // Emitted synchronously by every assignment of a published member, also of an equal value.
    void changed(VaskelModel::Facets facets);
    // Emitted synchronously, after changed(), for each artwork whose preview in artworkPreviews
    // came, went or was replaced by other pixels.
    void artworkPreviewChanged(const QUuid& id);
    // Emitted after each successful write of the autosave target.
    void rollLayoutAutosaved();

private:
    friend class BusyHold;
    friend class VaskelModelTestAccess;

    template <typename Member, typename Value>
    void assign(Member& member, Value&& value, Facet facet)
    {
        member = std::forward<Value>(value);
        announce(facet);
    }
    // Changes `member` through `change(member)` and notifies as assign() does: for the maps that
    // grow with the roll, where copying them for each entry would cost more than the entry.
    template <typename Member, typename Change>
    void amend(Member& member, Change&& change, Facet facet)
    {
        std::forward<Change>(change)(member);
        announce(facet);
    }
    // Tells the views of `facet` that state changed, derived state too (the undo and redo
    // availability), and forgets what was worked out from the state before.
    void announce(Facet facet)
    {
        Q_ASSERT(QThread::currentThread() == thread());
        exportIssueMemo_.reset();
        emit changed(facet);
    }

    // ---- Published state only the model's operations write (tests: VaskelModelTestAccess)
    void setPrinters(std::vector<PrinterSnapshot> value) { assign(printers_, std::move(value), Facet::printers); }
    void setSelectedPrinterName(QString value) { assign(selectedPrinterName_, std::move(value), Facet::printers); }
    void setPaperGeometry(std::map<QString, Size> value) { assign(paperGeometry_, std::move(value), Facet::printers); }
    void setRefreshing(bool value) { assign(refreshing_, value, Facet::printers); }
    void setLastRefreshError(std::optional<QString> value) { assign(lastRefreshError_, std::move(value), Facet::printers); }
    void setPrintersRead(bool value) { assign(printersRead_, value, Facet::printers); }
    void setTelemetry(std::optional<PrinterTelemetrySnapshot> value) { assign(telemetry_, std::move(value), Facet::telemetry); }
    void setTelemetryError(std::optional<QString> value) { assign(telemetryError_, std::move(value), Facet::telemetry); }
    void setImage(std::optional<ImageMetadata> value) { assign(image_, std::move(value), Facet::roll); }
    // A new layout or selection also takes a keyboard nudge's position line out of message(): it
    // no longer describes them.
    void setRollLayout(RollLayout value)
    {
        layoutIssueMemo_.reset();
        readingsBefore_ = 0;
        assign(rollLayout_, std::move(value), Facet::roll);
        dropNudgePositionMessage();
    }
    void setArtworkPreviews(std::map<QUuid, ImageMetadata> value);
    void setSelectedArtworkID(std::optional<QUuid> value)
    {
        assign(selectedArtworkID_, std::move(value), Facet::roll);
        dropNudgePositionMessage();
    }
    void setSizingDescriptions(std::map<QString, QString> value) { assign(sizingDescriptions_, std::move(value), Facet::roll); }
    void setArrangementGap(double value) { assign(arrangementGap_, value, Facet::roll); }
    void setRollSaveMessage(QString value) { assign(rollSaveMessage_, std::move(value), Facet::roll); }
    void setRollLoadWarnings(std::map<QUuid, QString> value) { assign(rollLoadWarnings_, std::move(value), Facet::roll); }
    void setArrangingGesture(bool value) { assign(arrangingGesture_, value, Facet::roll); }
    void setRollGestureFrameLength(std::optional<double> value) { assign(rollGestureFrameLength_, value, Facet::roll); }
    void setRollPreviewsReading(std::set<QUuid> value) { assign(rollPreviewsReading_, std::move(value), Facet::roll); }
    void setIcc(std::optional<OutputICCProfile> value) { assign(icc_, std::move(value), Facet::output); }
    void setIccAsset(std::optional<ManagedICCAsset> value) { assign(iccAsset_, std::move(value), Facet::output); }
    void setPresets(std::vector<PrintPreset> value) { assign(presets_, std::move(value), Facet::presets); }
    void setSelectedPresetID(QString value) { assign(selectedPresetID_, std::move(value), Facet::presets); }
    void setCanvasDefaultName(std::optional<QString> value) { assign(canvasDefaultName_, std::move(value), Facet::presets); }
    void setPresetsAvailable(bool value) { assign(presetsAvailable_, value, Facet::presets); }
    void setJobs(std::vector<StagedJob> value) { assign(jobs_, std::move(value), Facet::jobs); }
    void setQueueAvailable(bool value) { assign(queueAvailable_, value, Facet::jobs); }
    void setNativePrintRequestPending(bool value) { assign(nativePrintRequestPending_, value, Facet::status); }
    void setObservations(std::vector<PrintObservation> value) { assign(observations_, std::move(value), Facet::journal); }
    // Every new message also clears messageAddress().
    void setMessage(QString value)
    {
        messageAddress_.reset();
        assign(message_, std::move(value), Facet::status);
    }
    // Reports an error. While earlier ones wait for the operator, it goes below them, so that no
    // reason is replaced before it was read; a text that already waits is not added again.
    void setErrorMessage(QString value);
    // Takes back the waiting errors that begin with `prefix`: what they reported is over.
    void withdrawErrorMessages(const QString& prefix);
    void setProtectionMessage(QString value) { assign(protectionMessage_, std::move(value), Facet::protection); }
    void setProtectionChanges(QStringList value) { assign(protectionChanges_, std::move(value), Facet::protection); }

    // The shared body of the busy and batch-sizing setters: raising either flag commits a pending
    // keyboard nudge series first.
    void assignRaisingFlag(bool& flag, bool value);
    void acquireBusy();
    void releaseBusy();

    // Start-up, one group per store. The queue's group tells whether the jobs came from a queue
    // file read without an error.
    bool openQueueGroup();
    void openPresetGroup();
    void openJournalGroup();
    void openBaselineGroup();
    // Removes what an earlier run cut short by a crash or a kill left: the PDFs of stagings whose
    // record was never stored (LocalQueueStore::removeUnlistedPDFs, only when the jobs came from a
    // queue file read without an error, `queueFileRead`, and the data folder is the model's
    // alone: ModelServices::dataFolderExclusive),
    // the print folders of ended prints (TemporaryPrintFolder::removeAbandoned), and the
    // temporaries of interrupted writes in the folders the program writes (the data folder, the
    // presets with their profiles, the migration's backups; see removeStaleTemporaries(), nothing
    // when the data folder cannot be had).
    void sweepLeftovers(bool queueFileRead) const;
    // Converts the bound preset to the bordered inch layout once per data folder: unless anything
    // stands at the marker "inch-layout-policy-v1.json" beside the binding file (anythingAt(): a
    // link there that leads nowhere throws, since it tells neither way), backs the bound preset's
    // file up into "layout-backup-before-inches" (an existing backup is kept), gives the preset the
    // bordered page of its width for an 18000 × 12000 image, replaces the legacy name, saves and
    // reloads the presets, and writes the marker last. Nothing without the binding file's place or
    // a preset store. Throws on any failure, leaving no marker, so the next start runs it again.
    void migrateDefaultCanvasToInches();
    // Loads the data folder's "roll-layout.json" without an undo step and makes it the autosave
    // target; with nothing at all at that path the roll stays empty. A file that cannot be read (a
    // link that leads nowhere included) or does not validate turns the autosave off, so it is
    // never overwritten, and is reported in errorMessage and rollSaveMessage.
    void loadSavedRollLayout();
    // The record of the workspace as it stands.
    RollWorkspaceFile rollWorkspaceFile() const;
    // Takes the layout, the selection (by selectionAfterSwap), the notes and the gap of `file`.
    void applyRollWorkspace(RollWorkspaceFile file);
    // The first artwork of `layout` with this identity; null when there is none. Valid while
    // `layout` stays unchanged.
    static const RollArtwork* findArtwork(const RollLayout& layout, QUuid id);
    // After the whole layout was replaced: `candidate` while `layout` holds it, else the first
    // artwork, else none.
    static std::optional<QUuid> selectionAfterSwap(const RollLayout& layout, const std::optional<QUuid>& candidate);

    // How a roll edit commits; every roll command, in every area, goes through these.
    // - editedRollLayout: nothing while busy. Otherwise closes a pending nudge series, applies
    //   `edit` to a copy of the layout and returns the copy; what `edit` throws goes to
    //   errorMessage and gives nothing.
    // - adoptRollEdit: when `layout` differs from the current one, records the current one as an
    //   undo step, assigns `layout` and mirrors the selection. Returns whether it changed anything.
    // - commitRollEdit: both, then the autosave when something changed. Returns whether the edit
    //   went through (also unchanged); false while busy or when `edit` threw.
    // Work in the background (width change, packing, removal) holds busy, edits a copy of the
    // layout and applies its result only while the layout still equals that copy. Gestures and
    // nudge series edit the layout live and record their starting layout with recordRollUndo at
    // their end.
    std::optional<RollLayout> editedRollLayout(const std::function<void(RollLayout&)>& edit);
    bool adoptRollEdit(RollLayout layout);
    bool commitRollEdit(const std::function<void(RollLayout&)>& edit);
    // Records `snapshot` (the layout before an edit made in place), or else the current layout,
    // as one undo step: the oldest of more than 80 is dropped and the redo history emptied.
    void recordRollUndo(std::optional<RollLayout> snapshot = std::nullopt);
    // Undo and redo: the layout `step` of the history gives back replaces the current one.
    void stepRollHistory(std::optional<RollLayout> (RollHistory::*step)(const RollLayout&));
    // Keeps previews and sizing notes (UUID keys only) of the artworks of the current, undo and
    // redo layouts, and load warnings of the current layout's artworks.
    void pruneRollPreviews();
    void clearColorCorrectionConfirmation();
    // Says in message() that the desktop could not open `address`, which messageAddress() keeps.
    void reportUnopened(const QString& sentence, const QString& address);
    // Empties message() while it still shows the position line of the last keyboard nudge.
    void dropNudgePositionMessage();
    // The shared body of the resize-by-width and resize-by-height commands.
    void resizeArtwork(QUuid id, double target, QuarterInchArtworkSizing::Dimension dimension);
    // Holds busy while `pack` edits a copy of the current layout on the user-initiated pool, then
    // hands its outcome and the layout it started from to `finish` on the GUI thread.
    void packRollInBackground(std::function<void(RollLayout&, std::stop_token)> pack,
                              std::function<void(Outcome<RollLayout>&, const RollLayout&)> finish);
    enum class Packed { refused, unchanged, replaced };
    // What became of the packed layout of background work that began from `start`: when accepted
    // and different from the layout, it replaces it as one undo step. A failure, or a layout that
    // changed meanwhile (`changedText`), goes to errorMessage and `unfinishedText`, when given, to
    // message; a stopped packing reports nothing. All three are refused.
    Packed adoptPackedLayout(Outcome<RollLayout>& outcome, const RollLayout& start, const QString& changedText,
                             const std::optional<QString>& unfinishedText);
    // The completions of the width change, the packing and the removal, which started from `start`.
    void finishRollWidthChange(Outcome<RollLayout>& outcome, const RollLayout& start);
    void finishArrangement(Outcome<RollLayout>& outcome, const RollLayout& start, bool tight);
    void finishArtworkRemoval(Outcome<RollLayout>& outcome, const RollLayout& start, std::size_t index,
                              const QString& title);

    // Import, relink and preview restoration; each running one is shared by its completions,
    // which own its busy hold.
    struct OriginalReading;
    struct ArtworkImport;
    struct PreviewRestoration;
    // Starts readings of the chosen files while fewer than the pool's share are under way.
    void readImportedFiles(const std::shared_ptr<ArtworkImport>& import);
    // Places the files whose readings have arrived, in the order chosen, up to the first still read.
    void placeReadImports(const std::shared_ptr<ArtworkImport>& import);
    // Sizes, places, caches, selects and autosaves one imported file; throws when it does not fit.
    void placeImportedArtwork(OriginalReading reading);
    void finishArtworkImport(ArtworkImport& import);
    void finishRelink(Outcome<OriginalReading>& outcome, const RollArtwork& kept);
    // Takes the layout's artworks in reading order, clears the load warnings and names the
    // artworks to wait for.
    void beginRestorationPass(PreviewRestoration& restoration);
    // Starts readings while fewer than the pool's share are under way, and ends the pass once
    // every one has been applied.
    void readRestoredPreviews(const std::shared_ptr<PreviewRestoration>& restoration);
    void endRestorationPass(const std::shared_ptr<PreviewRestoration>& restoration);
    // Caches a reading of `artwork`'s original, or drops its preview with a load warning when the
    // reading failed or found another pixel size.
    void applyRestoredPreview(Outcome<OriginalReading>& outcome, const RollArtwork& artwork);
    // Checks the original of `artwork`, whose current cached reading is `held`, in the background
    // and without busy: read again unless its file still has the stamp of that reading and its
    // preview is not coarser than the view draws it. The result is applied as a restoration
    // applies it, a failure only with `reportFailure`, unless another reading has been cached for
    // the artwork meanwhile or it left the layout; then `done`. One check per artwork at a time: a
    // second starts nothing and calls nothing.
    void recheckPreview(const RollArtwork& artwork, const ImageMetadata& held, bool reportFailure, Completion done = {});
    // Reduces the preview `held` of `artwork` to the side the view reads it at, from its own
    // pixels in the background; applied unless the artwork's preview changed or a check of its
    // original started meanwhile, then `done`.
    void reducePreview(const RollArtwork& artwork, const ImageMetadata& held, Completion done);
    // The previews of the layout's artworks that do not fit the view wait to be fitted (the
    // waiting ones before are forgotten), and the fitting starts.
    void fitRollPreviews();
    // Lets `artwork`'s preview wait to be fitted when it does not fit the view, unless it waits
    // already; starts nothing.
    void queuePreviewFit(const RollArtwork& artwork);
    // Fits the waiting previews nearest the view while fewer than the pool's share are under way;
    // a file that fails is left to the next restoration to report. Once the last fit has ended
    // after previews were reduced and they hold at least 32 MiB less than they did at most since
    // then, the memory they freed goes back to the system, in the background.
    void startPreviewFits();
    // After a reading, check or reduction of the artwork `id`'s preview that began in the view
    // numbered `view` (previewViews_) ended: when the view has changed meanwhile, the preview
    // waits to be fitted again unless it fits; the fitting goes on.
    void refitPreview(QUuid id, std::uint64_t view);
    // Takes the part the canvas shows and the layout to the reach: the artworks that came within
    // reach wait to be fitted, those that left it keep their finer previews (keepFinerPreview());
    // starts nothing.
    void followReach();
    // Keeps the finer preview of `artwork`, beyond reach, as the one shown most recently, unless it
    // is kept already; the previews that no longer fit under the bound wait to be reduced.
    void keepFinerPreview(const RollArtwork& artwork);
    // The density `artwork`'s preview is drawn at: the canvas's within reach, the roll's elsewhere;
    // 0 for no bound.
    double previewDensity(const RollArtwork& artwork) const;
    // The longer side the preview of `artwork` is read at.
    std::uint32_t previewSide(const RollArtwork& artwork) const;
    enum class PreviewFit { fits, coarse, fine };
    // How `artwork`'s cached reading `held` fits the view: coarser than the view draws it, more
    // than a quarter finer than the view would read it (unless kept beyond reach and no finer
    // than the canvas would read it), or neither.
    PreviewFit previewFit(const RollArtwork& artwork, const ImageMetadata& held) const;
    // The first artwork without a current cached reading; null when every artwork has one.
    const RollArtwork* firstArtworkWithoutReading() const;
    // What rollExportIssue() and rollExportWaitsForReading() answer until the next change.
    struct ExportIssueMemo {
        VaskelLanguage language;
        std::optional<QString> issue{};
        bool waitsForReading = false;
    };
    const ExportIssueMemo& exportIssueMemo() const;
    // The layout's own export rule (RollLayout::exportValidationError), which checks every artwork
    // and every pair of trim frames: kept until the layout changes.
    struct LayoutIssueMemo {
        VaskelLanguage language;
        std::optional<QString> issue{};
    };
    // Caches `reading`, its size note and the stamp of its file for the artwork `id`.
    void cachePreview(QUuid id, ImageMetadata reading, std::optional<FileStamp> stamp);

    // The steps of a refresh cycle after the queue discovery; each hands the cycle on.
    class RefreshCycle;
    void applyDiscovery(Outcome<std::vector<PrinterSnapshot>>& outcome);
    void readSelectedPrinter(std::shared_ptr<RefreshCycle> cycle);
    void readTelemetry(const QString& queue, std::shared_ptr<RefreshCycle> cycle);
    // Forgets what was chosen for the previous printer: quality, driver page size, the
    // colour-correction confirmation and the applied bound preset.
    void resetPrinterChoices();
    // Applies the canvas preset bound to the selected printer, once per selection.
    void applyBoundCanvasPreset();
    // The first of presets() with the id canvasPreference() names; null without a binding or when
    // no preset has that id. Valid until presets changes.
    const PrintPreset* boundCanvasPreset() const;

    // Copies `preset` into the output values (page of its width for artworkPixels(), media,
    // quality, colour workflow with the confirmation cleared, ICC, name and selection); with
    // `resizeSelection` the selected artwork is resized by width to the page less its borders, as
    // one undo step. The selection is mirrored again and message() names the preset. With a preset
    // store the managed ICC copy is resolved and inspected first: when that fails errorMessage()
    // says why, nothing changes and false is returned.
    bool applyPreset(const PrintPreset& preset, bool resizeSelection);
    // The settings check that ends every refresh cycle; `done` is called once it is over.
    void checkProtectedSettings(Completion done);
    void applySettingsCapture(const ProtectedSettingsSnapshot& snapshot);
    // A telemetry reading of `queue`, or its failure, applied while `queue` is still selected.
    void publishTelemetryReading(const QString& queue, const Outcome<PrinterTelemetrySnapshot>& outcome);

    // Printing: one print from its start to the end of its submission is a NativePrintRun shared
    // by its steps; a step that fails ends it, and dropping the last step ends the print.
    struct NativePrintRun;
    void prepareCurrentRollForPrinting();
    // Reads `queue`'s telemetry now and calls `then` with nothing when the queue is ready, else
    // with the failure; a stopped reading calls nothing.
    void requireFreshNativePrintReadiness(const QString& queue, std::function<void(std::exception_ptr)> then);
    void buildNativePrint(std::shared_ptr<NativePrintRun> run, FileURL pdf, QString title,
                          std::optional<double> widthInches, std::optional<double> heightInches);
    void runNativePrintWindow(std::shared_ptr<NativePrintRun> run, std::shared_ptr<NativePrintJob> job);
    // Records in the data folder's lock, when there is one, that the program is only finishing
    // sending a print.
    void recordFinishingPrint() const;

    ModelServices services_;
    std::stop_source stopSource_;
    // A print's submission was handed to the background and its completion has not come.
    bool sendingPrint_ = false;
    int busyOwners_ = 0;

    // The stored members in their documented order; "plain" ones notify nobody.
    std::vector<PrinterSnapshot> printers_;
    QString selectedPrinterName_;
    std::optional<ImageMetadata> image_;
    RollLayout rollLayout_;
    std::map<QUuid, ImageMetadata> artworkPreviews_;
    std::optional<QUuid> selectedArtworkID_;
    std::map<QString, QString> sizingDescriptions_;
    double rollZoom_ = 1.0;
    bool rollSnapToQuarter_ = true;
    double arrangementGap_ = 0;
    QString rollSaveMessage_;
    std::map<QUuid, QString> rollLoadWarnings_;
    int rollKeyboardFocusRequest_ = 0;
    std::optional<RollLayout> rollKeyboardInitialLayout_; // plain
    std::optional<QString> nudgePositionMessage_; // plain
    bool batchSizingPresented_ = false;
    RollHistory rollHistory_; // plain; its availability is announced by the model
    bool arrangingGesture_ = false;
    std::optional<double> rollGestureFrameLength_;
    std::optional<RollLayout> rollGestureInitialLayout_; // plain
    std::optional<std::filesystem::path> rollDocumentURL_; // plain
    bool rollPreviewsRestored_ = false; // plain
    std::weak_ptr<PreviewRestoration> previewRestoration_; // plain
    std::set<QUuid> rollPreviewsReading_;
    // The file stamps of the cached readings, taken before each was read.
    std::map<QUuid, FileStamp> previewStamps_; // plain
    PreviewView previewView_; // plain
    // How many times the view's densities, its least side or the artworks within reach changed.
    std::uint64_t previewViews_ = 0; // plain
    PreviewReach previewReach_; // plain
    // The artworks whose cached readings are being checked (recheckPreview), and those whose
    // previews are being reduced (reducePreview).
    std::set<QUuid> rechecking_; // plain
    std::set<QUuid> reducing_; // plain
    // The artworks whose previews wait to be fitted to the view, and how many fits are under way.
    PreviewQueue previewsToFit_; // plain
    std::size_t previewFitsRunning_ = 0; // plain
    // A reduced preview has replaced a finer one since the freed memory was last given back, and
    // the most the previews held meanwhile, as far as seen once the fitting had ended.
    bool previewsReduced_ = false; // plain
    std::size_t previewBytesMark_ = 0; // plain
    bool nativePrintRequestPending_ = false;
    DocumentSettings settings_;
    std::map<QString, Size> paperGeometry_;
    ColorWorkflow colorWorkflow_;
    std::optional<OutputICCProfile> icc_;
    std::optional<ManagedICCAsset> iccAsset_;
    QString mediaName_ = QString::fromUtf8(CanvasMedia::name);
    QString qualityChoice_;
    std::vector<PrintPreset> presets_;
    QString selectedPresetID_;
    QString presetName_;
    std::optional<QString> canvasDefaultName_;
    bool presetsAvailable_ = false;
    std::vector<StagedJob> jobs_;
    std::vector<PrintObservation> observations_;
    PrintObservationResult observationResult_ = PrintObservationResult::purple;
    std::int64_t observationSequence_ = 1;
    QString observationNote_;
    bool queueAvailable_ = false;
    bool busy_ = false;
    bool refreshing_ = false;
    std::optional<QString> lastRefreshError_;
    bool printersRead_ = false;
    QString message_;
    std::optional<QString> messageAddress_;
    QStringList errorMessages_;
    int tab_ = 0;
    std::optional<PrinterTelemetrySnapshot> telemetry_;
    std::optional<QString> telemetryError_;
    QString protectionMessage_;
    QStringList protectionChanges_;
    std::optional<LocalQueueStore> store_; // plain
    std::optional<PresetStore> presetStore_; // plain
    std::optional<PrintJournalStore> journalStore_; // plain
    std::optional<CanvasPreference> canvasPreference_; // plain
    bool canvasApplied_ = false; // plain
    std::optional<ProtectedSettingsSnapshot> protectedBaseline_; // plain
    std::optional<ProtectedSettingsBaselineStore> protectionStore_; // plain
    std::optional<std::filesystem::path> defaultsURL_; // plain
    // Every view asks for the export issue on each update, and finding it walks the whole roll;
    // made at the first question after a change, in the language of that question.
    mutable std::optional<ExportIssueMemo> exportIssueMemo_; // plain
    mutable std::optional<LayoutIssueMemo> layoutIssueMemo_; // plain
    // Every artwork of the layout before this index has a current cached reading. Readings only
    // come between the changes that set it back to 0: a new layout, or a reading dropped or
    // replaced.
    mutable std::size_t readingsBefore_ = 0; // plain
};

} // namespace vaskel

Q_DECLARE_OPERATORS_FOR_FLAGS(vaskel::VaskelModel::Facets)
