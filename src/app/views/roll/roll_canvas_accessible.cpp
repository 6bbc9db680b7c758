/*
 * Exposes the roll canvas and its artworks to assistive technology. A factory, installed once,
 * wraps each RollCanvasWidget in a RollCanvasAccessible, whose children follow the order of the
 * canvas geometry's artworks. Each child is an ArtworkAccessible keyed by artwork id and
 * registered with Qt's accessibility registry; children_ maps ids to registry ids. Every query on
 * a child looks its artwork up again by id, so the child follows the artwork through refreshes and
 * turns invalid once it is no longer drawn. Stale children are deleted at the next child() call,
 * and all of them when the canvas interface goes.
 */
#include "app/views/roll/roll_canvas_accessible.h"

#include "app/views/roll/roll_canvas_widget.h"

#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace vaskel {

namespace {

// Does a linear search by id. It returns null when the canvas has been destroyed, has no geometry
// yet, or no longer draws that id.
const CanvasGeometry::Artwork* drawnArtwork(const RollCanvasWidget* canvas, const QUuid& id)
{
    if (!canvas || !canvas->geometry()) {
        return nullptr;
    }
    const auto& artworks = canvas->geometry()->artworks();
    const auto found = std::ranges::find(artworks, id, &CanvasGeometry::Artwork::id);
    return found == artworks.end() ? nullptr : &*found;
}

// One artwork of the canvas; it stays valid while the canvas draws an artwork of its identity.
class ArtworkAccessible : public QAccessibleInterface {
public:
    // Keeps only the canvas and the id, never the Artwork itself, because refresh() replaces the
    // geometry and would leave such a pointer dangling.
    ArtworkAccessible(RollCanvasWidget* canvas, const QUuid& id) : canvas_(canvas), id_(id) {}

    bool isValid() const override { return drawnArtwork(canvas_, id_) != nullptr; }
    QObject* object() const override { return nullptr; }
    // Uses the top-level window's handle; null once the canvas is gone.
    QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
    // Asks Qt for the canvas's own interface, which the installed factory supplies.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(canvas_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    void setText(QAccessible::Text, const QString&) override {}

    // Only the Name text is given; it indexes the canvas layout's items by the drawn artwork's
    // index.
    QString text(QAccessible::Text kind) const override
    {
        const CanvasGeometry::Artwork* artwork = drawnArtwork(canvas_, id_);
        if (kind != QAccessible::Name || !artwork) {
            return {};
        }
        return RollCanvasWidget::artworkAccessibleName(canvas_->layout().items.at(artwork->index));
    }

    // Rounds the layer outward to whole pixels and maps its top-left corner from canvas to screen
    // coordinates; the size stays the same.
    QRect rect() const override
    {
        const CanvasGeometry::Artwork* artwork = drawnArtwork(canvas_, id_);
        if (!artwork) {
            return {};
        }
        const QRect layer = artwork->layer.toAlignedRect();
        return {canvas_->mapToGlobal(layer.topLeft()), layer.size()};
    }

    // An artwork that is no longer drawn reports itself as invisible and unselected.
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        const CanvasGeometry::Artwork* artwork = drawnArtwork(canvas_, id_);
        state.selected = artwork && artwork->selected;
        state.invisible = !artwork;
        return state;
    }

    const QUuid& id() const { return id_; }

private:
    // Becomes null when the canvas is destroyed, so later queries return empty results instead of
    // touching a freed widget.
    QPointer<RollCanvasWidget> canvas_;
    QUuid id_;
};

// Ignores the class name and returns null for any object other than a roll canvas, leaving that
// object to other factories.
QAccessibleInterface* canvasInterface(const QString&, QObject* object)
{
    auto* canvas = qobject_cast<RollCanvasWidget*>(object);
    return canvas ? new RollCanvasAccessible(canvas) : nullptr;
}

} // namespace

RollCanvasAccessible::RollCanvasAccessible(RollCanvasWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}

// Registered children belong to the registry, so each one is explicitly removed here.
RollCanvasAccessible::~RollCanvasAccessible()
{
    for (const auto& [id, child] : children_) {
        QAccessible::deleteAccessibleInterface(child);
    }
}

void RollCanvasAccessible::install()
{
    // A function-local static initialiser runs once, even with concurrent callers, so the factory
    // is never installed twice.
    static const bool installed = [] {
        QAccessible::installFactory(canvasInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

RollCanvasWidget* RollCanvasAccessible::canvas() const
{
    return static_cast<RollCanvasWidget*>(widget());
}

int RollCanvasAccessible::childCount() const
{
    const auto& geometry = canvas()->geometry();
    return geometry ? int(geometry->artworks().size()) : 0;
}

// Indices outside the geometry's artworks, including negative ones, give null.
QAccessibleInterface* RollCanvasAccessible::child(int index) const
{
    const auto& geometry = canvas()->geometry();
    if (!geometry || index < 0 || std::size_t(index) >= geometry->artworks().size()) {
        return nullptr;
    }
    // Interfaces of artworks no longer drawn go as soon as another child is asked for.
    std::erase_if(children_, [](const auto& entry) {
        // The registry may already have dropped the interface, which counts as stale too.
        const QAccessibleInterface* made = QAccessible::accessibleInterface(entry.second);
        if (made && made->isValid()) {
            return false;
        }
        QAccessible::deleteAccessibleInterface(entry.second);
        return true;
    });
    const QUuid& id = geometry->artworks()[std::size_t(index)].id;
    auto found = children_.find(id);
    if (found == children_.end()) {
        // Registering hands ownership to Qt's registry; only the registry id is kept.
        found = children_.emplace(id, QAccessible::registerAccessibleInterface(new ArtworkAccessible(canvas(), id))).first;
    }
    return QAccessible::accessibleInterface(found->second);
}

// dynamic_cast rejects interfaces that are not artworks. The index is the artwork's current
// position in the geometry, or -1 once it is no longer drawn.
int RollCanvasAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* artwork = dynamic_cast<const ArtworkAccessible*>(child);
    const auto& geometry = canvas()->geometry();
    if (!artwork || !geometry) {
        return -1;
    }
    const auto& artworks = geometry->artworks();
    const auto found = std::ranges::find(artworks, artwork->id(), &CanvasGeometry::Artwork::id);
    return found == artworks.end() ? -1 : int(found - artworks.begin());
}

QAccessibleInterface* RollCanvasAccessible::childAt(int x, int y) const
{
    const auto& geometry = canvas()->geometry();
    if (!geometry) {
        return nullptr;
    }
    // Screen coordinates are mapped into the canvas before the geometry's own hit test.
    const auto hit = geometry->hitTest(canvas()->mapFromGlobal(QPointF(x, y)));
    if (!hit) {
        return nullptr;
    }
    const auto& artworks = geometry->artworks();
    const auto found = std::ranges::find(artworks, hit->id, &CanvasGeometry::Artwork::id);
    // If the hit id is not among the artworks, the offset equals their count and child() returns
    // null.
    return child(int(found - artworks.begin()));
}

} // namespace vaskel
