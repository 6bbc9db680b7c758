// The roll canvas: its width and the artworks placed on it, in item order. The order decides the
// sequence of checks and messages and is the identity order of the packing.
#pragma once

#include "kit/layout/roll_artwork.h"
#include "kit/layout/roll_nudge_direction.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

namespace vaskel {

struct BatchArtworkSizeRequest;

struct RollLayout {
    static constexpr std::int64_t currentSchemaVersion = 1;
    // The widest roll, and the width of a new canvas.
    static constexpr double rollWidthInches = 60;
    static constexpr double defaultGapInches = 0;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::vector<RollArtwork> items;
    // Valid when finite and 5 < W ≤ 60.
    double widthInches = rollWidthInches;

    friend bool operator==(const RollLayout&, const RollLayout&) = default;

    // The roll length the artworks need: the largest trim-frame bottom edge, 0 without items, NaN
    // as soon as one bottom edge is not finite.
    double lengthInches() const;
    // The same for any list of artworks (an arrangement).
    static double lengthInches(const std::vector<RollArtwork>& artworks);

    // The roll width rule alone.
    std::optional<QString> widthValidationError() const;
    // "This roll layout version is unsupported." unless the version is 1.
    std::optional<QString> versionValidationError() const;
    bool hasDuplicateIds() const;
    // "Duplicate artwork IDs."
    static QString duplicateIdsMessage();
    // Version 1, the roll width, distinct identities, then every artwork in item order; an
    // artwork's message is prefixed with its title and a full-width colon "：".
    std::optional<QString> structureValidationError() const;
    // Everything that must hold before the roll is rendered: the structure, at least one artwork,
    // a finite positive length, and no two trim frames overlapping by more than the tolerance (the
    // first overlapping pair in item order is named).
    std::optional<QString> exportValidationError() const;

    // Throws VaskelError unless the gap between trim frames is finite and non-negative.
    static void validateGap(double gapInches);

    // "schemaVersion" and "items" are required; an absent "widthInches" reads as 60, a present one
    // must be a number. Throws CodingError with the roll-width message when the width is invalid;
    // the items are not checked.
    static RollLayout fromJson(const JsonObject& object);
    // Throws CodingError with the roll-width message when the width is invalid, so no file holds
    // such a layout.
    nlohmann::json toJson() const;

    // Automatic packing without turning anything. All lengths are inches; what is packed is each
    // artwork's trim frame, and a gap is extra space between trim frames.

    // One trim frame during packing; `index` is the artwork's position in `items`.
    struct PackingBox {
        std::size_t index = 0;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;

        friend bool operator==(const PackingBox&, const PackingBox&) = default;
    };
    // A permutation of the item indices.
    using PackingOrder = std::vector<std::size_t>;
    // The layout's items, in item order, with new positions (and, with quarter turns, new widths
    // and turns).
    using Arrangement = std::vector<RollArtwork>;

    // Keeps the most compact of the shelf arrangement, the current arrangement and the bottom-left
    // packing of each packing order; only positions change. Throws VaskelError (gap, version, roll
    // width, duplicate identities, an artwork's size, or no arrangement at all), or
    // OperationCancelled once `stop` is requested (looked at between candidates and between
    // placements), and then leaves the layout unchanged. An empty layout is left as it is once the
    // checks pass.
    void autoArrange(double gapInches, std::stop_token stop = {});
    // Row by row in item order; nothing when an artwork does not validate or the rows break the gap.
    std::optional<Arrangement> shelfArrangement(double gap) const;
    // One to six distinct orders: item order, then by trim height, trim width and log-area.
    std::vector<PackingOrder> packingOrders() const;
    // Bottom-left packing in `order`; nothing when an artwork finds no valid position. Throws
    // OperationCancelled when `stop` is requested before a placement.
    std::optional<Arrangement> compactArrangement(const PackingOrder& order, double gap, std::stop_token stop = {}) const;
    // The lowest, then leftmost, top-left corner where a frame of this size fits the roll next to
    // `occupied` (which must be in box order: y, then x, then index) with `gap` around it.
    static std::optional<Point> vacancy(double width, double height, const std::vector<PackingBox>& occupied,
                                        double gap, double rollWidth);
    // Inserts `box` keeping `boxes` in box order.
    static void insert(const PackingBox& box, std::vector<PackingBox>& boxes);
    // The trim frames of `artworks`, indexed by list position, in box order.
    static std::vector<PackingBox> sortedBoxes(const std::vector<RollArtwork>& artworks);
    // True unless two trim frames come closer than `gap` (by more than the tolerance).
    static bool hasSpacing(const std::vector<RollArtwork>& artworks, double gap);
    // Shorter roll (exact), then smaller sum of y, then of x, then per artwork y and x (within the
    // tolerance); equal arrangements are not more compact.
    static bool isMoreCompact(const Arrangement& a, const Arrangement& than);

    // Packing with quarter turns: autoArrange, then when turns are allowed a beam search over
    // keeping or turning each artwork (turning swaps the printed axes: quarter turns XOR 1) in up to
    // eight orders. A shorter roll wins, then fewer turned artworks, then compactness. Throws
    // VaskelError as autoArrange does, or when the result does not validate, and OperationCancelled
    // once `stop` is requested (looked at between candidates and between search steps); the layout
    // is then unchanged.
    void optimizeArrangement(bool allowQuarterTurns, double gapInches, std::stop_token stop = {});
    // packingOrders(), then by long side and by short side, duplicates dropped.
    std::vector<PackingOrder> optimizedPackingOrders() const;
    // The complete arrangements the beam search keeps for `order`, best ranked first. Throws
    // OperationCancelled when `stop` is requested before a search step.
    std::vector<Arrangement> rotatingArrangements(const PackingOrder& order, double gap, std::size_t beamWidth,
                                                  bool preferLowPlacement, std::stop_token stop = {}) const;
    static bool prefersOptimized(const Arrangement& candidate, const Arrangement& current, const Arrangement& original);

    // Editing. Every operation works on a copy and replaces the layout only when all its checks
    // pass; otherwise it throws VaskelError and the layout is exactly as before. Positions are
    // clamped into the roll, sizes are refused, never reduced.

    // Moves an artwork's trim frame to (x, y), clamped into the roll width and to y ≥ 0.
    void move(const QUuid& id, double xInches, double yInches);
    // Sets the printed width (the height follows the aspect ratio); the position is clamped.
    void resize(const QUuid& id, double widthInches);
    // One quarter turn further (turns + 1 modulo 4); the printed size swaps; the position is clamped.
    void rotate(const QUuid& id);
    // Moves by 0.01 inch (0.1 accelerated) within the roll and the canvas length captured when the
    // nudging began. Returns whether the layout changed.
    bool nudge(const QUuid& id, RollNudgeDirection direction, bool accelerated, double canvasLength);
    // Adds the artwork at the lowest, then leftmost free place; the others do not move. Returns its id.
    QUuid append(const RollArtwork& artwork, double gapInches);
    // Changes the roll width, turning artworks that only fit turned when allowed, then re-packs
    // with quarter turns as allowed and gap 0. Artworks that cannot fit are all named. A requested
    // `stop` ends the re-packing with OperationCancelled.
    void changeRollWidth(double newWidth, bool allowQuarterTurns, std::stop_token stop = {});
    // Removes the artwork and re-packs the rest; false, without any check, for an unknown id. A
    // requested `stop` ends the re-packing with OperationCancelled.
    bool removeAndOptimize(const QUuid& id, bool allowQuarterTurns, double gapInches, std::stop_token stop = {});
    // Removes every artwork with this id without any check.
    void remove(const QUuid& id);
    // The position of the first artwork with this id; throws for an unsupported version, an
    // invalid roll width or an unknown id.
    std::size_t indexOf(const QUuid& id) const;
    // Checks an artwork about to be written back and clamps its position into the roll.
    void clampAndValidate(RollArtwork& artwork) const;

    // A copy of this layout with every request applied (sizes keep the aspect ratio; artworks too
    // wide for the roll are turned when allowed; positions are only clamped). Throws VaskelError;
    // this layout never changes.
    RollLayout sizingArtworks(const std::vector<BatchArtworkSizeRequest>& requests, bool allowQuarterTurns) const;
};

} // namespace vaskel
