// SPDX-License-Identifier: MIT
// The building blocks of every window: fonts, colours, literal labels and pop-up windows.
#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace look {

// The named family where installed; otherwise the style hint steers the fallback to a like font.
QFont arial(int points, QFont::Weight weight);
QFont consolas(int points);

// Sets the colour a widget fills its background with.
void set_background(QWidget& widget, const QColor& colour);

// A label that shows `text` character for character: never as markup, a mnemonic or wrapped.
QLabel* make_label(const QString& text, const QColor& foreground, const QColor& background,
                   const QFont& font, QWidget* parent);

// A top-level window owned by `parent`, not modal, that leaves the keyboard focus where it is.
// Not shown yet.
QWidget* make_popup(QWidget& parent, const QString& title, QSize size, const QColor& background);

// Makes `child` the only content of `window`, in its middle at its natural size.
void centre(QWidget& window, QWidget* child);

} // namespace look
