/*
 * Record identifiers: "urn:uuid:" followed by a random lower-case UUID from libuuid.
 */
#include "core/engine/OccurrenceIds.h"

#include <uuid/uuid.h>

namespace nc {

std::string NewOccurrenceId() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return std::string("urn:uuid:") + text;
}

} // namespace nc
