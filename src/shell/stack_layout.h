// SPDX-License-Identifier: MIT
#pragma once

#include <QLayout>
#include <QList>

namespace shell {

// Places widgets from the top down in the order they were added, each at its natural size, centred
// horizontally, with a margin above and below. Unlike QVBoxLayout it never squeezes a widget:
// whatever does not fit is cut off at the bottom edge. It never resizes its window either.
class StackLayout final : public QLayout {
public:
    explicit StackLayout(QWidget* parent);
    ~StackLayout() override;

    using QLayout::addWidget; // with no margin
    void addWidget(QWidget* widget, int margin);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Slot {
        QLayoutItem* item;
        int margin;
    };
    QList<Slot> slots_;
};

} // namespace shell
