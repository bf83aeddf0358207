// Precompiled header for the screens.
#pragma once
#include <QtCore>
#include <QtSql>
#include <QtGui>
#include <QtWidgets>
