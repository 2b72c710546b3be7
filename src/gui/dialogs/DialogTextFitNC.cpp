#include "gui/dialogs/DialogTextFitNC.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace nc {

void FitDialogToText(QDialog& dialog, QScrollArea& area, QLabel& text) {
    QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Room the window frame takes beyond the dialog's own area.
    constexpr int kFrame = 48;
    const QFontMetrics metrics(text.font());
    // About sixty characters a line read well; narrower screens get what they have.
    const int comfortable = std::max(metrics.averageCharWidth() * 60, 360);
    const int widest = std::max(available.width() - 2 * kFrame, 200);
    const int width = std::min({std::max(comfortable, text.minimumSizeHint().width()), widest});
    const int textHeight = text.heightForWidth(width);
    // The dialog's other rows (prompt, password, check box, buttons) and its margins.
    area.setMinimumHeight(0);
    const int scrollBar = area.verticalScrollBar()->sizeHint().width();
    area.setMinimumWidth(width + scrollBar);
    dialog.layout()->activate();
    const int others = std::max(dialog.layout()->sizeHint().height() - area.sizeHint().height(), 0);
    const int tallest = std::max(available.height() - kFrame - others, metrics.lineSpacing() * 3);
    area.setMinimumHeight(std::min(std::max(textHeight, 0), tallest));
    dialog.layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    dialog.setMaximumSize(available.size());
    dialog.layout()->activate();
    dialog.resize(
        dialog.layout()->sizeHint().boundedTo(available.size()).expandedTo(dialog.minimumSizeHint()));
}

} // namespace nc
