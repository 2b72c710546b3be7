#pragma once
// A view the find box of the main window's toolbar can run its find on: the lists, and the forms
// over the columns of their table's list.
#include "core/views/QuickFindNC.h"

#include <string>

namespace nc {

class CQuickFindTargetNC {
public:
    virtual ~CQuickFindTargetNC() = default;
    // Moves the view to the next (previous) record that shows the text; the other views follow.
    virtual QuickFindResult QuickFind(const std::string& text, bool backwards) = 0;
    // Puts the keyboard back into the view (Escape in the find box).
    virtual void FocusView() = 0;
};

} // namespace nc
