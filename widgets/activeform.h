#pragma once

#include <QString>

// True when no window is active or the active window's object name differs
// from name (case-insensitive).
bool ActiveFormIsNot(const QString& name);
