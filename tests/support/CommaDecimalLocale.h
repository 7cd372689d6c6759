#pragma once

// Switches the whole process to a locale that writes and reads numbers with a
// decimal comma (German), as Qt and GTK hosts do with the user's locale, and
// switches back afterwards. Machines without that locale get one built with
// localedef into a private folder.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

class CommaDecimalLocale
{
public:
    CommaDecimalLocale()
    {
        if (const char* current = std::setlocale (LC_ALL, nullptr))
            previous = current;

        active = trySet();
        if (! active)
        {
            const std::string folder = "/tmp/trelvane-test-locales";
            const std::string command = "mkdir -p " + folder + " && localedef -i de_DE -f UTF-8 "
                                      + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
            // localedef may warn and still write the locale: trying it tells.
            [[maybe_unused]] const int status = std::system (command.c_str());
            setenv ("LOCPATH", folder.c_str(), 1);
            active = trySet();
        }
    }

    ~CommaDecimalLocale() { std::setlocale (LC_ALL, previous.c_str()); }

    // True when the locale is in effect and really uses a decimal comma.
    bool isActive() const { return active; }

    CommaDecimalLocale (const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator= (const CommaDecimalLocale&) = delete;

private:
    static bool trySet()
    {
        if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr)
            return false;
        char text[16];
        std::snprintf (text, sizeof (text), "%.1f", 0.5);
        return std::string (text) == "0,5";
    }

    std::string previous = "C";
    bool active = false;
};
