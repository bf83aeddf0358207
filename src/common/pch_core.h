// Precompiled header for the libraries below the user interface.
#pragma once
#include <QtCore>
#if __has_include(<QtSql>)
#include <QtSql>
#endif
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
