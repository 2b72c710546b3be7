#pragma once
// Sizing of a dialog around a long, word-wrapped text: the dialog grows with its text up to the
// screen, and the text scrolls beyond.

class QDialog;
class QLabel;
class QScrollArea;

namespace nc {

// Sizes the dialog so that the label (inside the scroll area) shows its whole text at a readable
// line length; a text taller than the screen leaves room for the rest of the dialog and scrolls.
void FitDialogToText(QDialog& dialog, QScrollArea& area, QLabel& text);

} // namespace nc
