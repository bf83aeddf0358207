/*
 * Holds the program's one desktop session and puts it back to defaults.
 */
#include "app/session.h"

namespace yx {

AppSession &AppSession::instance()
{
    static AppSession s;
    return s;
}

void AppSession::reset()
{
    *this = AppSession();
}

} // namespace yx
