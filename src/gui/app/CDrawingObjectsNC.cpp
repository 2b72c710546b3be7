/*
 * Builds the four shared fonts lazily: each accessor makes its font on the first call in a
 * function-local static and returns that same object afterwards. Make asks for the sans-serif
 * family, with a style hint as the fallback.
 */
#include "gui/app/CDrawingObjectsNC.h"

namespace nc {

namespace {
QFont Make(int pixels, bool bold) {
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
} // namespace

const QFont& CDrawingObjectsNC::NormalFont() {
    static const QFont f = Make(14, false);
    return f;
}
const QFont& CDrawingObjectsNC::BoldFont() {
    static const QFont f = Make(14, true);
    return f;
}
const QFont& CDrawingObjectsNC::HeadingFont() {
    static const QFont f = Make(20, true);
    return f;
}
const QFont& CDrawingObjectsNC::TitleFont() {
    static const QFont f = Make(42, true);
    return f;
}

} // namespace nc
