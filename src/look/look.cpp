// SPDX-License-Identifier: MIT
#include "look/look.h"

#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace look {

QFont arial(int points, QFont::Weight weight)
{
    QFont font(QStringLiteral("Arial"), points, weight);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont consolas(int points)
{
    QFont font(QStringLiteral("Consolas"), points, QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

void set_background(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

QLabel* make_label(const QString& text, const QColor& foreground, const QColor& background,
                   const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Left to guess, QLabel would take a password such as "<b>..." for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    set_background(*label, background);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, foreground);
    label->setPalette(palette);
    return label;
}

QWidget* make_popup(QWidget& parent, const QString& title, QSize size, const QColor& background)
{
    auto* popup = new QWidget(&parent, Qt::Window);
    popup->setWindowTitle(title);
    popup->resize(size);
    set_background(*popup, background);
    // Keyboard focus stays where the user put it, so Control+q keeps working during an overload.
    popup->setAttribute(Qt::WA_ShowWithoutActivating);
    return popup;
}

void centre(QWidget& window, QWidget* child)
{
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // the window keeps its given size
    layout->addWidget(child, 0, Qt::AlignCenter);
}

} // namespace look
