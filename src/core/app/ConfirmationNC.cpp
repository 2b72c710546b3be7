#include "core/app/ConfirmationNC.h"

#include "core/app/CSettingsStoreNC.h"

namespace nc {

std::string ConfirmationWord(CSettingsStoreNC& settings) {
    return settings.GetText("Confirmation", "Word", "Efface");
}

} // namespace nc
