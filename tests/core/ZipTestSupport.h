#pragma once
// Reading back what the archive writers put into a zip.
#include <string>
#include <zip.h>

namespace nc::test {

// A file of the archive as the zip holds it.
inline std::string FileInZip(const std::string& zip, const std::string& name) {
    int error = 0;
    zip_t* z = zip_open(zip.c_str(), ZIP_RDONLY, &error);
    if (!z) return "(no archive)";
    std::string text = "(no " + name + ")";
    zip_stat_t st;
    if (zip_stat(z, name.c_str(), 0, &st) == 0)
        if (zip_file_t* f = zip_fopen(z, name.c_str(), 0)) {
            text.assign(static_cast<size_t>(st.size), '\0');
            if (zip_fread(f, text.data(), text.size()) != static_cast<zip_int64_t>(text.size()))
                text = "(unread)";
            zip_fclose(f);
        }
    zip_discard(z);
    return text;
}

} // namespace nc::test
