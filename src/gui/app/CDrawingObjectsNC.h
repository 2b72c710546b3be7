#pragma once
// The fonts the panels and dialogs draw with: the system's sans-serif at the
// program's four sizes, made once and shared.
#include <QFont>

namespace nc {

struct CDrawingObjectsNC {
    static const QFont& NormalFont();  // 14 px
    static const QFont& BoldFont();    // 14 px bold
    static const QFont& HeadingFont(); // 20 px bold
    static const QFont& TitleFont();   // 42 px bold
};

} // namespace nc
