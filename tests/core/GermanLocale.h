#pragma once
#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace nc::test {

// Sets the C and the global C++ locale for one test and puts both back afterwards.
class GermanLocale {
public:
    GermanLocale() {
        m_c = std::setlocale(LC_ALL, nullptr);
        ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (!ok) return;
        try {
            m_cpp = std::locale::global(std::locale("de_DE.UTF-8"));
        } catch (const std::runtime_error&) {
            ok = false;
        }
    }
    ~GermanLocale() {
        std::locale::global(m_cpp);
        std::setlocale(LC_ALL, m_c.c_str());
    }
    bool ok = false;

private:
    std::string m_c;
    std::locale m_cpp = std::locale::classic();
};

} // namespace nc::test
