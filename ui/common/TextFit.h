#pragma once

class QLineEdit;
class QWidget;
class QString;

// Widths that keep a widget's text whole in the language it is shown in: the English texts are often wider
// than the Chinese ones the forms were laid out for.
namespace TextFit {

// The width a line edit needs to show text (its placeholder, typically) whole: frame, text margins and the
// clear button included.
int lineEditWidth(const QLineEdit *edit, const QString &text);

// Raises the minimum width of each label under root that has a minimum of its own (which a layout honours
// before the label's text) to the width of its text, so that a layout short of room grows the window
// instead of cutting the label.
void keepLabelsWhole(QWidget *root);

} // namespace TextFit
