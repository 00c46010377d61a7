// SPDX-License-Identifier: MIT
#include "shell/stack_layout.h"

#include <QWidget>
#include <algorithm>

namespace shell {

// Keeps layout items with their margins in one list, which sizeHint() adds up and setGeometry()
// walks by the same rules, so a change to one needs the same change in the other. An item that
// reports itself empty, as a hidden widget normally does, takes neither height nor margin.
// Contents margins are zeroed because neither method reads them.
StackLayout::StackLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

StackLayout::~StackLayout()
{
    // The layout owns the items, not the widgets: deleting a QWidgetItem leaves its widget alive.
    for (const Slot& slot : std::as_const(slots_))
        delete slot.item;
}

void StackLayout::addWidget(QWidget* widget, int margin)
{
    addChildWidget(widget);
    slots_.append({new QWidgetItem(widget), margin});
    invalidate();
}

void StackLayout::addItem(QLayoutItem* item)
{
    slots_.append({item, 0});
    invalidate();
}

QLayoutItem* StackLayout::itemAt(int index) const
{
    return index >= 0 && index < slots_.size() ? slots_[index].item : nullptr;
}

QLayoutItem* StackLayout::takeAt(int index)
{
    if (index < 0 || index >= slots_.size())
        return nullptr;
    // Ownership of the item passes to the caller, since the destructor no longer finds it.
    QLayoutItem* item = slots_.takeAt(index).item;
    invalidate();
    return item;
}

int StackLayout::count() const
{
    return int(slots_.size());
}

QSize StackLayout::sizeHint() const
{
    QSize total(0, 0);
    for (const Slot& slot : slots_) {
        if (slot.item->isEmpty())
            continue;
        const QSize natural = slot.item->sizeHint();
        total.setWidth(std::max(total.width(), natural.width()));
        // Neighbouring margins add up: heights 20 and 30 with margins 5 and 0 give 30 + 30 = 60.
        total.rheight() += natural.height() + 2 * slot.margin;
    }
    return total;
}

QSize StackLayout::minimumSize() const
{
    return {0, 0};
}

void StackLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    int top = rect.top();
    for (const Slot& slot : std::as_const(slots_)) {
        if (slot.item->isEmpty())
            continue;
        const QSize natural = slot.item->sizeHint();
        top += slot.margin;
        // Negative for a widget wider than `rect`: 300 in 200 starts 50 left of it, losing as much
        // on either side.
        const int left = rect.left() + (rect.width() - natural.width()) / 2;
        // Set on the widget itself: QWidgetItem would trim a widget wider than the window.
        if (QWidget* widget = slot.item->widget())
            widget->setGeometry(QRect(QPoint(left, top), natural));
        else
            slot.item->setGeometry(QRect(QPoint(left, top), natural));
        top += natural.height() + slot.margin;
    }
}

} // namespace shell
