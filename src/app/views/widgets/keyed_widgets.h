// Lists of widgets that follow a list of records, one widget per record, kept by the record's key:
// a re-sync never rebuilds the widget under the operator's pointer or focus, and a new record only
// adds its widget.
#pragma once

#include <QLayout>

#include <functional>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

namespace vaskel {

// Brings `widgets`, laid out in `layout`, into the order of `records`: the widget of a key still
// listed is kept, a new key gets the widget `make(record)` returns (parented by the caller), the
// widgets of keys no longer listed are deleted, and the layout is refilled only when the order
// changed. A key listed twice gets two widgets.
template <typename Widget, typename Records, typename RecordKey, typename WidgetKey, typename Make>
void syncKeyedWidgets(std::vector<Widget*>& widgets, QLayout& layout, const Records& records, RecordKey recordKey,
                      WidgetKey widgetKey, Make make)
{
    using Key = std::decay_t<std::invoke_result_t<WidgetKey, const Widget&>>;
    std::multimap<Key, Widget*> unused;
    for (Widget* widget : widgets) {
        unused.emplace(std::invoke(widgetKey, *widget), widget);
    }
    std::vector<Widget*> kept;
    for (const auto& record : records) {
        if (const auto found = unused.find(std::invoke(recordKey, record)); found != unused.end()) {
            kept.push_back(found->second);
            unused.erase(found);
        } else {
            kept.push_back(make(record));
        }
    }
    for (const auto& [key, widget] : unused) {
        delete widget;
    }
    if (kept != widgets) {
        while (QLayoutItem* item = layout.takeAt(0)) {
            delete item;
        }
        for (Widget* widget : kept) {
            layout.addWidget(widget);
        }
        widgets = std::move(kept);
    }
}

} // namespace vaskel
